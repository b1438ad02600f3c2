// Texts of the status codes, and strerror() as the platform has it.
//
// On the platform errno values are status codes, so strerror() explains both.
// The kits define strerror() themselves: a program linked with them that
// prints strerror(status) reads "Bad port ID", not "Unknown error -2147479040".
// Linux errno values are passed on to the C library's own texts.

#include <Errors.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace {

struct StatusText {
	int32_t code;
	const char* text;
};

const StatusText kTexts[] = {
	{B_OK, "No error"},
	{B_ERROR, "General system error"},
	{B_NO_MEMORY, "Out of memory"},
	{B_IO_ERROR, "I/O error"},
	{B_PERMISSION_DENIED, "Permission denied"},
	{B_BAD_INDEX, "Index not in range for the data set"},
	{B_BAD_TYPE, "Bad argument type passed to function"},
	{B_BAD_VALUE, "Invalid Argument"},
	{B_MISMATCHED_VALUES, "Mismatched values passed to function"},
	{B_NAME_NOT_FOUND, "Name not found"},
	{B_NAME_IN_USE, "Name in use"},
	{B_TIMED_OUT, "Operation timed out"},
	{B_INTERRUPTED, "Interrupted system call"},
	{B_WOULD_BLOCK, "Operation would block"},
	{B_CANCELED, "Operation canceled"},
	{B_NO_INIT, "Initialization failed"},
	{B_BUSY, "Device/File/Resource busy"},
	{B_NOT_ALLOWED, "Operation not allowed"},
	{B_BAD_DATA, "Bad data"},
	{B_DONT_DO_THAT, "Don't do that"},

	{B_BAD_SEM_ID, "Bad semaphore ID"},
	{B_NO_MORE_SEMS, "No more semaphores"},
	{B_BAD_THREAD_ID, "Bad thread ID"},
	{B_NO_MORE_THREADS, "No more threads"},
	{B_BAD_THREAD_STATE, "Thread is inappropriate state"},
	{B_BAD_TEAM_ID, "Operation on invalid team"},
	{B_NO_MORE_TEAMS, "No more teams"},
	{B_BAD_PORT_ID, "Bad port ID"},
	{B_NO_MORE_PORTS, "No more ports available"},
	{B_BAD_IMAGE_ID, "Bad image ID"},
	{B_BAD_ADDRESS, "Bad address"},
	{B_NOT_AN_EXECUTABLE, "Not an executable"},
	{B_MISSING_LIBRARY, "Missing library"},
	{B_MISSING_SYMBOL, "Symbol not found"},
	{B_DEBUGGER_ALREADY_INSTALLED, "Debugger already installed for this team"},

	{B_BAD_REPLY, "Invalid or unwanted reply"},
	{B_DUPLICATE_REPLY, "Duplicate reply"},
	{B_MESSAGE_TO_SELF, "Can't send message to self"},
	{B_BAD_HANDLER, "Bad handler"},
	{B_ALREADY_RUNNING, "Already running"},
	{B_LAUNCH_FAILED, "Launch failed"},
	{B_AMBIGUOUS_APP_LAUNCH, "Ambiguous app launch"},
	{B_UNKNOWN_MIME_TYPE, "Unknown MIME type"},
	{B_BAD_SCRIPT_SYNTAX, "Bad script syntax"},
	{B_LAUNCH_FAILED_NO_RESOLVE_LINK, "Could not resolve a link"},
	{B_LAUNCH_FAILED_EXECUTABLE, "File is mistakenly marked as executable"},
	{B_LAUNCH_FAILED_APP_NOT_FOUND, "Application could not be found"},
	{B_LAUNCH_FAILED_APP_IN_TRASH, "Application is in the trash"},
	{B_LAUNCH_FAILED_NO_PREFERRED_APP,
		"There is no preferred application for this type of file"},
	{B_LAUNCH_FAILED_FILES_APP_NOT_FOUND,
		"This file has a preferred app, but it could not be found"},
	{B_BAD_MIME_SNIFFER_RULE, "Bad sniffer rule"},
	{B_NOT_A_MESSAGE, "Data is not a message"},
	{B_SHUTDOWN_CANCELLED, "System shutdown cancelled"},
	{B_SHUTTING_DOWN, "System shutting down"},

	{B_FILE_ERROR, "Bad file descriptor"},
	{B_FILE_NOT_FOUND, "File not found"},
	{B_FILE_EXISTS, "File or Directory already exists"},
	{B_ENTRY_NOT_FOUND, "No such file or directory"},
	{B_NAME_TOO_LONG, "File or Directory name too long"},
	{B_NOT_A_DIRECTORY, "Not a directory"},
	{B_DIRECTORY_NOT_EMPTY, "Directory not empty"},
	{B_DEVICE_FULL, "No space left on device"},
	{B_READ_ONLY_DEVICE, "Read-only file system"},
	{B_IS_A_DIRECTORY, "Is a directory"},
	{B_NO_MORE_FDS, "Too many open files"},
	{B_CROSS_DEVICE_LINK, "Cross-device link"},
	{B_LINK_LIMIT, "Too many symbolic links"},
	{B_BUSTED_PIPE, "Broken pipe"},
	{B_UNSUPPORTED, "Operation not supported"},
	{B_PARTITION_TOO_SMALL, "Partition too small to contain filesystem"},
};

const char* KnownText(int32_t code)
{
	for (const StatusText& entry : kTexts) {
		if (entry.code == code)
			return entry.text;
	}
	return nullptr;
}

const char* KitName(int32_t code)
{
	uint32_t offset = (uint32_t)code - (uint32_t)B_GENERAL_ERROR_BASE;
	if (offset < 0x1000)
		return "General";
	if (offset < 0x2000)
		return "OS";
	if (offset < 0x3000)
		return "Application Kit";
	if (offset < 0x4000)
		return "Interface Kit";
	if (offset < 0x4800)
		return "Media Kit";
	if (offset < 0x5000)
		return "Translation Kit";
	if (offset < 0x6000)
		return "Midi Kit";
	if (offset < 0x7000)
		return "Storage Kit";
	if (offset < 0x8000)
		return "POSIX";
	if (offset < 0x9000)
		return "Mail Kit";
	if (offset < 0xA000)
		return "Print";
	return "Device Kit";
}

thread_local char tUnknownBuffer[96];

}  // namespace

extern "C" int32_t status_from_errno(int err)
{
	switch (err) {
		case 0:
			return B_OK;
		case ENOMEM:
			return B_NO_MEMORY;
		case EIO:
			return B_IO_ERROR;
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case EINVAL:
			return B_BAD_VALUE;
		case ETIMEDOUT:
			return B_TIMED_OUT;
		case EINTR:
			return B_INTERRUPTED;
		case EAGAIN:
			return B_WOULD_BLOCK;
		case ECANCELED:
			return B_CANCELED;
		case EBUSY:
			return B_BUSY;
		case EBADF:
			return B_FILE_ERROR;
		case EEXIST:
			return B_FILE_EXISTS;
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		case ENODATA:
			return B_ENTRY_NOT_FOUND;  // a missing extended attribute
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case ENOSPC:
			return B_DEVICE_FULL;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case EXDEV:
			return B_CROSS_DEVICE_LINK;
		case ELOOP:
			return B_LINK_LIMIT;
		case EPIPE:
			return B_BUSTED_PIPE;
		case ENOTSUP:
			return B_UNSUPPORTED;
		case ESRCH:
			return B_BAD_THREAD_ID;
		case EFAULT:
			return B_BAD_ADDRESS;
		default:
			if (err > 0 && err < 0x1000)
				return B_POSIX_ERROR_BASE + err;
			return B_ERROR;
	}
}

extern "C" const char* status_text(int32_t status)
{
	if (const char* text = KnownText(status))
		return text;
	uint32_t offset = (uint32_t)status - (uint32_t)B_GENERAL_ERROR_BASE;
	if (status < 0 && offset <= 0xFFFF) {
		if (offset >= 0x7000 && offset < 0x8000) {
			// A Linux errno carried as a status code: the C library knows it.
			char buffer[80];
			const char* text = strerror_r((int)(offset - 0x7000), buffer, sizeof(buffer));
			snprintf(tUnknownBuffer, sizeof(tUnknownBuffer), "%s", text);
			return tUnknownBuffer;
		}
		snprintf(tUnknownBuffer, sizeof(tUnknownBuffer), "Unknown %s Error (%d)",
			KitName(status), (int)status);
		return tUnknownBuffer;
	}
	char buffer[80];
	const char* text = strerror_r(status, buffer, sizeof(buffer));
	snprintf(tUnknownBuffer, sizeof(tUnknownBuffer), "%s", text);
	return tUnknownBuffer;
}

// Interposes the C library's strerror() for every program linked with the
// kits, as the platform's C library explains status codes too.
extern "C" __attribute__((visibility("default"))) char* strerror(int code)
{
	return const_cast<char*>(status_text(code));
}

// The application database and what the kits know of add-on images.

#include "AppDatabase.h"

#include "MessageRouter.h"

#include <Message.h>

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace BPrivate {

namespace {

const char* kSignatureSymbol = "be_add_on_signature";

std::string DataHome()
{
	if (const char* data = getenv("XDG_DATA_HOME"); data != NULL && data[0] == '/')
		return data;
	if (const char* home = getenv("HOME"); home != NULL && home[0] == '/')
		return std::string(home) + "/.local/share";
	return "";
}

status_t DatabaseDirectory(std::string* path)
{
	std::string base = DataHome();
	if (base.empty())
		return B_ENTRY_NOT_FOUND;
	std::string result;
	size_t start = 0;
	std::string full = base + "/desknote/apps";
	while ((start = full.find('/', start + 1)) != std::string::npos) {
		std::string part = full.substr(0, start);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			return status_from_errno(errno);
	}
	if (mkdir(full.c_str(), 0700) != 0 && errno != EEXIST)
		return status_from_errno(errno);
	*path = full;
	return B_OK;
}

}  // namespace

status_t RecordApplication(const AppRecord& record)
{
	std::string directory;
	status_t status = DatabaseDirectory(&directory);
	if (status != B_OK)
		return status;

	BMessage message;
	message.AddString("signature", record.signature.c_str());
	message.AddString("executable", record.executable.c_str());
	if (!record.addOn.empty())
		message.AddString("add_on", record.addOn.c_str());
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return (status_t)size;
	std::vector<char> bytes((size_t)size);
	status = message.Flatten(bytes.data(), size);
	if (status != B_OK)
		return status;

	std::string path = directory + "/" + EscapeSignature(record.signature.c_str());
	std::string temporary = path + "." + std::to_string(getpid()) + ".new";
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	bool written = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size()
		&& fsync(fd) == 0;
	close(fd);
	if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
		status = status_from_errno(errno);
		unlink(temporary.c_str());
		return status != B_OK ? status : B_IO_ERROR;
	}
	return B_OK;
}

status_t LookUpApplication(const char* signature, AppRecord* record)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string directory;
	if (DatabaseDirectory(&directory) != B_OK)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	std::string path = directory + "/" + EscapeSignature(signature);

	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	std::vector<char> bytes(64 * 1024);
	ssize_t size = read(fd, bytes.data(), bytes.size());
	close(fd);
	BMessage message;
	if (size <= 0 || message.Unflatten(bytes.data(), size) != B_OK)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;

	const char* value = NULL;
	if (message.FindString("signature", &value) != B_OK || strcasecmp(value, signature) != 0)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	record->signature = value;
	record->executable = message.FindString("executable", &value) == B_OK ? value : "";
	record->addOn = message.FindString("add_on", &value) == B_OK ? value : "";
	return B_OK;
}

std::string AddOnSignatureOf(const char* imagePath)
{
	void* handle = dlopen(imagePath, RTLD_LAZY | RTLD_NOLOAD);
	if (handle == NULL)
		return "";
	std::string result;
	void* symbol = dlsym(handle, kSignatureSymbol);
	Dl_info info;
	// dlsym also searches the image's dependencies: the symbol counts only
	// when the image itself defines it.
	if (symbol != NULL && dladdr(symbol, &info) != 0 && info.dli_fname != NULL
		&& strcmp(info.dli_fname, imagePath) == 0)
		result = static_cast<const char*>(symbol);
	dlclose(handle);
	return result;
}

std::string LoadedAddOnFor(const char* signature)
{
	struct Search {
		const char* signature;
		std::string found;
	} search = {signature, ""};
	dl_iterate_phdr([](struct dl_phdr_info* info, size_t, void* data) -> int {
		Search* search = static_cast<Search*>(data);
		if (info->dlpi_name == NULL || info->dlpi_name[0] != '/')
			return 0;
		std::string declared = AddOnSignatureOf(info->dlpi_name);
		if (!declared.empty() && strcasecmp(declared.c_str(), search->signature) == 0) {
			search->found = info->dlpi_name;
			return 1;
		}
		return 0;
	}, &search);
	return search.found;
}

status_t CheckLoadable(const char* path)
{
	struct stat info;
	if (stat(path, &info) != 0)
		return status_from_errno(errno);
	if (!S_ISREG(info.st_mode))
		return B_NOT_ALLOWED;
	if (info.st_uid != getuid() && info.st_uid != 0)
		return B_NOT_ALLOWED;
	if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
		return B_NOT_ALLOWED;
	return B_OK;
}

}  // namespace BPrivate

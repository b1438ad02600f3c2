// The application database and what the kits know of add-on images.

#include "AppDatabase.h"

#include "ElfSectionReader.h"
#include "ImagePrivate.h"
#include "MessageRouter.h"

#include <Message.h>
#include <AtomicFile.h>
#include <UserFile.h>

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
// Longest signature read from an image (a MIME type is at most 255 bytes).
const size_t kMaxSignatureLength = 255;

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
	std::string full = base + "/desknote/apps";
	status_t status = CreateDirectories(full);
	if (status != B_OK)
		return status;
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
	return ReplaceFile(path.c_str(), bytes.data(), bytes.size());
}

status_t LookUpApplication(const char* signature, AppRecord* record)
{
	return LookUpApplication(signature, record, NULL);
}

status_t LookUpApplication(const char* signature, AppRecord* record, std::string* reason)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string directory;
	if (DatabaseDirectory(&directory) != B_OK)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	std::string path = directory + "/" + EscapeSignature(signature);

	int fd = -1;
	std::string why;
	status_t status = OpenUserFile(path.c_str(), &fd, &why);
	if (status == B_NOT_ALLOWED) {
		TellRefusal(path.c_str(), why);
		if (reason != NULL)
			*reason = "the application database's entry " + path + " is refused: " + why;
		return B_NOT_ALLOWED;
	}
	if (status != B_OK)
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
	dl_iterate_phdr(
		[](struct dl_phdr_info* info, size_t, void* data) -> int {
			Search* search = static_cast<Search*>(data);
			if (info->dlpi_name == NULL || info->dlpi_name[0] != '/')
				return 0;
			std::string declared = AddOnSignatureOf(info->dlpi_name);
			if (!declared.empty() && strcasecmp(declared.c_str(), search->signature) == 0) {
				search->found = info->dlpi_name;
				return 1;
			}
			return 0;
		},
		&search);
	// Outside the loader's lock: the images' registry takes its own lock
	// before the loader's.
	return search.found.empty() ? "" : CheckedPathOf(search.found.c_str());
}

status_t CheckLoadable(const char* path)
{
	int fd = -1;
	status_t status = OpenCodeFile(path, &fd, NULL);
	if (status == B_OK)
		close(fd);
	return status;
}

namespace {

// Opens the image at path as code and reads the signature it declares,
// without loading it. B_OK and *fd when it declares signature.
status_t OpenAddOnImage(const std::string& path, const char* signature, int* fd,
	std::string* reason)
{
	std::string why;
	int image = -1;
	status_t status = OpenCodeFile(path.c_str(), &image, &why);
	if (status == B_NOT_ALLOWED) {
		*reason = "the add-on image " + path + " is refused: " + why;
		return status;
	}
	if (status != B_OK) {
		*reason = "the add-on image " + path + " cannot be opened: " + strerror(status);
		return status;
	}

	std::string declared;
	status = ReadElfSymbolString(image, kSignatureSymbol, kMaxSignatureLength, &declared);
	if (status == B_OK && strcasecmp(declared.c_str(), signature) == 0) {
		*fd = image;
		return B_OK;
	}
	close(image);
	if (status == B_OK) {
		*reason = "the add-on image " + path + " is refused: it declares the signature \""
			+ declared + "\", not \"" + signature + "\"";
		return B_NOT_ALLOWED;
	}
	if (status == B_NAME_NOT_FOUND) {
		*reason = "the add-on image " + path + " is refused: it declares no signature ("
			+ kSignatureSymbol + ")";
		return B_NOT_ALLOWED;
	}
	*reason = "the add-on image " + path + " cannot be loaded: it is not a shared object ("
		+ strerror(status) + ")";
	return B_MISSING_LIBRARY;
}

// The record's add-on image for signature, or why there is none.
status_t RecordedAddOn(const char* signature, std::string* path, std::string* reason)
{
	if (signature == NULL || signature[0] == '\0') {
		*reason = "the archive names no add-on";
		return B_NAME_NOT_FOUND;
	}
	AppRecord record;
	status_t status = LookUpApplication(signature, &record, reason);
	if (status == B_NOT_ALLOWED)
		return status;
	if (status != B_OK || record.addOn.empty()) {
		*reason = "its add-on is not in the application database";
		return B_NAME_NOT_FOUND;
	}
	*path = record.addOn;
	return B_OK;
}

}  // namespace

status_t CheckRecordedAddOn(const char* signature, std::string* reason)
{
	std::string ignored;
	if (reason == NULL)
		reason = &ignored;
	std::string path;
	status_t status = RecordedAddOn(signature, &path, reason);
	int fd = -1;
	if (status == B_OK)
		status = OpenAddOnImage(path, signature, &fd, reason);
	if (status == B_OK)
		close(fd);
	return status;
}

status_t LoadAddOn(const char* signature, image_id* image, std::string* reason)
{
	std::string ignored;
	if (reason == NULL)
		reason = &ignored;
	if (image == NULL)
		return B_BAD_VALUE;
	std::string path;
	status_t status = RecordedAddOn(signature, &path, reason);
	int fd = -1;
	if (status == B_OK)
		status = OpenAddOnImage(path, signature, &fd, reason);
	if (status != B_OK)
		return status;
	std::string why;
	image_id loaded = LoadImageFromFile(fd, path.c_str(), &why);
	if (loaded < 0) {
		*reason = "the add-on image " + why;
		return B_MISSING_LIBRARY;
	}
	*image = loaded;
	return B_OK;
}

}  // namespace BPrivate

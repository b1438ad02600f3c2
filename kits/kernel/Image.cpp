// Add-on images on the dynamic loader: each one loaded through the
// descriptor that was checked, and counted.

#include <image.h>

#include "ImagePrivate.h"

#include <Errors.h>
#include <UserFile.h>

#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

struct LoadedImage {
	dev_t device;
	ino_t inode;
	int fd;  // the file checked and loaded
	int folder;  // its folder, through which the loader names it; or -1
	void* handle;
	std::string name;  // what the loader calls it
	std::string path;  // the path that was checked
	int32 loads;
};

std::mutex sImagesLock;
image_id sNextImage = 1;

std::map<image_id, LoadedImage>& Images()
{
	static auto* images = new std::map<image_id, LoadedImage>;
	return *images;
}

// Whether the symbol at address, which the image named name holds, is of
// the type asked for.
bool IsOfType(void* address, const char* name, int32 symbolType)
{
	if (symbolType == B_SYMBOL_TYPE_ANY)
		return true;
	Dl_info info;
	const ElfW(Sym)* symbol = NULL;
	if (dladdr1(address, &info, (void**)&symbol, RTLD_DL_SYMENT) == 0 || symbol == NULL
		|| info.dli_sname == NULL || strcmp(info.dli_sname, name) != 0)
		return false;
	int type = ELF64_ST_TYPE(symbol->st_info);
	if (symbolType == B_SYMBOL_TYPE_TEXT)
		return type == STT_FUNC || type == STT_GNU_IFUNC;
	if (symbolType == B_SYMBOL_TYPE_DATA)
		return type == STT_OBJECT || type == STT_TLS || type == STT_COMMON;
	return false;
}

}  // namespace

namespace BPrivate {

image_id LoadImageFromFile(int fd, const char* path, std::string* reason)
{
	std::string ignored;
	if (reason == NULL)
		reason = &ignored;
	struct stat info;
	if (fd < 0 || fstat(fd, &info) != 0) {
		if (fd >= 0)
			close(fd);
		*reason = std::string(path) + " cannot be loaded: " + strerror(B_FILE_ERROR);
		return B_BAD_VALUE;
	}

	std::lock_guard<std::mutex> guard(sImagesLock);
	for (auto& [id, image] : Images()) {
		if (image.device == info.st_dev && image.inode == info.st_ino) {
			close(fd);
			image.loads++;
			return id;
		}
	}
	// The file that was checked, named through its folder's descriptor,
	// so that $ORIGIN in its run path names its real folder (by its own
	// descriptor's name it would be /proc/self/fd). Only the user or root
	// can change what the checked folder holds; the name is taken only while
	// it still names the checked file, else the file's own descriptor is.
	int folder = -1;
	std::string name = "/proc/self/fd/" + std::to_string(fd);
	std::string pathText(path);
	size_t slash = pathText.rfind('/');
	if (slash != std::string::npos && slash + 1 < pathText.size()) {
		std::string leaf = pathText.substr(slash + 1);
		folder = open(slash == 0 ? "/" : pathText.substr(0, slash).c_str(),
			O_PATH | O_DIRECTORY | O_CLOEXEC);
		struct stat named;
		if (folder >= 0 && fstatat(folder, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
			&& named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
			name = "/proc/self/fd/" + std::to_string(folder) + "/" + leaf;
		} else if (folder >= 0) {
			close(folder);
			folder = -1;
		}
	}
	void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == NULL) {
		const char* error = dlerror();
		*reason = std::string(path)
			+ " cannot be loaded: " + (error != NULL ? error : "the loader refuses it");
		close(fd);
		if (folder >= 0)
			close(folder);
		return B_MISSING_LIBRARY;
	}
	image_id id = sNextImage++;
	Images()[id] = {info.st_dev, info.st_ino, fd, folder, handle, name, path, 1};
	return id;
}

std::string ImageFileOf(const void* address)
{
	Dl_info info;
	if (address == NULL || dladdr(address, &info) == 0 || info.dli_fname == NULL)
		return "";
	return info.dli_fname;
}

std::string CheckedPathOf(const char* loaderName)
{
	if (loaderName == NULL)
		return "";
	std::lock_guard<std::mutex> guard(sImagesLock);
	for (const auto& [id, image] : Images()) {
		if (image.name == loaderName)
			return image.path;
	}
	return loaderName;
}

void* FindLoadedSymbol(const char* name)
{
	return name != NULL ? dlsym(RTLD_DEFAULT, name) : NULL;
}

}  // namespace BPrivate

image_id load_add_on(const char* path)
{
	if (path == NULL || path[0] != '/')
		return B_BAD_VALUE;
	int fd = -1;
	status_t status = BPrivate::OpenCodeFile(path, &fd, NULL);
	if (status != B_OK)
		return status;
	return BPrivate::LoadImageFromFile(fd, path, NULL);
}

status_t unload_add_on(image_id id)
{
	std::lock_guard<std::mutex> guard(sImagesLock);
	auto found = Images().find(id);
	if (found == Images().end())
		return B_BAD_IMAGE_ID;
	if (--found->second.loads > 0)
		return B_OK;
	dlclose(found->second.handle);
	close(found->second.fd);
	if (found->second.folder >= 0)
		close(found->second.folder);
	Images().erase(found);
	return B_OK;
}

status_t get_image_symbol(image_id id, const char* name, int32 symbolType, void** location)
{
	if (name == NULL || location == NULL)
		return B_BAD_VALUE;
	*location = NULL;
	void* handle;
	std::string imageName;
	{
		std::lock_guard<std::mutex> guard(sImagesLock);
		auto found = Images().find(id);
		if (found == Images().end())
			return B_BAD_IMAGE_ID;
		handle = found->second.handle;
		imageName = found->second.name;
	}
	dlerror();
	void* address = dlsym(handle, name);
	// dlsym also searches the libraries the image uses: the symbol counts
	// only when the image itself defines it.
	if (address == NULL || BPrivate::ImageFileOf(address) != imageName
		|| !IsOfType(address, name, symbolType))
		return B_ENTRY_NOT_FOUND;
	*location = address;
	return B_OK;
}

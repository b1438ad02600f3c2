// The directory table of entry_refs: a map of this process, then the
// session's links in the runtime directory.

#include "DirectoryTable.h"

#include "RuntimeDirectory.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace BPrivate {

namespace {

typedef std::pair<dev_t, ino_t> Key;

std::mutex sLock;
std::map<Key, std::string> sKnown;

bool IsDirectoryAt(const std::string& path, dev_t device, ino_t inode)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device
		&& st.st_ino == inode;
}

std::string LinkName(dev_t device, ino_t inode)
{
	char name[64];
	snprintf(name, sizeof(name), "%llu-%llu", (unsigned long long)device,
		(unsigned long long)inode);
	return name;
}

// The session's link, made or corrected; failures only cost other teams the
// lookup.
void Publish(const std::string& path, dev_t device, ino_t inode)
{
	std::string folder;
	if (RuntimeSubdirectory("refs", &folder) != B_OK)
		return;
	std::string link = folder + "/" + LinkName(device, inode);
	char target[PATH_MAX];
	ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
	if (length >= 0) {
		target[length] = '\0';
		if (path == target)
			return;
	}
	std::string temporary = link + ".new." + std::to_string(getpid());
	unlink(temporary.c_str());
	if (symlink(path.c_str(), temporary.c_str()) != 0)
		return;
	if (rename(temporary.c_str(), link.c_str()) != 0)
		unlink(temporary.c_str());
}

}  // namespace

status_t RememberDirectory(const std::string& path, dev_t* device, ino_t* inode)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(st.st_mode))
		return B_NOT_A_DIRECTORY;
	*device = st.st_dev;
	*inode = st.st_ino;
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto found = sKnown.find(Key(st.st_dev, st.st_ino));
		if (found != sKnown.end() && found->second == path)
			return B_OK;
		sKnown[Key(st.st_dev, st.st_ino)] = path;
	}
	Publish(path, st.st_dev, st.st_ino);
	return B_OK;
}

status_t FindDirectory(dev_t device, ino_t inode, std::string* path)
{
	{
		std::lock_guard<std::mutex> guard(sLock);
		auto found = sKnown.find(Key(device, inode));
		if (found != sKnown.end()) {
			if (IsDirectoryAt(found->second, device, inode)) {
				*path = found->second;
				return B_OK;
			}
			sKnown.erase(found);
		}
	}
	std::string folder;
	if (RuntimeSubdirectory("refs", &folder) != B_OK)
		return B_ENTRY_NOT_FOUND;
	char target[PATH_MAX];
	ssize_t length = readlink((folder + "/" + LinkName(device, inode)).c_str(), target,
		sizeof(target) - 1);
	if (length <= 0)
		return B_ENTRY_NOT_FOUND;
	target[length] = '\0';
	// The real path, so that the answer holds no link of its own.
	char resolved[PATH_MAX];
	if (target[0] != '/' || realpath(target, resolved) == NULL
		|| !IsDirectoryAt(resolved, device, inode))
		return B_ENTRY_NOT_FOUND;
	*path = resolved;
	std::lock_guard<std::mutex> guard(sLock);
	sKnown[Key(device, inode)] = *path;
	return B_OK;
}

}  // namespace BPrivate

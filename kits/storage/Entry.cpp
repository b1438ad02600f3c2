// entry_ref, get_ref_for_path and BEntry.

#include <Entry.h>

#include <Path.h>

#include "DirectoryTable.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// The absolute path of the entry that path names: the directory part with
// its links and dots resolved on the disk (it must exist), the leaf as given
// unless traverse follows it when it is a link.
status_t EntryPath(const char* path, bool traverse, std::string* result)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string full;
	if (path[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == NULL)
			return status_from_errno(errno);
		full = cwd;
		full += "/";
	}
	full += path;
	while (full.size() > 1 && full.back() == '/')
		full.pop_back();

	char resolved[PATH_MAX];
	size_t slash = full.rfind('/');
	std::string leaf = full.substr(slash + 1);
	std::string entry;
	if (full == "/" || leaf == "." || leaf == "..") {
		if (realpath(full.c_str(), resolved) == NULL)
			return status_from_errno(errno);
		entry = resolved;
	} else {
		if (leaf.size() >= B_FILE_NAME_LENGTH)
			return B_NAME_TOO_LONG;
		std::string directory = slash == 0 ? std::string("/") : full.substr(0, slash);
		if (realpath(directory.c_str(), resolved) == NULL)
			return status_from_errno(errno);
		entry = resolved;
		if (entry != "/")
			entry += "/";
		entry += leaf;
		struct stat st;
		if (traverse && lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
			if (realpath(entry.c_str(), resolved) == NULL)
				return status_from_errno(errno);
			entry = resolved;
		}
	}
	if (entry.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*result = entry;
	return B_OK;
}

char* CopyName(const char* name)
{
	return name != NULL ? strdup(name) : NULL;
}

}  // namespace

// #pragma mark - entry_ref

entry_ref::entry_ref() : device((dev_t)-1), directory((ino_t)-1), name(NULL)
{
}

entry_ref::entry_ref(dev_t device, ino_t directory, const char* name) :
	device(device),
	directory(directory),
	name(CopyName(name))
{
}

entry_ref::entry_ref(const entry_ref& other) :
	device(other.device),
	directory(other.directory),
	name(CopyName(other.name))
{
}

entry_ref::~entry_ref()
{
	free(name);
}

status_t entry_ref::set_name(const char* newName)
{
	char* copy = NULL;
	if (newName != NULL && (copy = strdup(newName)) == NULL)
		return B_NO_MEMORY;
	free(name);
	name = copy;
	return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
	return device == other.device && directory == other.directory
		&& (name == other.name
			|| (name != NULL && other.name != NULL && strcmp(name, other.name) == 0));
}

bool entry_ref::operator!=(const entry_ref& other) const
{
	return !(*this == other);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this != &other) {
		device = other.device;
		directory = other.directory;
		set_name(other.name);
	}
	return *this;
}

bool operator<(const entry_ref& a, const entry_ref& b)
{
	if (a.device != b.device)
		return a.device < b.device;
	if (a.directory != b.directory)
		return a.directory < b.directory;
	if (a.name == NULL || b.name == NULL)
		return a.name == NULL && b.name != NULL;
	return strcmp(a.name, b.name) < 0;
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	BEntry entry;
	status_t status = entry.SetTo(path);
	if (status == B_OK)
		status = entry.GetRef(ref);
	return status;
}

// #pragma mark - BEntry

BEntry::BEntry() : fTraverse(false), fCStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse) : BEntry()
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : BEntry()
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) :
	BStatable(),
	fPath(other.fPath),
	fTraverse(other.fTraverse),
	fCStatus(other.fCStatus)
{
}

BEntry::~BEntry()
{
}

BEntry& BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fTraverse = other.fTraverse;
	fCStatus = other.fCStatus;
	return *this;
}

status_t BEntry::InitCheck() const
{
	return fCStatus;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	std::string entry;
	status_t status = EntryPath(path, traverse, &entry);
	if (status != B_OK) {
		Unset();
		return fCStatus = status;
	}
	fPath.SetTo(entry.c_str());
	fTraverse = traverse;
	return fCStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == NULL || ref->name == NULL || ref->name[0] == '\0'
		|| strchr(ref->name, '/') != NULL) {
		Unset();
		return fCStatus = B_BAD_VALUE;
	}
	std::string directory;
	status_t status = BPrivate::FindDirectory(ref->device, ref->directory, &directory);
	if (status != B_OK) {
		Unset();
		return fCStatus = status;
	}
	return SetTo((directory + "/" + ref->name).c_str(), traverse);
}

void BEntry::Unset()
{
	fPath.SetTo(NULL);
	fTraverse = false;
	fCStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	struct stat st;
	return GetStat(&st) == B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (st == NULL)
		return B_BAD_VALUE;
	int result = fTraverse ? stat(fPath.String(), st) : lstat(fPath.String(), st);
	return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	std::string path = fPath.String();
	std::string directory;
	const char* name;
	if (path == "/") {
		directory = "/";
		name = ".";
	} else {
		size_t slash = path.rfind('/');
		directory = slash == 0 ? std::string("/") : path.substr(0, slash);
		name = fPath.String() + slash + 1;
	}
	dev_t device;
	ino_t inode;
	status_t status = BPrivate::RememberDirectory(directory, &device, &inode);
	if (status != B_OK)
		return status;
	status = ref->set_name(name);
	if (status != B_OK)
		return status;
	ref->device = device;
	ref->directory = inode;
	return B_OK;
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	return path->SetTo(fPath.String());
}

status_t BEntry::GetParent(BEntry* entry) const
{
	if (entry == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	int32 slash = fPath.FindLast('/');
	BString directory;
	if (slash == 0)
		directory = "/";
	else
		fPath.CopyInto(directory, 0, slash);
	return entry->SetTo(directory.String());
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	const char* leaf = fPath == "/" ? "/" : strrchr(fPath.String(), '/') + 1;
	if (strlen(leaf) >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	strcpy(buffer, leaf);
	return B_OK;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	std::string target = path;
	if (path[0] != '/') {
		int32 slash = fPath.FindLast('/');
		target = std::string(fPath.String(), (size_t)slash) + "/" + path;
	}
	BEntry destination(target.c_str());
	if (destination.InitCheck() != B_OK)
		return destination.InitCheck();
	if (!clobber) {
		// renameat2's RENAME_NOREPLACE, so that nothing appears in between.
		if (renameat2(AT_FDCWD, fPath.String(), AT_FDCWD, destination.fPath.String(),
				RENAME_NOREPLACE)
			!= 0)
			return status_from_errno(errno);
	} else if (rename(fPath.String(), destination.fPath.String()) != 0)
		return status_from_errno(errno);
	fPath = destination.fPath;
	return B_OK;
}

status_t BEntry::Remove()
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (unlink(fPath.String()) == 0)
		return B_OK;
	if (errno == EISDIR && rmdir(fPath.String()) == 0)
		return B_OK;
	return status_from_errno(errno);
}

bool BEntry::operator==(const BEntry& other) const
{
	if (fCStatus != B_OK || other.fCStatus != B_OK)
		return fCStatus == other.fCStatus;
	return fPath == other.fPath;
}

bool BEntry::operator!=(const BEntry& other) const
{
	return !(*this == other);
}

// Opening files that only the user can have placed (see UserFile.h).

#include "UserFile.h"

#include <Node.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <vector>

namespace BPrivate {

namespace {

// Closes its descriptor when it goes, unless it was released.
class Descriptor {
public:
	explicit Descriptor(int fd = -1) : fFD(fd) {}
	~Descriptor() { Reset(-1); }
	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;

	int Get() const { return fFD; }
	void Reset(int fd)
	{
		if (fFD >= 0)
			close(fFD);
		fFD = fd;
	}
	int Release()
	{
		int fd = fFD;
		fFD = -1;
		return fd;
	}

private:
	int fFD;
};

status_t Refuse(std::string* reason, const std::string& why)
{
	if (reason != NULL)
		*reason = why;
	return B_NOT_ALLOWED;
}

std::string ModeText(mode_t mode)
{
	char text[8];
	snprintf(text, sizeof(text), "%04o", (unsigned)(mode & 07777));
	return text;
}

// The path without trailing slashes ("/" stays).
std::string Trimmed(const char* path)
{
	std::string result(path);
	while (result.size() > 1 && result.back() == '/')
		result.pop_back();
	return result;
}

// The node opened O_PATH (checked, on pathFD), opened again for reading.
// Through /proc the new descriptor is the same inode whatever happened to
// the name since; without /proc the name is opened again, without
// following a link, and must still be that inode.
status_t Reopen(int pathFD, int folderFD, const char* leaf, const std::string& name,
	const struct stat& checked, int* fd, std::string* reason)
{
	int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISDIR(checked.st_mode) ? O_DIRECTORY : 0);
	std::string proc = "/proc/self/fd/" + std::to_string(pathFD);
	Descriptor readable(open(proc.c_str(), flags));
	if (readable.Get() < 0 && errno == ENOENT) {
		readable.Reset(openat(folderFD, leaf, flags | O_NOFOLLOW | O_NONBLOCK));
		struct stat again;
		if (readable.Get() >= 0
			&& (fstat(readable.Get(), &again) != 0 || again.st_dev != checked.st_dev
				|| again.st_ino != checked.st_ino)) {
			return Refuse(reason, name + " was replaced while it was opened");
		}
	}
	if (readable.Get() < 0)
		return status_from_errno(errno);
	*fd = readable.Release();
	return B_OK;
}

// Opens leaf in the open folder without following a link, checks it (a
// regular file, or a directory too when directoryToo; owned as the rules
// say) and opens it for reading.
status_t OpenChecked(int folderFD, const std::string& leaf, const std::string& name,
	bool directoryToo, bool rootMayOwn, int* fd, std::string* reason)
{
	Descriptor node(openat(folderFD, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
	if (node.Get() < 0)
		return status_from_errno(errno);
	struct stat info;
	if (fstat(node.Get(), &info) != 0)
		return status_from_errno(errno);
	if (S_ISLNK(info.st_mode))
		return Refuse(reason, name + " is a symbolic link");
	if (S_ISDIR(info.st_mode) && !directoryToo)
		return B_IS_A_DIRECTORY;
	if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
		return B_BAD_TYPE;
	std::string why = WhyNotTrusted(name, info.st_uid, info.st_mode, rootMayOwn, false);
	if (!why.empty())
		return Refuse(reason, why);
	return Reopen(node.Get(), folderFD, leaf.c_str(), name, info, fd, reason);
}

status_t OpenInUserFolder(const char* path, bool directoryToo, int* fd, std::string* reason)
{
	if (path == NULL || path[0] == '\0' || fd == NULL)
		return B_BAD_VALUE;
	std::string name = Trimmed(path);
	size_t slash = name.rfind('/');
	std::string folder = slash == std::string::npos ? "."
		: slash == 0                                ? "/"
													: name.substr(0, slash);
	std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
	if (leaf.empty() || leaf == "." || leaf == "..")
		return B_BAD_VALUE;

	Descriptor folderFD(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (folderFD.Get() < 0)
		return status_from_errno(errno);
	struct stat info;
	if (fstat(folderFD.Get(), &info) != 0)
		return status_from_errno(errno);
	std::string why = WhyNotTrusted(folder, info.st_uid, info.st_mode, true, false);
	if (!why.empty()) {
		// Where nothing lies, nothing is refused.
		struct stat entry;
		if (fstatat(folderFD.Get(), leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0
			&& errno == ENOENT)
			return B_ENTRY_NOT_FOUND;
		return Refuse(reason, why);
	}
	return OpenChecked(folderFD.Get(), leaf, name, directoryToo, false, fd, reason);
}

}  // namespace

std::string WhyNotTrusted(const std::string& name, uid_t owner, mode_t mode, bool rootMayOwn,
	bool stickyAllowed)
{
	uid_t user = geteuid();
	if (owner != user && !(rootMayOwn && owner == 0)) {
		return name + " belongs to user " + std::to_string(owner) + ", not to user "
			+ std::to_string(user);
	}
	if ((mode & (S_IWGRP | S_IWOTH)) != 0 && !(stickyAllowed && (mode & S_ISVTX) != 0)) {
		return name + " can be written by " + ((mode & S_IWOTH) != 0 ? "others" : "its group")
			+ " (mode " + ModeText(mode) + ")";
	}
	return "";
}

status_t OpenUserFile(const char* path, int* fd, std::string* reason)
{
	return OpenInUserFolder(path, false, fd, reason);
}

status_t OpenUserNode(const char* path, BNode* node, std::string* reason)
{
	if (node == NULL)
		return B_BAD_VALUE;
	node->Unset();
	int fd = -1;
	status_t status = OpenInUserFolder(path, true, &fd, reason);
	if (status != B_OK)
		return status;
	// The descriptor's /proc path names the checked inode itself.
	status = node->SetTo(("/proc/self/fd/" + std::to_string(fd)).c_str());
	close(fd);
	return status;
}

status_t OpenCodeFile(const char* path, int* fd, std::string* reason)
{
	if (path == NULL || path[0] != '/' || fd == NULL)
		return B_BAD_VALUE;
	std::vector<std::string> names;
	for (const char* start = path; *start != '\0';) {
		const char* end = strchrnul(start, '/');
		std::string part(start, (size_t)(end - start));
		// No name on the path may be a link, so ".." can be taken off in
		// the text: the kernel would reach the same folder.
		if (part == "..") {
			if (!names.empty())
				names.pop_back();
		} else if (!part.empty() && part != ".") {
			names.push_back(part);
		}
		start = *end == '/' ? end + 1 : end;
	}
	if (names.empty())
		return B_IS_A_DIRECTORY;

	Descriptor folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
	if (folder.Get() < 0)
		return status_from_errno(errno);
	std::string walked = "/";
	for (size_t i = 0;; i++) {
		struct stat info;
		if (fstat(folder.Get(), &info) != 0)
			return status_from_errno(errno);
		std::string why = WhyNotTrusted(walked, info.st_uid, info.st_mode, true, true);
		if (!why.empty())
			return Refuse(reason, why);

		std::string name = (walked == "/" ? walked : walked + "/") + names[i];
		if (i + 1 == names.size())
			return OpenChecked(folder.Get(), names[i], name, false, true, fd, reason);

		Descriptor next(
			openat(folder.Get(), names[i].c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
		if (next.Get() < 0)
			return status_from_errno(errno);
		if (fstat(next.Get(), &info) != 0)
			return status_from_errno(errno);
		if (S_ISLNK(info.st_mode))
			return Refuse(reason, name + " is a symbolic link");
		if (!S_ISDIR(info.st_mode))
			return B_NOT_A_DIRECTORY;
		folder.Reset(next.Release());
		walked = name;
	}
}

status_t SetAsideRefused(const char* path, std::string* where)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	char stamp[32];
	time_t now = time(NULL);
	struct tm local;
	localtime_r(&now, &local);
	strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);
	std::string base = std::string(path) + ".refused-" + stamp;
	for (int attempt = 1; attempt < 1000; attempt++) {
		std::string aside = attempt > 1 ? base + "-" + std::to_string(attempt) : base;
		// Without RENAME_NOREPLACE, a hard link and an unlink replace
		// nothing either (link() does not follow a symbolic link).
		bool moved = renameat2(AT_FDCWD, path, AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0
			|| ((errno == EINVAL || errno == ENOSYS) && link(path, aside.c_str()) == 0
				&& unlink(path) == 0);
		if (moved) {
			if (where != NULL)
				*where = aside;
			return B_OK;
		}
		if (errno != EEXIST)
			return status_from_errno(errno);
	}
	return B_FILE_EXISTS;
}

void TellRefusal(const char* path, const std::string& reason)
{
	static std::mutex sLock;
	static std::set<std::string>* sTold = new std::set<std::string>;
	std::string line = std::string(path != NULL ? path : "") + " is not read: " + reason;
	{
		std::lock_guard<std::mutex> guard(sLock);
		if (!sTold->insert(line).second)
			return;
	}
	fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
}

}  // namespace BPrivate

// The per-user runtime directory and its sockets.

#include "RuntimeDirectory.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace BPrivate {

namespace {

// Directories made once already are only checked again (one lstat): a
// shell command asks for them several times in its short life.
std::mutex sKnownLock;
// Callers must hold sKnownLock while they use the set. It is allocated and never deleted, so it
// remains valid for code that runs while static objects are being destroyed at exit.
std::set<std::string>& Known()
{
	static auto* known = new std::set<std::string>;
	return *known;
}

bool IsKnown(const std::string& path)
{
	std::lock_guard<std::mutex> guard(sKnownLock);
	return Known().count(path) != 0;
}

// Makes the directory (0700) when missing and checks that it is ours:
// a directory, no link, owned by the user, writable by no one else. On
// refusal reason (may be NULL) names the directory and says why.
status_t EnsurePrivateDirectory(const std::string& path, std::string* reason)
{
	struct stat info;
	// Being known only saves the mkdir(). If a known directory has been removed since, lstat()
	// fails and it is made again below.
	bool found = IsKnown(path) && lstat(path.c_str(), &info) == 0;
	if (!found) {
		// EEXIST is no failure here: the directory may be from an earlier run or just made by
		// another process. The checks below decide whether it is acceptable.
		if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
			status_t status = status_from_errno(errno);
			if (reason != NULL)
				*reason = path + " cannot be made: " + strerror(status);
			return status;
		}
		// lstat() does not follow links, so a symbolic link is seen as itself and refused, even if
		// it leads to a proper directory.
		if (lstat(path.c_str(), &info) != 0) {
			status_t status = status_from_errno(errno);
			if (reason != NULL)
				*reason = path + ": " + strerror(status);
			return status;
		}
	}
	std::string why;
	if (S_ISLNK(info.st_mode))
		why = path + " is a symbolic link";
	else if (!S_ISDIR(info.st_mode))
		why = path + " is not a directory";
	else if (info.st_uid != getuid()) {
		why = path + " belongs to user " + std::to_string(info.st_uid) + ", not to user "
			+ std::to_string(getuid());
	} else if ((info.st_mode & 0022) != 0) {
		// Any write bit for group or others refuses the directory: 0755 passes, 0775 is reported
		// as writable by its group, 0777 by others.
		char mode[8];
		snprintf(mode, sizeof(mode), "%04o", (unsigned)(info.st_mode & 07777));
		why = path + " can be written by "
			+ ((info.st_mode & S_IWOTH) != 0 ? "others" : "its group") + " (mode " + mode + ")";
	}
	if (!why.empty()) {
		if (reason != NULL)
			*reason = why;
		return B_PERMISSION_DENIED;
	}
	// Reached only after all checks have passed, so a refused directory is never remembered. Two
	// threads may both get here for one path; the second insert changes nothing.
	if (!found) {
		std::lock_guard<std::mutex> guard(sKnownLock);
		Known().insert(path);
	}
	return B_OK;
}

}  // namespace

status_t RuntimeDirectory(std::string* path)
{
	return RuntimeDirectory(path, NULL);
}

status_t RuntimeDirectory(std::string* path, std::string* reason)
{
	std::string result;
	// The first variable that holds an absolute path wins; an unset, empty or relative one is
	// passed over. Only the last directory of the result is made, so its parent must exist.
	if (const char* own = getenv("DESKNOTE_RUNTIME_DIR"); own != NULL && own[0] == '/')
		result = own;
	else if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg != NULL && xdg[0] == '/')
		result = std::string(xdg) + "/desknote";
	else
		result = "/tmp/desknote-" + std::to_string(getuid());

	// A directory that is refused is an error and does not lead to the next choice. The caller's
	// path is set only on success.
	status_t status = EnsurePrivateDirectory(result, reason);
	if (status != B_OK)
		return status;
	*path = result;
	return B_OK;
}

status_t RuntimeSubdirectory(const char* name, std::string* path)
{
	std::string base;
	// The base is made and checked first, since mkdir() makes one level only. The name is appended
	// as it is, so it should be a single component.
	status_t status = RuntimeDirectory(&base);
	if (status != B_OK)
		return status;
	std::string result = base + "/" + name;
	status = EnsurePrivateDirectory(result, NULL);
	if (status != B_OK)
		return status;
	*path = result;
	return B_OK;
}

status_t ListenAt(const std::string& path, int* fd)
{
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// The path and its NUL must fit in sun_path, which makes the strcpy() below stay in bounds.
	// With Linux's 108 bytes the longest path is 107.
	if (path.size() >= sizeof(address.sun_path))
		return B_NAME_TOO_LONG;
	strcpy(address.sun_path, path.c_str());

	int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (listener < 0)
		return status_from_errno(errno);
	// A socket file left by an earlier process would make bind() fail with EADDRINUSE. The result
	// is ignored because usually there is no such file.
	unlink(path.c_str());
	if (bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0
		|| listen(listener, 64) != 0) {
		// Taken before close(), which may change errno.
		status_t status = status_from_errno(errno);
		close(listener);
		return status;
	}
	*fd = listener;
	return B_OK;
}

status_t AcceptPeer(int listenFD, int* fd)
{
	// Loops only when a signal interrupts accept4(); every other outcome returns.
	while (true) {
		int peer = accept4(listenFD, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (peer < 0) {
			if (errno == EINTR)
				continue;
			// With a non-blocking listener such as ListenAt() makes, this means that no connection
			// is waiting.
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_WOULD_BLOCK;
			return status_from_errno(errno);
		}
		struct ucred credentials;
		socklen_t length = sizeof(credentials);
		// The kernel supplies these credentials, so the peer cannot choose them. Any other user is
		// turned away, root included unless we run as root. The refused connection is closed and
		// off the queue, so the caller can go on accepting.
		if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
			|| credentials.uid != getuid()) {
			close(peer);
			return B_PERMISSION_DENIED;
		}
		*fd = peer;
		return B_OK;
	}
}

}  // namespace BPrivate

#include "InstanceLock.h"

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock() : fFD(-1)
{
}

InstanceLock::~InstanceLock()
{
	if (fFD < 0)
		return;
	// Removed while still held: whoever opens the name next makes a new
	// file, and one that opened this one already sees it is gone (below).
	unlink(fPath.c_str());
	close(fFD);
}

status_t InstanceLock::Acquire(const std::string& socketPath)
{
	if (fFD >= 0)
		return B_OK;
	std::string path = socketPath + ".lock";
	while (true) {
		int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
		if (fd < 0)
			return status_from_errno(errno);
		if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
			int error = errno;
			close(fd);
			return error == EWOULDBLOCK ? B_BUSY : status_from_errno(error);
		}
		// The holder before may have removed the file between our open and
		// our lock: the lock is only worth something on the file that the
		// name still leads to.
		struct stat held, named;
		if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0
			&& held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
			fPath = path;
			fFD = fd;
			return B_OK;
		}
		close(fd);
	}
}

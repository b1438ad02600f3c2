// ShelfLock: flock on a file beside the save file.

#include "ShelfLock.h"

#include "ShelfStore.h"

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace {

const char kLockSuffix[] = ".lock";

// How long a refused host waits for a holder that has just taken the claim
// to write its team id, and how often it looks.
const bigtime_t kHolderTimeout = 2000000;
const bigtime_t kHolderInterval = 10000;

team_id HolderOf(int fd)
{
	char text[32] = {};
	ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
	if (length <= 0)
		return -1;
	char* end;
	long team = strtol(text, &end, 10);
	return end != text && team > 0 && team <= INT32_MAX ? (team_id)team : -1;
}

}  // namespace

ShelfLock::ShelfLock() : fFD(-1)
{
}

ShelfLock::~ShelfLock()
{
	if (fFD >= 0)
		close(fFD);
}

status_t ShelfLock::Acquire(const ShelfStore& store, team_id* holder)
{
	if (holder != NULL)
		*holder = -1;
	if (store.InitCheck() != B_OK)
		return B_NO_INIT;
	if (fFD >= 0)
		return B_OK;
	status_t status = store.MakeDirectory();
	if (status != B_OK)
		return status;

	fPath.SetTo(store.Path());
	fPath << kLockSuffix;
	int fd = open(fPath.String(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return status_from_errno(errno);
	bigtime_t deadline = system_time() + kHolderTimeout;
	while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
		int error = errno;
		team_id team = error == EWOULDBLOCK ? HolderOf(fd) : -1;
		if (error != EWOULDBLOCK || team >= 0 || system_time() >= deadline) {
			close(fd);
			if (holder != NULL)
				*holder = team;
			return error == EWOULDBLOCK ? (status_t)B_BUSY : status_from_errno(error);
		}
		snooze(kHolderInterval);
	}
	std::string team = std::to_string((int)getpid()) + "\n";
	if (ftruncate(fd, 0) != 0
		|| pwrite(fd, team.data(), team.size(), 0) != (ssize_t)team.size()) {
		status = status_from_errno(errno);
		close(fd);
		return status;
	}
	fFD = fd;
	return B_OK;
}

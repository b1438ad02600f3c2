// SharedMemory: memfds, sized and sealed.

#include "SharedMemory.h"

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace BPrivate {

namespace {

status_t Fail(int fd)
{
	status_t status = status_from_errno(errno);
	close(fd);
	return status;
}

}  // namespace

status_t CreateSharedMemory(const char* name, size_t size, int seals, int* _fd)
{
	if (_fd == NULL)
		return B_BAD_VALUE;
	*_fd = -1;
	int fd = memfd_create(name != NULL ? name : "desknote", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (fd < 0)
		return status_from_errno(errno);
	if (ftruncate(fd, (off_t)size) != 0)
		return Fail(fd);
	if (seals != 0 && fcntl(fd, F_ADD_SEALS, seals) != 0)
		return Fail(fd);
	*_fd = fd;
	return B_OK;
}

status_t CreateSealedCopy(const char* name, const void* bytes, size_t size, int* _fd)
{
	if (_fd == NULL)
		return B_BAD_VALUE;
	*_fd = -1;
	if (bytes == NULL || size == 0)
		return B_BAD_VALUE;
	int fd = memfd_create(name != NULL ? name : "desknote", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	if (fd < 0)
		return status_from_errno(errno);
	size_t written = 0;
	while (written < size) {
		ssize_t result = write(fd, (const char*)bytes + written, size - written);
		if (result < 0 && errno == EINTR)
			continue;
		if (result < 0)
			return Fail(fd);
		if (result == 0) {
			close(fd);
			return B_NO_MEMORY;
		}
		written += (size_t)result;
	}
	if (fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK) != 0)
		return Fail(fd);
	*_fd = fd;
	return B_OK;
}

}  // namespace BPrivate

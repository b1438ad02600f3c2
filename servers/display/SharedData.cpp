/*
 * Turns a client's sealed memfd into a read-only mapping that lives as long as its object. Adopt
 * checks size, file type and seals before mapping, and builds the object only once the mapping
 * exists, so the destructor can release both unconditionally.
 */
#include "SharedData.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static const int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;

SharedData::SharedData(int fd, void* bytes, size_t size) : fFD(fd), fBytes(bytes), fSize(size)
{
}

SharedData::~SharedData()
{
	munmap(fBytes, fSize);
	close(fFD);
}

status_t SharedData::Adopt(int fd, int64 size, size_t limit, SharedData** _data)
{
	*_data = NULL;
	if (fd < 0)
		return B_BAD_VALUE;
	struct stat info;
	status_t status = B_OK;
	if (size < 1 || (uint64)size > limit || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
		|| info.st_size != size)
		status = B_BAD_VALUE;
	else {
		// Unsealed bytes could change after they were checked, or the file
		// shrink under the mapping and kill the server with SIGBUS.
		int seals = fcntl(fd, F_GET_SEALS);
		// The sign test is needed: a failed fcntl gives -1, whose bits are all set and would pass
		// the mask.
		if (seals < 0 || (seals & kSeals) != kSeals)
			status = B_NOT_ALLOWED;
	}
	void* bytes = MAP_FAILED;
	if (status == B_OK) {
		bytes = mmap(NULL, (size_t)size, PROT_READ, MAP_SHARED, fd, 0);
		if (bytes == MAP_FAILED)
			status = B_NO_MEMORY;
	}
	if (status != B_OK) {
		close(fd);
		return status;
	}
	*_data = new SharedData(fd, bytes, (size_t)size);
	return B_OK;
}

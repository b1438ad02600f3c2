// AtomicFile: a temporary file, synced, renamed over the target.

#include "AtomicFile.h"

#include <Errors.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace BPrivate {

namespace {

std::atomic<uint32> sTemporaryCount(0);

}  // namespace

AtomicFile::~AtomicFile()
{
	Abandon();
}

status_t AtomicFile::Open(const char* path, mode_t mode)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	if (fFD >= 0)
		return B_BUSY;
	std::string temporary = TemporaryPathFor(path);
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
		mode);
	if (fd < 0)
		return status_from_errno(errno);
	fPath = path;
	fTemporary = temporary;
	fFD = fd;
	fReplaced = false;
	return B_OK;
}

status_t AtomicFile::Write(const void* data, size_t size)
{
	if (fFD < 0)
		return B_NO_INIT;
	return WriteFully(fFD, data, size);
}

status_t AtomicFile::Commit()
{
	if (fFD < 0)
		return B_NO_INIT;
	status_t status = fsync(fFD) == 0 ? B_OK : status_from_errno(errno);
	if (close(fFD) != 0 && status == B_OK)
		status = status_from_errno(errno);
	fFD = -1;
	if (status == B_OK && rename(fTemporary.c_str(), fPath.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		unlink(fTemporary.c_str());
		fTemporary.clear();
		return status;
	}
	fTemporary.clear();
	fReplaced = true;
	return SyncDirectory(DirectoryOf(fPath).c_str());
}

void AtomicFile::Abandon()
{
	if (fFD < 0)
		return;
	close(fFD);
	fFD = -1;
	unlink(fTemporary.c_str());
	fTemporary.clear();
}

status_t ReplaceFile(const char* path, const void* data, size_t size, mode_t mode)
{
	if (data == NULL && size > 0)
		return B_BAD_VALUE;
	AtomicFile file;
	status_t status = file.Open(path, mode);
	if (status == B_OK)
		status = file.Write(data, size);
	if (status == B_OK)
		status = file.Commit();
	return status;
}

std::string TemporaryPathFor(const char* path)
{
	char suffix[48];
	snprintf(suffix, sizeof(suffix), ".tmp-%d-%u", (int)getpid(),
		(unsigned)sTemporaryCount.fetch_add(1));
	return std::string(path != NULL ? path : "") + suffix;
}

status_t WriteFully(int fd, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	while (size > 0) {
		ssize_t written = write(fd, bytes, size);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (written == 0)
			return B_IO_ERROR;
		bytes += written;
		size -= (size_t)written;
	}
	return B_OK;
}

status_t SyncDirectory(const char* path)
{
	int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	status_t status = fsync(fd) == 0 ? B_OK : status_from_errno(errno);
	close(fd);
	return status;
}

std::string DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}

status_t CreateDirectories(const std::string& directory, mode_t mode)
{
	struct stat info;
	if (stat(directory.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? B_OK : (status_t)B_NOT_A_DIRECTORY;
	if (errno != ENOENT)
		return status_from_errno(errno);
	std::string parent = DirectoryOf(directory);
	if (parent != directory && parent != ".") {
		status_t status = CreateDirectories(parent, mode);
		if (status != B_OK)
			return status;
	}
	if (mkdir(directory.c_str(), mode) != 0 && errno != EEXIST)
		return status_from_errno(errno);
	return B_OK;
}

}  // namespace BPrivate

// BFile on a file descriptor.

#include <File.h>

#include <Entry.h>
#include <Path.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

status_t OpenFile(const char* path, uint32 openMode, int* fd)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	int flags = (int)(openMode & (O_ACCMODE | O_CREAT | O_EXCL | O_TRUNC | O_APPEND))
		| O_CLOEXEC;
	int opened = open(path, flags, 0644);
	if (opened < 0)
		return status_from_errno(errno);
	struct stat st;
	if (fstat(opened, &st) != 0 || S_ISDIR(st.st_mode)) {
		close(opened);
		return B_IS_A_DIRECTORY;
	}
	*fd = opened;
	return B_OK;
}

// The result of a read or write: the bytes moved or the status.
ssize_t Moved(ssize_t result)
{
	if (result >= 0)
		return result;
	return errno == EBADF ? (ssize_t)B_NOT_ALLOWED : (ssize_t)status_from_errno(errno);
}

}  // namespace

BFile::BFile() : fFd(-1), fMode(0), fCStatus(B_NO_INIT)
{
}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : BFile()
{
	SetTo(entry, openMode);
}

BFile::BFile(const BFile& other) :
	BNode(),
	BPositionIO(),
	fFd(-1),
	fMode(0),
	fCStatus(B_NO_INIT)
{
	*this = other;
}

BFile::~BFile()
{
	Unset();
}

BFile& BFile::operator=(const BFile& other)
{
	if (this == &other)
		return *this;
	Unset();
	if (other.fFd < 0)
		return *this;
	// The same file, not the same open file description: a position of its
	// own, starting where the other's is.
	std::string path = "/proc/self/fd/" + std::to_string(other.fFd);
	int fd = open(path.c_str(), (int)(other.fMode & (O_ACCMODE | O_APPEND)) | O_CLOEXEC);
	if (fd < 0) {
		fCStatus = status_from_errno(errno);
		return *this;
	}
	lseek(fd, lseek(other.fFd, 0, SEEK_CUR), SEEK_SET);
	fFd = fd;
	fMode = other.fMode & ~(uint32)(O_CREAT | O_EXCL | O_TRUNC);
	BNode::SetTo(path.c_str());
	fCStatus = B_OK;
	return *this;
}

status_t BFile::InitCheck() const
{
	return fCStatus;
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	int fd = -1;
	status_t status = OpenFile(path, openMode, &fd);
	if (status != B_OK)
		return fCStatus = status;
	fFd = fd;
	fMode = openMode;
	// The attributes of this very file, whatever happens to its path.
	BNode::SetTo(("/proc/self/fd/" + std::to_string(fd)).c_str());
	return fCStatus = B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	BEntry entry(ref);
	if (entry.InitCheck() != B_OK) {
		Unset();
		return fCStatus = entry.InitCheck();
	}
	return SetTo(&entry, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	BPath path;
	status_t status = entry != NULL ? entry->GetPath(&path) : (status_t)B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		return fCStatus = status;
	}
	return SetTo(path.Path(), openMode);
}

void BFile::Unset()
{
	BNode::Unset();
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fMode = 0;
	fCStatus = B_NO_INIT;
}

bool BFile::IsReadable() const
{
	return fFd >= 0 && ((fMode & O_ACCMODE) == O_RDONLY || (fMode & O_ACCMODE) == O_RDWR);
}

bool BFile::IsWritable() const
{
	return fFd >= 0 && ((fMode & O_ACCMODE) == O_WRONLY || (fMode & O_ACCMODE) == O_RDWR);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return Moved(read(fFd, buffer, size));
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	return Moved(pread(fFd, buffer, size, position));
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	return Moved(write(fFd, buffer, size));
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (position < 0)
		return B_BAD_VALUE;
	return Moved(pwrite(fFd, buffer, size, position));
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fFd, position, (int)seekMode);
	return result >= 0 ? result : (off_t)status_from_errno(errno);
}

off_t BFile::Position() const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result >= 0 ? result : (off_t)status_from_errno(errno);
}

status_t BFile::SetSize(off_t size)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (size < 0)
		return B_BAD_VALUE;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	return ftruncate(fFd, size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (size == NULL)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(fFd, &st) != 0)
		return status_from_errno(errno);
	*size = st.st_size;
	return B_OK;
}

// Byte streams: the sequential and positioned interfaces, and the two
// streams on memory.

#include <DataIO.h>

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

BDataIO::BDataIO()
{
}

BDataIO::~BDataIO()
{
}

status_t BDataIO::Flush()
{
	return B_OK;
}

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	char* out = (char*)buffer;
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t result = Read(out + done, size - done);
		if (result < 0) {
			status = (status_t)result;
			break;
		}
		if (result == 0) {
			status = B_BAD_DATA;
			break;
		}
		done += (size_t)result;
	}
	if (bytesRead != NULL)
		*bytesRead = done;
	return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	const char* in = (const char*)buffer;
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		ssize_t result = Write(in + done, size - done);
		if (result < 0) {
			status = (status_t)result;
			break;
		}
		if (result == 0) {
			status = B_IO_ERROR;
			break;
		}
		done += (size_t)result;
	}
	if (bytesWritten != NULL)
		*bytesWritten = done;
	return status;
}

BPositionIO::BPositionIO()
{
}

BPositionIO::~BPositionIO()
{
}

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return (ssize_t)position;
	ssize_t result = ReadAt(position, buffer, size);
	if (result > 0)
		Seek(result, SEEK_CUR);
	return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	off_t position = Position();
	if (position < 0)
		return (ssize_t)position;
	ssize_t result = WriteAt(position, buffer, size);
	if (result > 0)
		Seek(result, SEEK_CUR);
	return result;
}

status_t BPositionIO::SetSize(off_t size)
{
	return B_UNSUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	// Seeking changes no data; the stream is back where it was on return.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	off_t position = Position();
	if (position < 0)
		return (status_t)position;
	off_t end = self->Seek(0, SEEK_END);
	self->Seek(position, SEEK_SET);
	if (end < 0)
		return (status_t)end;
	*size = end;
	return B_OK;
}

namespace {

// The position that Seek() asks for, or -1 when it is invalid.
off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t end)
{
	off_t base;
	switch (seekMode) {
		case SEEK_SET:
			base = 0;
			break;
		case SEEK_CUR:
			base = current;
			break;
		case SEEK_END:
			base = end;
			break;
		default:
			return -1;
	}
	if ((position > 0 && base > INT64_MAX - position) || base + position < 0)
		return -1;
	return base + position;
}

}  // namespace

BMallocIO::BMallocIO() : fBlockSize(256), fMallocSize(0), fLength(0), fData(NULL), fPosition(0)
{
}

BMallocIO::~BMallocIO()
{
	free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == NULL && size > 0))
		return B_BAD_VALUE;
	if ((uint64)position >= fLength)
		return 0;
	size_t count = fLength - (size_t)position;
	if (count > size)
		count = size;
	if (count > 0)
		memcpy(buffer, fData + position, count);
	return (ssize_t)count;
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (position < 0 || (buffer == NULL && size > 0) || size > (size_t)SSIZE_MAX)
		return B_BAD_VALUE;
	if (size == 0)
		return 0;
	if ((uint64)position > SIZE_MAX - size)
		return B_NO_MEMORY;
	size_t end = (size_t)position + size;
	if (end > fLength) {
		status_t status = SetSize((off_t)end);
		if (status != B_OK)
			return status;
	}
	memcpy(fData + position, buffer, size);
	return (ssize_t)size;
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}

off_t BMallocIO::Position() const
{
	return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0 || (uint64)size > SIZE_MAX / 2)
		return B_BAD_VALUE;
	size_t newLength = (size_t)size;
	if (newLength > fMallocSize) {
		status_t status = Reserve(newLength);
		if (status != B_OK)
			return status;
	}
	if (newLength > fLength)
		memset(fData + fLength, 0, newLength - fLength);
	fLength = newLength;
	return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	*size = (off_t)fLength;
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	fBlockSize = blockSize == 0 ? 1 : blockSize;
}

status_t BMallocIO::Reserve(size_t size)
{
	// Growing by at least half the current size keeps a long run of small
	// writes linear.
	size_t wanted = size;
	if (wanted < fMallocSize + fMallocSize / 2)
		wanted = fMallocSize + fMallocSize / 2;
	size_t rounded = (wanted + fBlockSize - 1) / fBlockSize * fBlockSize;
	if (rounded < wanted)
		return B_NO_MEMORY;
	char* data = (char*)realloc(fData, rounded);
	if (data == NULL)
		return B_NO_MEMORY;
	fData = data;
	fMallocSize = rounded;
	return B_OK;
}

BMemoryIO::BMemoryIO(void* data, size_t length) :
	fReadOnly(false),
	fBuffer((char*)data),
	fLength(data != NULL ? length : 0),
	fBufferSize(data != NULL ? length : 0),
	fPosition(0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length) :
	fReadOnly(true),
	fBuffer((char*)data),
	fLength(data != NULL ? length : 0),
	fBufferSize(data != NULL ? length : 0),
	fPosition(0)
{
}

BMemoryIO::~BMemoryIO()
{
}

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (position < 0 || (buffer == NULL && size > 0))
		return B_BAD_VALUE;
	if ((uint64)position >= fLength)
		return 0;
	size_t count = fLength - (size_t)position;
	if (count > size)
		count = size;
	if (count > 0)
		memcpy(buffer, fBuffer + position, count);
	return (ssize_t)count;
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == NULL && size > 0))
		return B_BAD_VALUE;
	if ((uint64)position >= fBufferSize)
		return 0;
	size_t count = fBufferSize - (size_t)position;
	if (count > size)
		count = size;
	if (count > 0)
		memcpy(fBuffer + position, buffer, count);
	if ((size_t)position + count > fLength)
		fLength = (size_t)position + count;
	return (ssize_t)count;
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	off_t target = SeekTarget(position, seekMode, fPosition, (off_t)fLength);
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}

off_t BMemoryIO::Position() const
{
	return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (fReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || (uint64)size > fBufferSize)
		return B_BAD_VALUE;
	fLength = (size_t)size;
	return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	*size = (off_t)fLength;
	return B_OK;
}

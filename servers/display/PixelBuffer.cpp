#include "PixelBuffer.h"

#include <SharedMemory.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static bool ValidSize(int32 width, int32 height)
{
	return width > 0 && height > 0 && width <= PixelBuffer::kMaxDimension
		&& height <= PixelBuffer::kMaxDimension;
}

static uint64 sNextKey = 1;

PixelBuffer::PixelBuffer() :
	fWidth(0),
	fHeight(0),
	fStride(0),
	fBits(NULL),
	fMappedSize(0),
	fSharedFD(-1),
	fClientFD(-1),
	fKey(0),
	fAlpha(false),
	fImage(NULL)
{
	fKey = sNextKey++;
}

PixelBuffer::~PixelBuffer()
{
	if (fImage != NULL)
		pixman_image_unref(fImage);
	if (fMappedSize > 0)
		munmap(fBits, fMappedSize);
	else
		free(fBits);
	if (fSharedFD >= 0)
		close(fSharedFD);
	ForgetClientFD();
}

void PixelBuffer::ForgetClientFD()
{
	if (fClientFD >= 0)
		close(fClientFD);
	fClientFD = -1;
}

status_t PixelBuffer::_MakeImage()
{
	fImage = pixman_image_create_bits(fAlpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, fWidth,
		fHeight, fBits, fStride);
	return fImage != NULL ? B_OK : B_NO_MEMORY;
}

status_t PixelBuffer::SetAlpha(bool alpha)
{
	if (alpha == fAlpha)
		return B_OK;
	pixman_image_t* old = fImage;
	fAlpha = alpha;
	if (_MakeImage() != B_OK) {
		fAlpha = !alpha;
		fImage = old;
		return B_NO_MEMORY;
	}
	pixman_image_unref(old);
	return B_OK;
}

status_t PixelBuffer::CreateInMemory(int32 width, int32 height, PixelBuffer** _buffer,
	bool alpha)
{
	*_buffer = NULL;
	if (!ValidSize(width, height))
		return B_BAD_VALUE;
	PixelBuffer* buffer = new PixelBuffer;
	buffer->fWidth = width;
	buffer->fHeight = height;
	buffer->fStride = width * 4;
	buffer->fAlpha = alpha;
	buffer->fBits = (uint32*)calloc((size_t)height, (size_t)buffer->fStride);
	if (buffer->fBits == NULL || buffer->_MakeImage() != B_OK) {
		delete buffer;
		return B_NO_MEMORY;
	}
	*_buffer = buffer;
	return B_OK;
}

status_t PixelBuffer::MapClientBuffer(int fd, int32 width, int32 height, int32 stride,
	PixelBuffer** _buffer)
{
	*_buffer = NULL;
	if (fd < 0)
		return B_BAD_VALUE;
	status_t status = B_OK;
	struct stat info;
	size_t size = (size_t)stride * (size_t)(height > 0 ? height : 0);
	if (!ValidSize(width, height) || stride % 4 != 0 || stride < width * 4
		|| stride > width * 4 + 4096)
		status = B_BAD_VALUE;
	else if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
		status = B_BAD_VALUE;
	else if ((size_t)info.st_size < size)
		status = B_MISMATCHED_VALUES;
	else {
		// An unsealed file could be truncated under the mapping, and reading
		// it would then kill the server with SIGBUS.
		int seals = fcntl(fd, F_GET_SEALS);
		if (seals < 0 || (seals & F_SEAL_SHRINK) == 0)
			status = B_NOT_ALLOWED;
	}
	if (status != B_OK) {
		close(fd);
		return status;
	}

	void* bits = mmap(NULL, size, PROT_READ, MAP_SHARED, fd, 0);
	if (bits == MAP_FAILED) {
		close(fd);
		return B_NO_MEMORY;
	}

	PixelBuffer* buffer = new PixelBuffer;
	buffer->fWidth = width;
	buffer->fHeight = height;
	buffer->fStride = stride;
	buffer->fBits = (uint32*)bits;
	buffer->fMappedSize = size;
	buffer->fClientFD = fd;
	if (buffer->_MakeImage() != B_OK) {
		delete buffer;
		return B_NO_MEMORY;
	}
	*_buffer = buffer;
	return B_OK;
}

status_t PixelBuffer::CreateShared(int32 width, int32 height, PixelBuffer** _buffer, bool alpha)
{
	*_buffer = NULL;
	if (!ValidSize(width, height))
		return B_BAD_VALUE;
	int32 stride = width * 4;
	size_t size = (size_t)stride * height;
	int fd = -1;
	if (BPrivate::CreateSharedMemory("desknote-capture", size, F_SEAL_SHRINK | F_SEAL_GROW, &fd)
		!= B_OK)
		return B_NO_MEMORY;
	void* bits = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (bits == MAP_FAILED) {
		close(fd);
		return B_NO_MEMORY;
	}
	PixelBuffer* buffer = new PixelBuffer;
	buffer->fWidth = width;
	buffer->fHeight = height;
	buffer->fStride = stride;
	buffer->fBits = (uint32*)bits;
	buffer->fMappedSize = size;
	buffer->fSharedFD = fd;
	buffer->fAlpha = alpha;
	if (buffer->_MakeImage() != B_OK) {
		delete buffer;
		return B_NO_MEMORY;
	}
	*_buffer = buffer;
	return B_OK;
}

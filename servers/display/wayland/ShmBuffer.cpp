#include "ShmBuffer.h"

#include "PixelBuffer.h"

#include <SharedMemory.h>

#include <wayland-client.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

ShmBuffer::ShmBuffer() :
	fWidth(0),
	fHeight(0),
	fStride(0),
	fOpaque(true),
	fBusy(false),
	fBits(NULL),
	fSize(0),
	fBuffer(NULL),
	fImage(NULL)
{
}

ShmBuffer::~ShmBuffer()
{
	if (fImage != NULL)
		pixman_image_unref(fImage);
	if (fBuffer != NULL)
		wl_buffer_destroy(fBuffer);
	if (fBits != NULL)
		munmap(fBits, fSize);
}

status_t ShmBuffer::Create(wl_shm* shm, int32 width, int32 height, bool opaque,
	ShmBuffer** _buffer)
{
	*_buffer = NULL;
	if (width < 1 || height < 1 || width > PixelBuffer::kMaxDimension
		|| height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;
	ShmBuffer* buffer = new ShmBuffer;
	buffer->fWidth = width;
	buffer->fHeight = height;
	buffer->fStride = width * 4;
	buffer->fOpaque = opaque;
	buffer->fSize = (size_t)buffer->fStride * height;

	// The compositor maps it too: it may never shrink under either of us.
	int fd = -1;
	status_t status = BPrivate::CreateSharedMemory("desknote-surface", buffer->fSize,
		F_SEAL_SHRINK | F_SEAL_GROW, &fd);
	if (status != B_OK) {
		delete buffer;
		return status;
	}
	buffer->fBits = mmap(NULL, buffer->fSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (buffer->fBits == MAP_FAILED) {
		buffer->fBits = NULL;
		close(fd);
		delete buffer;
		return B_NO_MEMORY;
	}
	wl_shm_pool* pool = wl_shm_create_pool(shm, fd, (int32_t)buffer->fSize);
	buffer->fBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, buffer->fStride,
		opaque ? WL_SHM_FORMAT_XRGB8888 : WL_SHM_FORMAT_ARGB8888);
	wl_shm_pool_destroy(pool);
	close(fd);
	static const wl_buffer_listener kListener = {_Released};
	wl_buffer_add_listener(buffer->fBuffer, &kListener, buffer);
	buffer->fImage = pixman_image_create_bits_no_clear(opaque ? PIXMAN_x8r8g8b8
															  : PIXMAN_a8r8g8b8,
		width, height, (uint32_t*)buffer->fBits, buffer->fStride);
	if (buffer->fImage == NULL) {
		delete buffer;
		return B_NO_MEMORY;
	}
	// A new buffer holds nothing yet.
	buffer->fStale.Include(IntRect{0, 0, width, height});
	*_buffer = buffer;
	return B_OK;
}

SurfaceTarget ShmBuffer::Target() const
{
	SurfaceTarget target;
	target.image = fImage;
	target.bits = (uint32*)fBits;
	target.width = fWidth;
	target.height = fHeight;
	target.stride = fStride;
	return target;
}

void ShmBuffer::_Released(void* data, wl_buffer* buffer)
{
	((ShmBuffer*)data)->fBusy = false;
}

/*
 * Keeps a surface's pixels in one shared memory mapping, which callers draw into through Target()
 * and Put shows on an X drawable. Create hands out a whole image or undoes what it had built.
 * Whether it attached a segment then decides Put's path: shared memory, which leaves the image
 * busy until PutDone, or PutImage requests filled from copied rows. The connection is borrowed,
 * and with a segment it has to outlive the image, whose destructor still uses it.
 */
#include "X11Image.h"

#include "PixelBuffer.h"

#include <xcb/shm.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

X11Image::X11Image() :
	fConnection(NULL),
	fWidth(0),
	fHeight(0),
	fAlpha(false),
	fBusy(false),
	fBits(NULL),
	fSize(0),
	fSegment(0),
	fImage(NULL)
{
}

X11Image::~X11Image()
{
	// The pixman image goes before the mapping it points into. Each member is tested on its own,
	// so Create can delete a half-built image.
	if (fImage != NULL)
		pixman_image_unref(fImage);
	if (fSegment != 0)
		xcb_shm_detach(fConnection, fSegment);
	if (fBits != NULL)
		munmap(fBits, fSize);
}

status_t X11Image::Create(xcb_connection_t* connection, int32 width, int32 height, bool alpha,
	bool shm, X11Image** _image)
{
	*_image = NULL;
	if (width < 1 || height < 1 || width > PixelBuffer::kMaxDimension
		|| height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;
	X11Image* image = new X11Image;
	image->fConnection = connection;
	image->fWidth = width;
	image->fHeight = height;
	image->fAlpha = alpha;
	// Widened to size_t before multiplying; 1920 x 1080 gives 8294400 bytes, rows packed without
	// padding.
	image->fSize = (size_t)width * 4 * height;

	int fd = memfd_create("desknote-x11-surface", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, (off_t)image->fSize) != 0) {
		// errno is saved first, since close and delete may change it.
		status_t status = errno;
		if (fd >= 0)
			close(fd);
		delete image;
		return status;
	}
	void* bits = mmap(NULL, image->fSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (bits == MAP_FAILED) {
		status_t status = errno;
		close(fd);
		delete image;
		return status;
	}
	image->fBits = (uint32*)bits;
	if (shm) {
		// The X server takes the descriptor (and closes its copy).
		image->fSegment = xcb_generate_id(connection);
		// xcb closes fd once it is sent, so only the other branch closes it here. The 1 makes the
		// X server's mapping read-only.
		xcb_shm_attach_fd(connection, image->fSegment, fd, 1);
	} else
		close(fd);
	image->fImage = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, width,
		height, image->fBits, width * 4);
	if (image->fImage == NULL) {
		delete image;
		return B_NO_MEMORY;
	}
	*_image = image;
	return B_OK;
}

SurfaceTarget X11Image::Target() const
{
	SurfaceTarget target;
	target.image = fImage;
	target.bits = fBits;
	target.width = fWidth;
	target.height = fHeight;
	target.stride = fWidth * 4;
	return target;
}

void X11Image::Put(xcb_drawable_t drawable, xcb_gcontext_t gc, uint8 depth, const Region& area)
{
	Region clipped(area);
	clipped.IntersectWith(IntRect{0, 0, fWidth, fHeight});
	if (clipped.IsEmpty())
		return;
	if (fSegment != 0) {
		for (int32 i = 0; i < clipped.CountRects(); i++) {
			IntRect rect = clipped.RectAt(i);
			// Only the last part asks to hear when the X server read it.
			bool last = i == clipped.CountRects() - 1;
			xcb_shm_put_image(fConnection, drawable, gc, fWidth, fHeight, rect.left, rect.top,
				rect.Width(), rect.Height(), rect.left, rect.top, depth,
				XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0, fSegment, 0);
		}
		fBusy = true;
		return;
	}

	// Each request carries whole rows, as many as fit in it.
	uint32 maximum = xcb_get_maximum_request_length(fConnection) * 4;
	const uint32 header = 24;
	std::vector<uint32> rows;
	for (int32 i = 0; i < clipped.CountRects(); i++) {
		IntRect rect = clipped.RectAt(i);
		size_t rowBytes = (size_t)rect.Width() * 4;
		// The request limit comes in 4-byte units, hence the * 4 above. With 262140 bytes and a
		// rect 1000 pixels wide, (262140 - 24) / 4000 gives 65 rows a request.
		int32 perRequest = std::max<int32>(1, (int32)((maximum - header) / rowBytes));
		for (int32 top = rect.top; top < rect.bottom; top += perRequest) {
			int32 count = std::min(perRequest, rect.bottom - top);
			// PutImage takes no stride, so the rect's rows are packed next to each other first.
			rows.resize((size_t)rect.Width() * count);
			for (int32 y = 0; y < count; y++) {
				memcpy(rows.data() + (size_t)y * rect.Width(),
					fBits + (size_t)(top + y) * fWidth + rect.left, rowBytes);
			}
			xcb_put_image(fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, rect.Width(),
				count, rect.left, top, 0, depth, (uint32)(rowBytes * count),
				(const uint8*)rows.data());
		}
	}
}

#include "X11RootBackground.h"

#include "X11Backend.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>


X11RootBackground::X11RootBackground(X11Backend& backend)
	:
	fBackend(backend),
	fPixmap(XCB_NONE)
{
}


X11RootBackground::~X11RootBackground()
{
}


xcb_pixmap_t
X11RootBackground::_Named(xcb_atom_t atom)
{
	xcb_connection_t* connection = fBackend.Connection();
	xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
		xcb_get_property(connection, 0, fBackend.Root(), atom, XCB_ATOM_PIXMAP, 0, 1), NULL);
	xcb_pixmap_t pixmap = XCB_NONE;
	if (reply != NULL && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
		pixmap = *(const xcb_pixmap_t*)xcb_get_property_value(reply);
	free(reply);
	return pixmap;
}


status_t
X11RootBackground::Read()
{
	xcb_connection_t* connection = fBackend.Connection();
	fCopy.reset();
	fPixmap = _Named(fBackend.Atoms().rootPixmap);
	if (fPixmap == XCB_NONE)
		fPixmap = _Named(fBackend.Atoms().esetrootPixmap);
	if (fPixmap == XCB_NONE)
		return B_ENTRY_NOT_FOUND;

	// The setter may have freed it already (a stale property): X says so.
	xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection,
		xcb_get_geometry(connection, fPixmap), NULL);
	if (geometry == NULL)
		return B_BAD_VALUE;
	int32 width = geometry->width;
	int32 height = geometry->height;
	uint8 depth = geometry->depth;
	free(geometry);
	if ((depth != 24 && depth != 32) || width < 1 || height < 1
		|| width > PixelBuffer::kMaxDimension || height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;

	PixelBuffer* copy = NULL;
	status_t status = PixelBuffer::CreateInMemory(width, height, &copy);
	if (status != B_OK)
		return status;
	std::unique_ptr<PixelBuffer> owned(copy);
	// In bands, so that no reply grows past what X sends at once.
	const int32 band = std::max<int32>(1, (int32)(4 * 1024 * 1024 / ((size_t)width * 4)));
	for (int32 top = 0; top < height; top += band) {
		int32 rows = std::min(band, height - top);
		xcb_get_image_reply_t* image = xcb_get_image_reply(connection,
			xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, fPixmap, 0, top, width, rows,
				~0u), NULL);
		if (image == NULL)
			return B_BAD_VALUE;
		bool complete = xcb_get_image_data_length(image) >= width * rows * 4;
		if (complete) {
			const uint8* data = xcb_get_image_data(image);
			for (int32 y = 0; y < rows; y++) {
				memcpy((uint8*)copy->Bits() + (size_t)(top + y) * copy->Stride(),
					data + (size_t)y * width * 4, (size_t)width * 4);
			}
		}
		free(image);
		if (!complete)
			return B_BAD_VALUE;
	}
	fCopy = std::move(owned);
	return B_OK;
}


bool
X11RootBackground::PropertyChanged(xcb_atom_t atom)
{
	if (atom != fBackend.Atoms().rootPixmap && atom != fBackend.Atoms().esetrootPixmap)
		return false;
	Read();
	return true;
}


bool
X11RootBackground::Draw(pixman_image_t* target, int32 x, int32 y, const IntRect& rect) const
{
	if (fCopy == NULL || rect.IsEmpty())
		return false;
	// X tiles a smaller pixmap from the root's origin.
	pixman_image_t* source = fCopy->Image();
	pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
	pixman_image_composite32(PIXMAN_OP_SRC, source, NULL, target, rect.left, rect.top, 0, 0,
		x, y, rect.Width(), rect.Height());
	pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
	return true;
}

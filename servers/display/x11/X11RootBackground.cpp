#include "X11RootBackground.h"

#include "X11Backend.h"
#include "X11Outputs.h"

#include <Bitmap.h>
#include <ImageLoader.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

X11RootBackground::X11RootBackground(X11Backend& backend) :
	fBackend(backend),
	fFromSettings(false),
	fPixmap(XCB_NONE)
{
}

X11RootBackground::~X11RootBackground()
{
}

xcb_pixmap_t X11RootBackground::_Named(xcb_atom_t atom)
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

status_t X11RootBackground::Read()
{
	xcb_connection_t* connection = fBackend.Connection();
	fCopy.reset();
	fCovered.MakeEmpty();
	fFromSettings = false;
	fPixmap = _Named(fBackend.Atoms().rootPixmap);
	if (fPixmap == XCB_NONE)
		fPixmap = _Named(fBackend.Atoms().esetrootPixmap);
	if (fPixmap == XCB_NONE)
		return _ReadSettings();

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
				~0u),
			NULL);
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
	fCovered = Region(IntRect{-PixelBuffer::kMaxDimension, -PixelBuffer::kMaxDimension,
		2 * PixelBuffer::kMaxDimension, 2 * PixelBuffer::kMaxDimension});
	return B_OK;
}

status_t X11RootBackground::_ReadSettings()
{
	fFromSettings = true;
	std::vector<X11Outputs::Output> outputs;
	if (fBackend.Outputs() != NULL)
		outputs = fBackend.Outputs()->Outputs();
	if (outputs.empty())
		outputs.push_back(
			X11Outputs::Output{"screen", {0, 0, fBackend.Width(), fBackend.Height()}});
	int32 workspace = fBackend.CurrentDesktop();
	PixelBuffer* copy = NULL;
	Region covered;
	for (const X11Outputs::Output& output : outputs) {
		DesktopPicture picture;
		if (!fSettings.PictureFor(output.name, workspace, &picture))
			continue;
		if (copy == NULL) {
			status_t status = PixelBuffer::CreateInMemory(fBackend.Width(), fBackend.Height(),
				&copy);
			if (status != B_OK)
				return status;
			fCopy.reset(copy);
		}
		status_t status = LayOut(copy->Image(), output.frame, picture, &covered);
		if (status != B_OK) {
			fprintf(stderr, "display_server: the desktop's picture %s cannot be read: %s\n",
				picture.path.c_str(), strerror(status));
		}
	}
	fCovered = covered;
	if (covered.IsEmpty()) {
		fCopy.reset();
		return B_ENTRY_NOT_FOUND;
	}
	return B_OK;
}

bool X11RootBackground::SettingsMayHaveChanged()
{
	if (!fFromSettings)
		return false;
	Read();
	return true;
}

status_t X11RootBackground::LayOut(pixman_image_t* target, const IntRect& frame,
	const DesktopPicture& picture, Region* covered)
{
	BBitmap* bitmap = NULL;
	status_t status = ImageLoader::Load(picture.path.c_str(), &bitmap);
	if (status != B_OK)
		return status;
	std::unique_ptr<BBitmap> owned(bitmap);
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	// The loader's pixels have straight alpha; pixman's premultiplied.
	std::vector<uint32> pixels((size_t)width * height);
	for (int32 y = 0; y < height; y++) {
		const uint32* row = (const uint32*)((const uint8*)bitmap->Bits()
			+ (size_t)y * bitmap->BytesPerRow());
		for (int32 x = 0; x < width; x++) {
			uint32 pixel = row[x];
			uint32 alpha = pixel >> 24;
			if (alpha != 255) {
				uint32 r = ((pixel >> 16) & 0xff) * alpha / 255;
				uint32 g = ((pixel >> 8) & 0xff) * alpha / 255;
				uint32 b = (pixel & 0xff) * alpha / 255;
				pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
			}
			pixels[(size_t)y * width + x] = pixel;
		}
	}
	pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height,
		pixels.data(), width * 4);
	if (source == NULL)
		return B_NO_MEMORY;

	// Where the picture lies, and at what scale.
	double scaleX = 1, scaleY = 1;
	double frameWidth = frame.Width(), frameHeight = frame.Height();
	switch (picture.style) {
		case PICTURE_STRETCHED:
			scaleX = frameWidth / width;
			scaleY = frameHeight / height;
			break;
		case PICTURE_SCALED:
			scaleX = scaleY = std::min(frameWidth / width, frameHeight / height);
			break;
		case PICTURE_ZOOMED:
			scaleX = scaleY = std::max(frameWidth / width, frameHeight / height);
			break;
		case PICTURE_CENTERED:
		case PICTURE_TILED:
			break;
	}
	int32 placedWidth = (int32)lround(width * scaleX);
	int32 placedHeight = (int32)lround(height * scaleY);
	IntRect placed = frame;
	if (picture.style != PICTURE_TILED) {
		int32 left = frame.left + (frame.Width() - placedWidth) / 2;
		int32 top = frame.top + (frame.Height() - placedHeight) / 2;
		placed = IntRect{left, top, left + placedWidth, top + placedHeight};
	}
	IntRect shown = placed.Intersect(frame);
	if (!shown.IsEmpty()) {
		pixman_transform_t transform;
		pixman_transform_init_scale(&transform, pixman_double_to_fixed(1 / scaleX),
			pixman_double_to_fixed(1 / scaleY));
		pixman_image_set_transform(source, &transform);
		pixman_image_set_filter(source,
			scaleX == 1 && scaleY == 1 ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, NULL,
			0);
		pixman_image_set_repeat(source,
			picture.style == PICTURE_TILED ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
		int32 sourceX = picture.style == PICTURE_TILED ? 0 : shown.left - placed.left;
		int32 sourceY = picture.style == PICTURE_TILED ? 0 : shown.top - placed.top;
		pixman_image_composite32(PIXMAN_OP_SRC, source, NULL, target, sourceX, sourceY, 0, 0,
			shown.left, shown.top, shown.Width(), shown.Height());
		covered->Include(shown);
	}
	pixman_image_unref(source);
	return B_OK;
}

bool X11RootBackground::PropertyChanged(xcb_atom_t atom)
{
	if (atom != fBackend.Atoms().rootPixmap && atom != fBackend.Atoms().esetrootPixmap)
		return false;
	Read();
	return true;
}

bool X11RootBackground::Draw(pixman_image_t* target, int32 x, int32 y,
	const IntRect& rect) const
{
	if (fCopy == NULL || rect.IsEmpty())
		return false;
	Region outside(rect);
	outside.Exclude(fCovered);
	if (!outside.IsEmpty())
		return false;
	// X tiles a smaller pixmap from the root's origin.
	pixman_image_t* source = fCopy->Image();
	pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
	pixman_image_composite32(PIXMAN_OP_SRC, source, NULL, target, rect.left, rect.top, 0, 0, x,
		y, rect.Width(), rect.Height());
	pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
	return true;
}

#include "DragImage.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static const int32 kMaxSize = 8192;

DragImage::DragImage(int32 width, int32 height, BPoint offset) :
	fWidth(width),
	fHeight(height),
	fOffset(offset),
	fLeft(0),
	fTop(0),
	fPixels(NULL),
	fImage(NULL)
{
}

DragImage::~DragImage()
{
	if (fImage != NULL)
		pixman_image_unref(fImage);
	free(fPixels);
}

static bool ValidOffset(BPoint offset)
{
	return isfinite(offset.x) && isfinite(offset.y) && fabsf(offset.x) <= 1e6f
		&& fabsf(offset.y) <= 1e6f;
}

status_t DragImage::FromPixels(const void* bits, int32 width, int32 height, int32 stride,
	BPoint offset, DragImage** _image)
{
	*_image = NULL;
	if (bits == NULL || width < 1 || height < 1 || width > kMaxSize || height > kMaxSize
		|| stride < width * 4 || !ValidOffset(offset))
		return B_BAD_VALUE;
	DragImage* image = new DragImage(width, height, offset);
	image->fPixels = (uint32*)malloc((size_t)width * height * 4);
	if (image->fPixels == NULL) {
		delete image;
		return B_NO_MEMORY;
	}
	for (int32 y = 0; y < height; y++) {
		const uint8* source = (const uint8*)bits + (size_t)y * stride;
		uint32* row = image->fPixels + (size_t)y * width;
		for (int32 x = 0; x < width; x++, source += 4) {
			uint32 alpha = source[3];
			uint32 blue = (source[0] * alpha + 127) / 255;
			uint32 green = (source[1] * alpha + 127) / 255;
			uint32 red = (source[2] * alpha + 127) / 255;
			row[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
		}
	}
	image->fImage = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, image->fPixels,
		width * 4);
	if (image->fImage == NULL) {
		delete image;
		return B_NO_MEMORY;
	}
	*_image = image;
	return B_OK;
}

status_t DragImage::Outline(int32 width, int32 height, BPoint offset, DragImage** _image)
{
	*_image = NULL;
	if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize
		|| !ValidOffset(offset))
		return B_BAD_VALUE;
	*_image = new DragImage(width, height, offset);
	return B_OK;
}

void DragImage::MoveTo(float x, float y)
{
	fLeft = (int32)floorf(x - fOffset.x);
	fTop = (int32)floorf(y - fOffset.y);
}

IntRect DragImage::_Bounds() const
{
	return IntRect{fLeft, fTop, fLeft + fWidth, fTop + fHeight};
}

void DragImage::GetShape(Region* shape) const
{
	IntRect bounds = _Bounds();
	*shape = Region(bounds);
	if (fImage == NULL && fWidth > 4 && fHeight > 4)
		shape->Exclude(
			IntRect{bounds.left + 2, bounds.top + 2, bounds.right - 2, bounds.bottom - 2});
}

void DragImage::DrawAlone(pixman_image_t* target) const
{
	if (fImage != NULL) {
		pixman_image_composite32(PIXMAN_OP_OVER, fImage, NULL, target, 0, 0, 0, 0, 0, 0, fWidth,
			fHeight);
		return;
	}
	uint32* bits = pixman_image_get_data(target);
	int stride = pixman_image_get_stride(target) / 4;
	pixman_fill(bits, stride, 32, 0, 0, fWidth, fHeight, kOutlineDark);
	if (fWidth > 2 && fHeight > 2)
		pixman_fill(bits, stride, 32, 1, 1, fWidth - 2, fHeight - 2, kOutlineLight);
	if (fWidth > 4 && fHeight > 4)
		pixman_fill(bits, stride, 32, 2, 2, fWidth - 4, fHeight - 4, 0);
}

void DragImage::Draw(pixman_image_t* screen, const Region& clip) const
{
	Region area;
	GetShape(&area);
	area.IntersectWith(clip);
	area.IntersectWith(
		IntRect{0, 0, pixman_image_get_width(screen), pixman_image_get_height(screen)});
	if (area.IsEmpty())
		return;

	if (fImage != NULL) {
		pixman_image_set_clip_region32(screen, area.PixmanRegion());
		pixman_image_composite32(PIXMAN_OP_OVER, fImage, NULL, screen, 0, 0, 0, 0, fLeft, fTop,
			fWidth, fHeight);
		pixman_image_set_clip_region32(screen, NULL);
		return;
	}

	// The outline: a dark line, and a light one inside it, so that it shows
	// on any background.
	IntRect bounds = _Bounds();
	Region dark(bounds);
	dark.Exclude(bounds.InsetBy(1, 1));
	Region light(area);
	light.Exclude(dark);
	dark.IntersectWith(area);
	uint32* bits = pixman_image_get_data(screen);
	int stride = pixman_image_get_stride(screen) / 4;
	for (int pass = 0; pass < 2; pass++) {
		const Region& part = pass == 0 ? dark : light;
		uint32 pixel = pass == 0 ? kOutlineDark : kOutlineLight;
		for (int32 i = 0; i < part.CountRects(); i++) {
			IntRect rect = part.RectAt(i);
			pixman_fill(bits, stride, 32, rect.left, rect.top, rect.Width(), rect.Height(),
				pixel);
		}
	}
}

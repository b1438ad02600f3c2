// BackgroundPainter: the colour and the placed image, composited by pixman
// straight into the target's pixels.

#include "BackgroundPainter.h"

#include <math.h>

namespace {

// Offsets beyond this put the image off any screen; clamping keeps the
// conversion to whole pixels defined for any value read from an attribute.
const float kMaxOffset = 1 << 20;

int32 WholePixels(float value)
{
	if (!(value > -kMaxOffset))
		return (int32)-kMaxOffset;
	if (value > kMaxOffset)
		return (int32)kMaxOffset;
	return (int32)floorf(value + 0.5f);
}

pixman_color_t PixmanColor(rgb_color color)
{
	return pixman_color_t{(uint16_t)(color.red * 257), (uint16_t)(color.green * 257),
		(uint16_t)(color.blue * 257), 0xffff};
}

// Composites the image onto the target for the entry's mode.
void DrawImage(pixman_image_t* target, int32 targetWidth, int32 targetHeight,
	const CachedImage& image, const BackgroundEntry& entry)
{
	pixman_op_t op = image.opaque ? PIXMAN_OP_SRC : PIXMAN_OP_OVER;
	pixman_image_t* source = image.image;

	switch (entry.mode) {
		case B_BACKGROUND_MODE_CENTERED:
		{
			int32 x = (int32)floor((targetWidth - image.width) / 2.0);
			int32 y = (int32)floor((targetHeight - image.height) / 2.0);
			pixman_image_composite32(op, source, NULL, target, 0, 0, 0, 0, x, y, image.width,
				image.height);
			break;
		}
		case B_BACKGROUND_MODE_SCALED:
		{
			// pixman's transform maps target pixels to image pixels.
			pixman_transform_t transform;
			pixman_transform_init_scale(&transform,
				pixman_double_to_fixed((double)image.width / targetWidth),
				pixman_double_to_fixed((double)image.height / targetHeight));
			pixman_image_set_transform(source, &transform);
			pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, NULL, 0);
			// Edge pixels are extended rather than faded into nothing.
			pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
			pixman_image_composite32(op, source, NULL, target, 0, 0, 0, 0, 0, 0, targetWidth,
				targetHeight);
			pixman_image_set_transform(source, NULL);
			pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, NULL, 0);
			pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
			break;
		}
		case B_BACKGROUND_MODE_TILED:
			pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);
			pixman_image_composite32(op, source, NULL, target, 0, 0, 0, 0, 0, 0, targetWidth,
				targetHeight);
			pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
			break;
		default:
			pixman_image_composite32(op, source, NULL, target, 0, 0, 0, 0,
				WholePixels(entry.offset.x), WholePixels(entry.offset.y), image.width,
				image.height);
			break;
	}
}

}  // namespace

BackgroundPainter::BackgroundPainter(size_t cacheBudget) : fCache(cacheBudget)
{
}

status_t BackgroundPainter::Paint(const BPrivate::Surface& target, rgb_color color,
	const BackgroundEntry* entry, const BPrivate::Region* clip)
{
	if (!target.IsValid())
		return B_BAD_VALUE;

	pixman_image_t* image = pixman_image_create_bits(target.HasAlpha() ? PIXMAN_a8r8g8b8
																	   : PIXMAN_x8r8g8b8,
		target.width, target.height, (uint32_t*)target.bits, target.bytesPerRow);
	if (image == NULL)
		return B_NO_MEMORY;
	if (clip != NULL
		&& !pixman_image_set_clip_region32(image,
			const_cast<pixman_region32_t*>(clip->PixmanRegion()))) {
		pixman_image_unref(image);
		return B_NO_MEMORY;
	}

	// The colour is opaque, so the target holds the same values whether it
	// is read as premultiplied (by pixman) or as straight alpha (by us).
	pixman_color_t fill = PixmanColor(color);
	pixman_rectangle16_t whole = {0, 0, (uint16_t)target.width, (uint16_t)target.height};
	pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &fill, 1, &whole);

	status_t status = B_OK;
	if (entry != NULL && !entry->path.IsEmpty()) {
		const CachedImage* cached = NULL;
		if (entry->path.ByteAt(0) != '/')
			status = B_BAD_VALUE;
		else
			status = fCache.Get(entry->path.String(), &cached);
		if (status == B_OK)
			DrawImage(image, target.width, target.height, *cached, *entry);
	}

	pixman_image_unref(image);
	return status;
}

status_t BackgroundPainter::Paint(const BPrivate::Surface& target, rgb_color color,
	const BackgroundSettings& settings, int32 workspace, const BPrivate::Region* clip)
{
	return Paint(target, color, settings.EntryFor(workspace), clip);
}

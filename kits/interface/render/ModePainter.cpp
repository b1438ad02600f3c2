// ModePainter: pixman for fills, copies and alpha blends onto opaque targets;
// tight loops for the rest.

#include "ModePainter.h"

#include "PixelOps.h"

#include <vector>

namespace BPrivate {

namespace {

// What one side of the pattern (high or low pixels) does in a mode.
struct Side {
	bool draw;
	uint32 color;
	uint32 alpha;
};

uint32 PixelOf(rgb_color color)
{
	return MakePixel(color.red, color.green, color.blue, color.alpha);
}

pixman_color_t PixmanColor(uint32 red, uint32 green, uint32 blue, uint32 alpha)
{
	pixman_color_t color = {(uint16)(red * 257), (uint16)(green * 257), (uint16)(blue * 257),
		(uint16)(alpha * 257)};
	return color;
}

// The colour at weight alpha, premultiplied as pixman expects it.
pixman_color_t PremultipliedColor(uint32 pixel, uint32 alpha)
{
	return PixmanColor(DivideBy255(PixelChannel(pixel, 16) * alpha),
		DivideBy255(PixelChannel(pixel, 8) * alpha),
		DivideBy255(PixelChannel(pixel, 0) * alpha), alpha);
}

// A straight-alpha pixel with its colours weighed by its alpha.
uint32 Premultiply(uint32 pixel)
{
	uint32 alpha = pixel >> 24;
	if (alpha == 255)
		return pixel;
	return MakePixel(DivideBy255(PixelChannel(pixel, 16) * alpha),
		DivideBy255(PixelChannel(pixel, 8) * alpha),
		DivideBy255(PixelChannel(pixel, 0) * alpha), alpha);
}

// The colour laid over a premultiplied pixel at weight a (of 255): the
// colour's share a, the pixel's 255 - a, alpha included.
struct OverPremultipliedOp {
	uint32 operator()(uint32 s, uint32 a, uint32 d) const
	{
		return LerpPixel(d, s | 0xff000000, a);
	}
};

bool IsTransparent(uint32 pixel, bool hasAlpha)
{
	if (hasAlpha)
		return (pixel >> 24) == 0;
	return (pixel & 0x00ffffff) == (B_TRANSPARENT_MAGIC_RGBA32 & 0x00ffffff);
}

// Calls perPixel(isHigh, &pixel) for every pixel of area.
template<typename PerPixel>
void ForEachPatternPixel(const Surface& target, const Region& area, const pattern& fill,
	int32 patternX, int32 patternY, PerPixel perPixel)
{
	int32 count;
	const pixman_box32_t* boxes = area.Boxes(&count);
	for (int32 i = 0; i < count; i++) {
		for (int32 y = boxes[i].y1; y < boxes[i].y2; y++) {
			uint32* row = target.Row(y);
			uint8 bits = fill.data[(y - patternY) & 7];
			for (int32 x = boxes[i].x1; x < boxes[i].x2; x++)
				perPixel((bits & (0x80 >> ((x - patternX) & 7))) != 0, row[x]);
		}
	}
}

template<typename Op>
void FillSides(const Surface& target, const Region& area, const pattern& fill, int32 patternX,
	int32 patternY, const Side& high, const Side& low, Op op)
{
	ForEachPatternPixel(target, area, fill, patternX, patternY,
		[&](bool isHigh, uint32& pixel) {
		const Side& side = isHigh ? high : low;
		if (side.draw)
			pixel = op(side.color, side.alpha, pixel);
	});
}

// Maps destination pixel column or row u of dest (first, count) to the
// source's, sampling at pixel centres.
inline int32 MapNearest(int32 u, int32 destFirst, int32 destCount, int32 sourceFirst,
	int32 sourceCount)
{
	int64 offset = ((int64)(u - destFirst) * 2 + 1) * sourceCount / ((int64)destCount * 2);
	return sourceFirst + (int32)offset;
}

pixman_image_t* CreateImage(const Surface& surface, pixman_format_code_t format)
{
	return pixman_image_create_bits(format, surface.width, surface.height,
		(uint32_t*)surface.bits, surface.bytesPerRow);
}

void SetScaling(pixman_image_t* image, const IntRect& sourceRect, const IntRect& destRect)
{
	double scaleX = (double)sourceRect.Width() / destRect.Width();
	double scaleY = (double)sourceRect.Height() / destRect.Height();
	pixman_transform_t transform;
	pixman_transform_init_identity(&transform);
	transform.matrix[0][0] = pixman_double_to_fixed(scaleX);
	transform.matrix[0][2] = pixman_double_to_fixed(sourceRect.left - destRect.left * scaleX);
	transform.matrix[1][1] = pixman_double_to_fixed(scaleY);
	transform.matrix[1][2] = pixman_double_to_fixed(sourceRect.top - destRect.top * scaleY);
	pixman_image_set_transform(image, &transform);
	pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, NULL, 0);
	pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
}

// B_CONSTANT_ALPHA's weight, the high colour's alpha, as a pixman mask into
// *mask (left NULL when the colour is opaque); false when the alpha is 0 and
// nothing is to be drawn.
bool ConstantAlphaMask(const DrawState& state, pixman_image_t** mask)
{
	uint8 alpha = state.HighColor().alpha;
	if (alpha == 0)
		return false;
	if (alpha < 255) {
		pixman_color_t weight = PixmanColor(0, 0, 0, alpha);
		*mask = pixman_image_create_solid_fill(&weight);
	}
	return true;
}

}  // namespace

ModePainter::ModePainter(const Surface& target, pixman_image_t* image, const DrawState& state) :
	fTarget(target),
	fImage(image),
	fState(state),
	fPatternX(RoundToPixel(state.Origin().x)),
	fPatternY(RoundToPixel(state.Origin().y))
{
}

status_t ModePainter::FillRegion(const Region& area, const pattern& fill)
{
	drawing_mode mode = fState.DrawingMode();
	if (mode == B_OP_SELECT)
		return B_UNSUPPORTED;
	if (area.IsEmpty())
		return B_OK;

	// A premultiplied target takes the colours weighed by their alpha,
	// except where the alpha is the weight of a blend.
	bool premultiplied = fTarget.IsPremultiplied();
	uint32 highColor = PixelOf(fState.HighColor());
	uint32 lowColor = PixelOf(fState.LowColor());
	if (premultiplied && mode != B_OP_ALPHA) {
		highColor = Premultiply(highColor);
		lowColor = Premultiply(lowColor);
	}
	Side high = {true, highColor, 255};
	Side low = {true, lowColor, 255};
	switch (mode) {
		case B_OP_OVER:
		case B_OP_INVERT:
			low.draw = false;
			break;
		case B_OP_ERASE:
			high.color = lowColor;
			low.draw = false;
			break;
		case B_OP_ALPHA:
			high.alpha = fState.HighColor().alpha;
			low.alpha = fState.SourceAlpha() == B_CONSTANT_ALPHA ? fState.HighColor().alpha
																 : fState.LowColor().alpha;
			break;
		default:
			break;
	}

	bool allHigh = true;
	bool allLow = true;
	for (int i = 0; i < 8; i++) {
		allHigh = allHigh && fill.data[i] == 0xff;
		allLow = allLow && fill.data[i] == 0;
	}
	if ((allHigh && !high.draw) || (allLow && !low.draw))
		return B_OK;

	bool pixmanMode = mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ERASE
		|| (mode == B_OP_ALPHA && !fTarget.HasAlpha());
	if (pixmanMode && (allHigh || allLow))
		return FillWithPixman(area, allHigh);

	auto fillWith = [&](auto op) {
		FillSides(fTarget, area, fill, fPatternX, fPatternY, high, low, op);
	};
	switch (mode) {
		case B_OP_INVERT:
			fillWith(InvertOp());
			break;
		case B_OP_ADD:
			fillWith(AddOp());
			break;
		case B_OP_SUBTRACT:
			fillWith(SubtractOp());
			break;
		case B_OP_BLEND:
			fillWith(BlendOp());
			break;
		case B_OP_MIN:
			fillWith(MinOp());
			break;
		case B_OP_MAX:
			fillWith(MaxOp());
			break;
		case B_OP_ALPHA:
			if (premultiplied)
				fillWith(OverPremultipliedOp());
			else if (fTarget.HasAlpha() && fState.AlphaFunction() == B_ALPHA_COMPOSITE)
				fillWith(AlphaCompositeOp());
			else
				fillWith(AlphaOverlayOp());
			break;
		default:
			fillWith(CopyOp());
			break;
	}
	return B_OK;
}

status_t ModePainter::FillWithPixman(const Region& area, bool high)
{
	rgb_color color = high ? fState.HighColor() : fState.LowColor();
	if (fState.DrawingMode() == B_OP_ERASE)
		color = fState.LowColor();
	uint32 pixel = PixelOf(color);

	int32 count;
	const pixman_box32_t* boxes = area.Boxes(&count);
	pixman_op_t op = PIXMAN_OP_SRC;
	// pixman takes the colour premultiplied; an opaque target has no alpha
	// to weigh it by.
	pixman_color_t pixmanColor = fTarget.IsPremultiplied()
		? PremultipliedColor(pixel, color.alpha)
		: PixmanColor(color.red, color.green, color.blue, color.alpha);
	if (fState.DrawingMode() == B_OP_ALPHA) {
		uint32 alpha = high || fState.SourceAlpha() == B_CONSTANT_ALPHA
			? fState.HighColor().alpha
			: fState.LowColor().alpha;
		if (alpha == 0)
			return B_OK;
		// The alpha is the blend's weight: at 255 the colour is opaque.
		pixmanColor = PremultipliedColor(pixel, alpha);
		if (alpha < 255)
			op = PIXMAN_OP_OVER;
	}
	if (!pixman_image_fill_boxes(op, fImage, &pixmanColor, count, boxes))
		return B_NO_MEMORY;
	return B_OK;
}

status_t ModePainter::InvertRegion(const Region& area)
{
	int32 count;
	const pixman_box32_t* boxes = area.Boxes(&count);
	for (int32 i = 0; i < count; i++) {
		for (int32 y = boxes[i].y1; y < boxes[i].y2; y++) {
			uint32* row = fTarget.Row(y);
			for (int32 x = boxes[i].x1; x < boxes[i].x2; x++)
				row[x] ^= 0x00ffffff;
		}
	}
	return B_OK;
}

status_t ModePainter::DrawBitmap(const Region& area, const Surface& source,
	const IntRect& sourceRect, const IntRect& destRect)
{
	drawing_mode mode = fState.DrawingMode();
	if (mode == B_OP_SELECT)
		return B_UNSUPPORTED;
	if (area.IsEmpty() || sourceRect.IsEmpty() || destRect.IsEmpty())
		return B_OK;
	if (mode == B_OP_COPY || (mode == B_OP_ALPHA && !fTarget.HasAlpha()))
		return DrawBitmapWithPixman(area, source, sourceRect, destRect);
	return DrawBitmapWithLoop(area, source, sourceRect, destRect);
}

status_t ModePainter::DrawBitmapWithPixman(const Region& area, const Surface& source,
	const IntRect& sourceRect, const IntRect& destRect)
{
	bool scaled = sourceRect.Width() != destRect.Width()
		|| sourceRect.Height() != destRect.Height();
	pixman_op_t op = PIXMAN_OP_SRC;
	pixman_image_t* sourceImage = NULL;
	pixman_image_t* mask = NULL;

	if (fState.DrawingMode() == B_OP_COPY) {
		if (source.HasAlpha() && fTarget.IsPremultiplied()) {
			// Straight alpha onto a premultiplied target: the colours,
			// weighed by the source's alpha as a mask.
			sourceImage = CreateImage(source, PIXMAN_x8r8g8b8);
			mask = CreateImage(source, PIXMAN_a8r8g8b8);
		} else {
			sourceImage = CreateImage(source,
				source.HasAlpha() || source.IsPremultiplied() ? PIXMAN_a8r8g8b8
															  : PIXMAN_x8r8g8b8);
		}
	} else if (source.IsPremultiplied()) {
		// Already weighed: laid over as it is, or weighed once more by the
		// high colour's alpha.
		sourceImage = CreateImage(source, PIXMAN_a8r8g8b8);
		op = PIXMAN_OP_OVER;
		if (fState.SourceAlpha() == B_CONSTANT_ALPHA && !ConstantAlphaMask(fState, &mask)) {
			pixman_image_unref(sourceImage);
			return B_OK;
		}
	} else {
		// The source's colours as opaque pixels, weighed by a mask: the
		// source's own alpha channel (a mask uses only its alpha), or the
		// high colour's alpha. That is straight-alpha blending in pixman.
		sourceImage = CreateImage(source, PIXMAN_x8r8g8b8);
		if (fState.SourceAlpha() == B_CONSTANT_ALPHA) {
			if (!ConstantAlphaMask(fState, &mask)) {
				pixman_image_unref(sourceImage);
				return B_OK;
			}
		} else if (source.HasAlpha()) {
			mask = CreateImage(source, PIXMAN_a8r8g8b8);
		}
		if (mask != NULL)
			op = PIXMAN_OP_OVER;
	}
	if (sourceImage == NULL) {
		if (mask != NULL)
			pixman_image_unref(mask);
		return B_NO_MEMORY;
	}
	bool maskIsBitmap = mask != NULL
		&& (fState.DrawingMode() == B_OP_COPY
			|| (fState.SourceAlpha() != B_CONSTANT_ALPHA && !source.IsPremultiplied()));
	if (scaled) {
		SetScaling(sourceImage, sourceRect, destRect);
		if (maskIsBitmap)
			SetScaling(mask, sourceRect, destRect);
	}

	int32 count;
	const pixman_box32_t* boxes = area.Boxes(&count);
	for (int32 i = 0; i < count; i++) {
		int32 x = boxes[i].x1;
		int32 y = boxes[i].y1;
		// Scaled images map destination coordinates through their
		// transform; unscaled ones are offset by hand.
		int32 sourceX = scaled ? x : sourceRect.left + (x - destRect.left);
		int32 sourceY = scaled ? y : sourceRect.top + (y - destRect.top);
		pixman_image_composite32(op, sourceImage, mask, fImage, sourceX, sourceY,
			maskIsBitmap ? sourceX : 0, maskIsBitmap ? sourceY : 0, x, y, boxes[i].x2 - x,
			boxes[i].y2 - y);
	}
	pixman_image_unref(sourceImage);
	if (mask != NULL)
		pixman_image_unref(mask);
	return B_OK;
}

status_t ModePainter::DrawBitmapWithLoop(const Region& area, const Surface& source,
	const IntRect& sourceRect, const IntRect& destRect)
{
	IntRect bounds = area.Bounds();
	std::vector<int32> columns(bounds.Width());
	for (int32 x = bounds.left; x < bounds.right; x++) {
		columns[x - bounds.left] = MapNearest(x, destRect.left, destRect.Width(),
			sourceRect.left, sourceRect.Width());
	}

	drawing_mode mode = fState.DrawingMode();
	bool sourceAlpha = source.HasAlpha() || source.IsPremultiplied();
	// Straight source pixels onto a premultiplied target are weighed first.
	bool weigh = source.HasAlpha() && fTarget.IsPremultiplied();
	bool composite = fTarget.HasAlpha() && fState.AlphaFunction() == B_ALPHA_COMPOSITE;
	bool constantAlpha = fState.SourceAlpha() == B_CONSTANT_ALPHA;
	uint32 highAlpha = fState.HighColor().alpha;
	uint32 lowColor = PixelOf(fState.LowColor());

	auto perPixel = [&](uint32 s, uint32& d) {
		if (mode == B_OP_ALPHA) {
			uint32 alpha = constantAlpha ? highAlpha : (sourceAlpha ? s >> 24 : 255);
			if (alpha != 0)
				d = composite ? AlphaCompositeOp()(s, alpha, d) : AlphaOverlayOp()(s, alpha, d);
			return;
		}
		if (IsTransparent(s, sourceAlpha))
			return;
		if (weigh)
			s = Premultiply(s);
		switch (mode) {
			case B_OP_ERASE:
				d = lowColor;
				break;
			case B_OP_INVERT:
				d ^= 0x00ffffff;
				break;
			case B_OP_ADD:
				d = AddOp()(s, 255, d);
				break;
			case B_OP_SUBTRACT:
				d = SubtractOp()(s, 255, d);
				break;
			case B_OP_BLEND:
				d = BlendOp()(s, 255, d);
				break;
			case B_OP_MIN:
				d = MinOp()(s, 255, d);
				break;
			case B_OP_MAX:
				d = MaxOp()(s, 255, d);
				break;
			default:
				d = sourceAlpha ? s : (s | 0xff000000);
				break;
		}
	};

	int32 count;
	const pixman_box32_t* boxes = area.Boxes(&count);
	for (int32 i = 0; i < count; i++) {
		for (int32 y = boxes[i].y1; y < boxes[i].y2; y++) {
			int32 sourceY = MapNearest(y, destRect.top, destRect.Height(), sourceRect.top,
				sourceRect.Height());
			const uint32* sourceRow = source.Row(sourceY);
			uint32* row = fTarget.Row(y);
			for (int32 x = boxes[i].x1; x < boxes[i].x2; x++)
				perPixel(sourceRow[columns[x - bounds.left]], row[x]);
		}
	}
	return B_OK;
}

status_t ModePainter::DrawCoverage(const Region& clip, const uint8* mask, int32 stride,
	const IntRect& maskRect)
{
	drawing_mode mode = fState.DrawingMode();
	if (mode == B_OP_SELECT)
		return B_UNSUPPORTED;
	if (maskRect.IsEmpty() || clip.IsEmpty())
		return B_OK;

	rgb_color color = mode == B_OP_ERASE ? fState.LowColor() : fState.HighColor();
	uint32 pixel = PixelOf(color);
	uint32 weight = mode == B_OP_ALPHA ? fState.HighColor().alpha : 255;
	if (weight == 0)
		return B_OK;

	if (!fTarget.HasAlpha()
		&& (mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ERASE
			|| mode == B_OP_ALPHA)) {
		pixman_color_t premultiplied = PremultipliedColor(pixel, weight);
		pixman_image_t* solid = pixman_image_create_solid_fill(&premultiplied);
		pixman_image_t* coverage = pixman_image_create_bits(PIXMAN_a8, maskRect.Width(),
			maskRect.Height(), (uint32_t*)mask, stride);
		if (solid == NULL || coverage == NULL
			|| !pixman_image_set_clip_region32(fImage,
				const_cast<pixman_region32_t*>(clip.PixmanRegion()))) {
			if (solid != NULL)
				pixman_image_unref(solid);
			if (coverage != NULL)
				pixman_image_unref(coverage);
			return B_NO_MEMORY;
		}
		pixman_image_composite32(PIXMAN_OP_OVER, solid, coverage, fImage, 0, 0, 0, 0,
			maskRect.left, maskRect.top, maskRect.Width(), maskRect.Height());
		pixman_image_set_clip_region32(fImage, NULL);
		pixman_image_unref(solid);
		pixman_image_unref(coverage);
		return B_OK;
	}

	bool composite = fTarget.HasAlpha() && fState.AlphaFunction() == B_ALPHA_COMPOSITE;
	auto fullResult = [&](uint32 d) -> uint32 {
		switch (mode) {
			case B_OP_ALPHA:
				return composite ? AlphaCompositeOp()(pixel, weight, d)
								 : AlphaOverlayOp()(pixel, weight, d);
			case B_OP_INVERT:
				return d ^ 0x00ffffff;
			case B_OP_ADD:
				return AddOp()(pixel, 255, d);
			case B_OP_SUBTRACT:
				return SubtractOp()(pixel, 255, d);
			case B_OP_BLEND:
				return BlendOp()(pixel, 255, d);
			case B_OP_MIN:
				return MinOp()(pixel, 255, d);
			case B_OP_MAX:
				return MaxOp()(pixel, 255, d);
			default:
				return pixel;
		}
	};

	ForEachRowIn(clip, maskRect, [&](int32 y, int32 left, int32 right) {
		const uint8* coverage = mask + (size_t)(y - maskRect.top) * stride;
		uint32* row = fTarget.Row(y);
		for (int32 x = left; x < right; x++) {
			uint32 amount = coverage[x - maskRect.left];
			if (amount == 0)
				continue;
			uint32 result = fullResult(row[x]);
			row[x] = amount == 255 ? result : LerpPixel(row[x], result, amount);
		}
	});
	return B_OK;
}

}  // namespace BPrivate

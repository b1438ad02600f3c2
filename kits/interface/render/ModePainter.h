// Paints areas of a surface, already clipped, with the colours, pattern and
// drawing mode of a drawing state: solid fills, bitmaps and coverage masks
// (text). The common cases go through pixman; modes that pixman has no
// operator for, and blends on straight-alpha B_RGBA32 targets (pixman's
// a8r8g8b8 is premultiplied), run the loops of PixelOps.h.
//
// What each mode does (pattern "high" pixels are those whose bit is set;
// bit 0x80 of a pattern byte is the leftmost of 8 pixels, byte 0 the top
// row; patterns are anchored at the view's origin):
//   B_OP_COPY      high pixels get the high colour, low pixels the low colour
//   B_OP_OVER      high pixels get the high colour, low pixels stay
//   B_OP_ERASE     high pixels get the low colour, low pixels stay
//   B_OP_INVERT    high pixels have their colour inverted, low pixels stay
//   B_OP_ALPHA     high pixels blend the high colour, low pixels the low
//                  colour, by the alpha of that colour (B_PIXEL_ALPHA) or of
//                  the high colour (B_CONSTANT_ALPHA):
//                  d = (s * a + d * (255 - a)) / 255
//   B_OP_ADD, B_OP_SUBTRACT, B_OP_BLEND (average), B_OP_MIN, B_OP_MAX
//                  (darker or lighter whole pixel): high pixels with the high
//                  colour, low pixels with the low colour
//   B_OP_SELECT    not supported: B_UNSUPPORTED, nothing drawn
// Destination alpha (B_RGBA32 targets): the colour-writing modes write the
// colour's alpha; B_ALPHA_OVERLAY keeps the destination's alpha;
// B_ALPHA_COMPOSITE lays the source over the destination as two translucent
// layers (result alpha a + da * (255 - a) / 255); the other modes keep it.
//
// Premultiplied targets (Surface.h) follow the opaque rules with their alpha
// kept: the colour-writing modes write the colour's alpha, B_OP_ALPHA lays
// the colour over (whatever the alpha function), as do text and bitmaps.
//
// Bitmaps: B_OP_COPY copies the pixels (a B_RGB32 source gives alpha 255);
// B_OP_OVER skips transparent source pixels (B_RGB32: colour
// B_TRANSPARENT_MAGIC_RGBA32; B_RGBA32: alpha 0) and copies the rest;
// B_OP_ALPHA weighs by the pixel's alpha (B_PIXEL_ALPHA; a B_RGB32 source is
// opaque) or the high colour's (B_CONSTANT_ALPHA); the other modes apply to
// the source's non-transparent pixels, with the source pixel as the colour
// (B_OP_ERASE: the low colour). Scaling samples the nearest source pixel.
//
// Coverage masks are drawn in the high colour (B_OP_ERASE: the low colour),
// each pixel blended into the destination by its coverage times the mode's
// weight (the high colour's alpha in B_OP_ALPHA, otherwise full), also in
// B_OP_COPY.
//
// Threading: one ModePainter per thread; the target must not be drawn into by
// another thread at the same time.
#ifndef _RENDER_MODE_PAINTER_H
#define _RENDER_MODE_PAINTER_H

#include "DrawState.h"
#include "geometry/IntRect.h"
#include "geometry/Region.h"
#include "Surface.h"

#include <GraphicsDefs.h>

#include <pixman.h>

namespace BPrivate {

class ModePainter {
public:
	// target must be valid and image a pixman image on its pixels; both
	// stay the caller's and must outlive the ModePainter, as must state.
	ModePainter(const Surface& target, pixman_image_t* image, const DrawState& state);

	// Paints the pixels of area with the pattern in the state's mode.
	status_t FillRegion(const Region& area, const pattern& fill);
	// Inverts the colour of every pixel of area, whatever the mode.
	status_t InvertRegion(const Region& area);
	// Draws the source's pixels sourceRect (inside the source) scaled onto
	// the surface's pixels destRect, changing only the pixels of area.
	status_t DrawBitmap(const Region& area, const Surface& source, const IntRect& sourceRect,
		const IntRect& destRect);
	// Draws a coverage mask (one byte per pixel, 0 none to 255 full; rows
	// stride bytes apart, stride a multiple of 4) whose pixels lie on the
	// surface's maskRect, changing only the pixels of clip.
	status_t DrawCoverage(const Region& clip, const uint8* mask, int32 stride,
		const IntRect& maskRect);
	// Draws colour pixels (premultiplied 0xAARRGGBB, rows stride pixels
	// apart: a line's colour glyphs) lying on the surface's rect over the
	// destination, in every mode but B_OP_SELECT, weighted by the high
	// colour's alpha in B_OP_ALPHA; only the pixels of clip change.
	status_t DrawColorPixels(const Region& clip, const uint32* pixels, int32 stride,
		const IntRect& rect);

private:
	// Calls perRow(y, left, right) for every row of the pixels of clip that
	// lie in rect: columns left to right, right excluded.
	template<typename PerRow>
	static void ForEachRowIn(const Region& clip, const IntRect& rect, PerRow perRow)
	{
		int32 count;
		const pixman_box32_t* boxes = clip.Boxes(&count);
		for (int32 i = 0; i < count; i++) {
			IntRect box = IntRect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2}.Intersect(
				rect);
			for (int32 y = box.top; y < box.bottom; y++)
				perRow(y, box.left, box.right);
		}
	}

	status_t FillWithPixman(const Region& area, bool high);
	status_t DrawBitmapWithPixman(const Region& area, const Surface& source,
		const IntRect& sourceRect, const IntRect& destRect);
	status_t DrawBitmapWithLoop(const Region& area, const Surface& source,
		const IntRect& sourceRect, const IntRect& destRect);

	const Surface& fTarget;
	pixman_image_t* fImage;
	const DrawState& fState;
	int32 fPatternX;
	int32 fPatternY;
};

}  // namespace BPrivate

#endif  // _RENDER_MODE_PAINTER_H

// Turns shapes, given in whole surface pixels, into the regions of pixels
// that they cover. Shapes are not antialiased: a pixel belongs to a shape
// when its centre lies inside the shape's outline.
//
// A rectangle (IntRect, half-open) holds the shape's pixels, so the outline
// of a rectangle shape runs half a pixel outside the centres of its edge
// pixels; an ellipse fills the rectangle's outline and touches its four edge
// pixels.
//
// Every function only produces pixels inside limit (the clipping bounds), so
// that the work is bounded by what can be seen, however large the shape.
// A pen of size p draws p pixels wide: at each pixel of the one-pixel line
// or frame it paints the p x p square that reaches (p - 1) / 2 pixels left
// and up and p / 2 pixels right and down (integer division), so pen 1 is the
// pixel itself. Each function returns B_OK or B_NO_MEMORY.
#ifndef _RENDER_SHAPE_RASTERIZER_H
#define _RENDER_SHAPE_RASTERIZER_H

#include "geometry/IntRect.h"
#include "geometry/Region.h"

namespace BPrivate {

class ShapeRasterizer {
public:
	// The rectangle's edge pixels, drawn with the pen.
	static status_t Frame(const IntRect& rect, int32 penSize, const IntRect& limit,
		Region* region);
	// The pixels of the line between two pixels, both ends included: one per
	// column for lines wider than tall, one per row otherwise, chosen by
	// rounding the exact line (the same pixels whichever end comes first).
	static status_t Line(int32 x0, int32 y0, int32 x1, int32 y1, int32 penSize,
		const IntRect& limit, Region* region);
	// A rectangle with quarter-ellipse corners of the given radii (clamped
	// to half the size); radii of 0 or less give the plain rectangle.
	static status_t RoundRect(const IntRect& rect, float xRadius, float yRadius,
		const IntRect& limit, Region* region);
	static status_t RoundRectFrame(const IntRect& rect, float xRadius, float yRadius,
		int32 penSize, const IntRect& limit, Region* region);
	// The ellipse inscribed in the rectangle.
	static status_t Ellipse(const IntRect& rect, const IntRect& limit, Region* region);
	static status_t EllipseFrame(const IntRect& rect, int32 penSize, const IntRect& limit,
		Region* region);
	// The triangle's inside and its three edges drawn as lines.
	static status_t Triangle(const int32 x[3], const int32 y[3], const IntRect& limit,
		Region* region);

	// The pixels that the pen's squares cover around rect.
	static IntRect Grow(const IntRect& rect, int32 penSize);
};

}  // namespace BPrivate

#endif  // _RENDER_SHAPE_RASTERIZER_H

// The painter draws BView's operations into a surface: shapes, bitmaps and
// text, in view coordinates, with a drawing state (DrawState.h). BView keeps
// one DrawState per view and calls the painter of its window's buffer from
// its drawing functions; the display server uses it for frames and the
// desktop.
//
// Coordinates: view coordinates plus the state's origin are surface
// pixels. Coordinates name pixel centres and rectangles include their edges;
// each edge is rounded to the nearest pixel (IntRect::Covering), so
// FillRect(BRect(0, 0, 9, 9)) paints exactly 10 x 10 pixels and a rectangle
// with fractional edges covers round(left) to round(right). An invalid
// rectangle (left > right or top > bottom) draws nothing.
//
// Shapes are not antialiased; text is (grey levels). Drawing never leaves
// the surface or the state's clipping region. Colours, patterns and drawing
// modes behave as ModePainter.h describes.
//
// Every operation returns B_OK, B_NO_INIT when the painter has no target,
// B_BAD_VALUE for a NULL string or an invalid bitmap surface, B_UNSUPPORTED
// for B_OP_SELECT, or B_NO_MEMORY.
//
// Threading: a painter belongs to one thread at a time (its window's);
// painters of different surfaces may draw at the same time, text included.
#ifndef _RENDER_PAINTER_H
#define _RENDER_PAINTER_H

#include "DrawState.h"
#include "geometry/IntRect.h"
#include "geometry/Region.h"
#include "Surface.h"

#include <GraphicsDefs.h>
#include <Rect.h>

#include <pixman.h>

#include <memory>

namespace BPrivate {

struct CoverageMask;

class _SYSTEM_EXPORT Painter {
public:
	Painter();
	~Painter();

	Painter(const Painter&) = delete;
	Painter& operator=(const Painter&) = delete;

	// Draws into target from now on; the pixels stay the caller's and must
	// outlive their use. B_BAD_VALUE for an invalid surface (the painter
	// then has no target), B_NO_MEMORY.
	status_t SetTarget(const Surface& target);
	void ClearTarget();
	bool HasTarget() const { return fImage != NULL; }
	const Surface& Target() const { return fTarget; }

	status_t FillRect(const DrawState& state, BRect rect, const pattern& fill = B_SOLID_HIGH);
	// A frame along the rectangle's edges, pen size wide (pen 1: the
	// rectangle's outermost pixels only).
	status_t StrokeRect(const DrawState& state, BRect rect, const pattern& fill = B_SOLID_HIGH);
	// Fills a region given in surface pixels (not moved by the origin), e.g.
	// an update region erased in the view colour.
	status_t FillRegion(const DrawState& state, const Region& region,
		const pattern& fill = B_SOLID_HIGH);
	// Both end points included; a pen of size p paints a p x p square at
	// each pixel of the line (ShapeRasterizer.h).
	status_t StrokeLine(const DrawState& state, BPoint start, BPoint end,
		const pattern& fill = B_SOLID_HIGH);
	status_t FillRoundRect(const DrawState& state, BRect rect, float xRadius, float yRadius,
		const pattern& fill = B_SOLID_HIGH);
	status_t StrokeRoundRect(const DrawState& state, BRect rect, float xRadius, float yRadius,
		const pattern& fill = B_SOLID_HIGH);
	// The ellipse inscribed in the rectangle, touching its edge pixels.
	status_t FillEllipse(const DrawState& state, BRect rect,
		const pattern& fill = B_SOLID_HIGH);
	status_t StrokeEllipse(const DrawState& state, BRect rect,
		const pattern& fill = B_SOLID_HIGH);
	// The triangle's inside and edges, vertices rounded to pixels.
	status_t FillTriangle(const DrawState& state, BPoint first, BPoint second, BPoint third,
		const pattern& fill = B_SOLID_HIGH);
	status_t StrokeTriangle(const DrawState& state, BPoint first, BPoint second, BPoint third,
		const pattern& fill = B_SOLID_HIGH);
	// Inverts the colours of the rectangle's pixels, whatever the mode.
	status_t InvertRect(const DrawState& state, BRect rect);

	// The whole bitmap, unscaled, its top-left pixel at where.
	status_t DrawBitmap(const DrawState& state, const Surface& bitmap, BPoint where);
	// The bitmap's pixels source (in the bitmap's coordinates, clipped to
	// it) scaled onto destination, by the nearest source pixel. Where source
	// reaches past the bitmap, the matching part of destination stays
	// untouched.
	status_t DrawBitmap(const DrawState& state, const Surface& bitmap, BRect source,
		BRect destination);

	// Draws UTF-8 text (up to length bytes or its NUL; length < 0: up to the
	// NUL) in the state's font and high colour, starting at the pen, which
	// lies on the baseline: the glyphs' origin is the top-left corner of the
	// pixel at the pen (for a whole-pixel pen), so text begins in the pen's
	// column and sits on the row above the pen's row, descenders reaching
	// into it and below. Moves the pen to the end of the text and returns
	// the distance moved: BFont::StringWidth() of the same text. Without a
	// target, or for NULL text, nothing is drawn but the pen still moves
	// by the width (0 for NULL).
	float DrawString(DrawState& state, const char* string, int32 length = -1);

private:
	status_t Paint(const DrawState& state, Region& shape, const pattern& fill);
	status_t DrawBitmapPixels(const DrawState& state, const Surface& bitmap,
		const IntRect& from, const IntRect& to);
	status_t Clip(const DrawState& state, Region& area) const;
	IntRect Limit(const DrawState& state) const;
	int32 PenPixels(const DrawState& state) const;

	Surface fTarget;
	pixman_image_t* fImage;
	std::unique_ptr<CoverageMask> fCoverage;
};

}  // namespace BPrivate

#endif  // _RENDER_PAINTER_H

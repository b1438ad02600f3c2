// The drawing state of a view, as the painter reads it: colours, drawing
// mode, blending, pen, font, where the view lies in its surface and which
// surface pixels it may touch.
//
// A default state is BView's: high colour black, low colour white (both
// opaque), B_OP_COPY, B_PIXEL_ALPHA with B_ALPHA_OVERLAY, pen size 1 at
// (0, 0), be_plain_font, origin (0, 0), and no clipping beyond the surface.
//
// Threading: a DrawState belongs to one thread at a time (the window's).
#ifndef _RENDER_DRAW_STATE_H
#define _RENDER_DRAW_STATE_H

#include "geometry/Region.h"

#include <Font.h>
#include <GraphicsDefs.h>
#include <Point.h>

namespace BPrivate {

class _SYSTEM_EXPORT DrawState {
public:
	DrawState();

	rgb_color HighColor() const { return fHighColor; }
	void SetHighColor(rgb_color color) { fHighColor = color; }
	rgb_color LowColor() const { return fLowColor; }
	void SetLowColor(rgb_color color) { fLowColor = color; }

	drawing_mode DrawingMode() const { return fDrawingMode; }
	void SetDrawingMode(drawing_mode mode) { fDrawingMode = mode; }
	// How B_OP_ALPHA blends (BView::SetBlendingMode): the alpha that weighs
	// the source, and what happens to the alpha of a B_RGBA32 destination.
	source_alpha SourceAlpha() const { return fSourceAlpha; }
	alpha_function AlphaFunction() const { return fAlphaFunction; }
	void SetBlendingMode(source_alpha sourceAlpha, alpha_function alphaFunction)
	{
		fSourceAlpha = sourceAlpha;
		fAlphaFunction = alphaFunction;
	}

	// Pen size in pixels; strokes round it to a whole number, at least 1.
	float PenSize() const { return fPenSize; }
	void SetPenSize(float size) { fPenSize = size; }
	// Pen location in view coordinates; DrawString draws from it (on the
	// baseline) and moves it to the end of the text.
	BPoint PenLocation() const { return fPenLocation; }
	void SetPenLocation(BPoint location) { fPenLocation = location; }

	const BFont& Font() const { return fFont; }
	void SetFont(const BFont& font) { fFont = font; }

	// Where the view's (0, 0) lies in the surface, in surface pixels: view
	// coordinates plus the origin are surface coordinates.
	BPoint Origin() const { return fOrigin; }
	void SetOrigin(BPoint origin) { fOrigin = origin; }

	// The surface pixels that drawing may change (BView: its visible region,
	// narrowed to the update region while it draws). NULL while unset: then
	// only the surface's bounds limit drawing. An empty region stops all
	// drawing.
	const Region* Clipping() const { return fHasClipping ? &fClipping : NULL; }
	void SetClipping(const Region& region);
	void SetClipping(Region&& region);
	void ClearClipping();

private:
	rgb_color fHighColor;
	rgb_color fLowColor;
	drawing_mode fDrawingMode;
	source_alpha fSourceAlpha;
	alpha_function fAlphaFunction;
	float fPenSize;
	BPoint fPenLocation;
	BFont fFont;
	BPoint fOrigin;
	Region fClipping;
	bool fHasClipping;
};

}  // namespace BPrivate

#endif  // _RENDER_DRAW_STATE_H

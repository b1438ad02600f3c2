// DrawState: BView's default drawing state.

#include "DrawState.h"

#include <utility>

namespace BPrivate {

DrawState::DrawState() :
	fHighColor(make_color(0, 0, 0)),
	fLowColor(make_color(255, 255, 255)),
	fDrawingMode(B_OP_COPY),
	fSourceAlpha(B_PIXEL_ALPHA),
	fAlphaFunction(B_ALPHA_OVERLAY),
	fPenSize(1.0f),
	fPenLocation(0, 0),
	fOrigin(0, 0),
	fHasClipping(false)
{
}

void DrawState::SetClipping(const Region& region)
{
	fClipping = region;
	fHasClipping = true;
}

void DrawState::SetClipping(Region&& region)
{
	fClipping = std::move(region);
	fHasClipping = true;
}

void DrawState::ClearClipping()
{
	fClipping.MakeEmpty();
	fHasClipping = false;
}

}  // namespace BPrivate

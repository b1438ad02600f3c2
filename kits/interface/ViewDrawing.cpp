// BView: the drawing state and the drawing functions, which go through the
// window's painter into its buffer.

#include <View.h>

#include <Bitmap.h>
#include <Window.h>

#include "BitmapPrivate.h"
#include "ViewPrivate.h"
#include "WindowContent.h"
#include "render/Painter.h"

#include <utility>

using BPrivate::BitmapPrivate;
using BPrivate::Painter;
using BPrivate::Region;

// #pragma mark - state

void BView::SetViewColor(rgb_color color)
{
	// Kept in the view itself, not in the drawing state, and nothing is redrawn here.
	fViewColor = color;
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(make_color(red, green, blue, alpha));
}

void BView::SetHighColor(rgb_color color)
{
	fState->SetHighColor(color);
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(make_color(red, green, blue, alpha));
}

rgb_color BView::HighColor() const
{
	return fState->HighColor();
}

void BView::SetLowColor(rgb_color color)
{
	fState->SetLowColor(color);
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(make_color(red, green, blue, alpha));
}

rgb_color BView::LowColor() const
{
	return fState->LowColor();
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fState->SetDrawingMode(mode);
}

drawing_mode BView::DrawingMode() const
{
	return fState->DrawingMode();
}

void BView::SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc)
{
	fState->SetBlendingMode(srcAlpha, alphaFunc);
}

void BView::GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const
{
	// Either pointer may be NULL when the caller wants only one of the values.
	if (srcAlpha != NULL)
		*srcAlpha = fState->SourceAlpha();
	if (alphaFunc != NULL)
		*alphaFunc = fState->AlphaFunction();
}

void BView::SetPenSize(float size)
{
	fState->SetPenSize(size);
}

float BView::PenSize() const
{
	return fState->PenSize();
}

void BView::MovePenTo(BPoint where)
{
	fState->SetPenLocation(where);
}

void BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float dx, float dy)
{
	BPoint pen = fState->PenLocation();
	MovePenTo(pen.x + dx, pen.y + dy);
}

BPoint BView::PenLocation() const
{
	return fState->PenLocation();
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == NULL)
		return;
	// With both bits set the given font replaces the current one whole, along with whatever else
	// it carries.
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0 && (mask & B_FONT_SIZE) != 0) {
		fState->SetFont(*font);
		return;
	}
	BFont changed(fState->Font());
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		// The whole font is taken over and the old size put back: with a current size of 12 and a
		// given font of size 20, the family changes and the size stays 12.
		float size = changed.Size();
		changed = *font;
		changed.SetSize(size);
	} else if ((mask & B_FONT_SIZE) != 0) {
		changed.SetSize(font->Size());
	}
	// A mask with neither bit ends here too and sets the current font again unchanged.
	fState->SetFont(changed);
}

void BView::GetFont(BFont* font) const
{
	if (font != NULL)
		*font = fState->Font();
}

void BView::SetFontSize(float size)
{
	BFont font(fState->Font());
	font.SetSize(size);
	fState->SetFont(font);
}

float BView::StringWidth(const char* string) const
{
	// Measured from the state's font alone, so it also works for a view that is in no window.
	return fState->Font().StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
	return fState->Font().StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
	if (height != NULL)
		fState->Font().GetHeight(height);
}

// #pragma mark - drawing

// Sets the state's origin and clipping for one drawing operation: inside
// the window's update pass the part being redrawn, otherwise all the view
// may draw (which then counts as damage). False when nothing can be drawn.
// The window's painter then draws into a buffer that the server does not
// read.
bool BView::_PrepareDrawing() const
{
	if (fWindow == NULL || !fWindow->fContent->CanDraw())
		return false;
	fWindow->_PrepareToDraw();
	Private view(this);
	// Worked out afresh for each operation, because moving or scrolling this view or any ancestor
	// changes it.
	fState->SetOrigin(view.OffsetInWindow());
	// The window's ready-made clip is used only for the view that the update pass is drawing at
	// the moment. Any other view that draws during the pass takes the branch below.
	if (fWindow->fUpdateRegion != NULL && fWindow->fDrawingView == this
		&& fWindow->fDrawingClip != NULL) {
		fState->SetClipping(*fWindow->fDrawingClip);
	} else {
		Region clip = view.VisibleRegion();
		// During an update pass a view may not draw outside the region being updated, even when
		// more of it is visible.
		if (fWindow->fUpdateRegion != NULL)
			clip.IntersectWith(*fWindow->fUpdateRegion);
		fState->SetClipping(std::move(clip));
	}
	// A hidden view has an empty visible region, so outside its own turn in an update pass it ends
	// here with false.
	return !fState->Clipping()->IsEmpty();
}

void BView::_DoneDrawing() const
{
	// Call this only after _PrepareDrawing returned true, since it relies on the window and on the
	// clipping set there. The damage is the whole clipping, not the shape drawn: a small rectangle
	// filled in a large view marks all that the view could have drawn on.
	if (fWindow->fUpdateRegion == NULL)
		fWindow->_AddDamage(*fState->Clipping());
}

// The return leaves the function that uses the macro, so it fits only void functions, and whatever
// must happen even when nothing can be drawn has to come before it. The loop makes the expansion a
// single statement.
#define DRAW(call) \
	do { \
		if (!_PrepareDrawing()) \
			return; \
		fWindow->fContent->Painter().call; \
		_DoneDrawing(); \
	} while (false)

void BView::FillRect(BRect rect, pattern fill)
{
	DRAW(FillRect(*fState, rect, fill));
}

void BView::StrokeRect(BRect rect, pattern fill)
{
	DRAW(StrokeRect(*fState, rect, fill));
}

void BView::StrokeLine(BPoint start, BPoint end, pattern fill)
{
	// Set before DRAW, which may return early, so the pen reaches the end even when no line can be
	// drawn.
	fState->SetPenLocation(end);
	DRAW(StrokeLine(*fState, start, end, fill));
}

void BView::StrokeLine(BPoint end, pattern fill)
{
	// The pen is read here, before the other overload moves it, so repeated calls join up: from
	// (0, 0), lines to (10, 0) and then (10, 10) draw two connected sides.
	StrokeLine(fState->PenLocation(), end, fill);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern fill)
{
	DRAW(FillRoundRect(*fState, rect, xRadius, yRadius, fill));
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern fill)
{
	DRAW(StrokeRoundRect(*fState, rect, xRadius, yRadius, fill));
}

void BView::FillEllipse(BRect rect, pattern fill)
{
	DRAW(FillEllipse(*fState, rect, fill));
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern fill)
{
	// The radii reach out from the centre both ways: centre (50, 40) with radii 10 and 5 gives the
	// rectangle (40, 35, 60, 45).
	FillEllipse(
		BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius),
		fill);
}

void BView::StrokeEllipse(BRect rect, pattern fill)
{
	DRAW(StrokeEllipse(*fState, rect, fill));
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern fill)
{
	StrokeEllipse(
		BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius),
		fill);
}

void BView::FillTriangle(BPoint first, BPoint second, BPoint third, pattern fill)
{
	DRAW(FillTriangle(*fState, first, second, third, fill));
}

void BView::StrokeTriangle(BPoint first, BPoint second, BPoint third, pattern fill)
{
	DRAW(StrokeTriangle(*fState, first, second, third, fill));
}

void BView::InvertRect(BRect rect)
{
	DRAW(InvertRect(*fState, rect));
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	// The pen only supplies the position and is not advanced here.
	DrawBitmap(bitmap, fState->PenLocation());
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	// Has to precede DRAW, whose argument takes the bitmap's surface.
	if (bitmap == NULL || !bitmap->IsValid())
		return;
	DRAW(DrawBitmap(*fState, BitmapPrivate::SurfaceOf(bitmap), where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (bitmap == NULL || !bitmap->IsValid())
		return;
	DRAW(DrawBitmap(*fState, BitmapPrivate::SurfaceOf(bitmap), source, destination));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	// Checked here as well as in the overload called, because Bounds() is read from the bitmap
	// first.
	if (bitmap == NULL || !bitmap->IsValid())
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawString(const char* string)
{
	// A negative length stands for the whole string.
	DrawString(string, -1);
}

void BView::DrawString(const char* string, BPoint where)
{
	// The pen is the only way the position reaches the drawing overload. It moves even when the
	// string is NULL, which is tested later.
	MovePenTo(where);
	DrawString(string, -1);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
	MovePenTo(where);
	DrawString(string, length);
}

void BView::DrawString(const char* string, int32 length)
{
	if (string == NULL)
		return;
	// DRAW is not used because its early return would skip the pen's advance. If a string 42 wide
	// cannot be drawn from x = 10, the pen still ends at 52, and text that follows lands in the
	// right place.
	if (!_PrepareDrawing()) {
		// Nothing to draw into, but the pen moves as if it had drawn.
		float width = length < 0 ? StringWidth(string) : StringWidth(string, length);
		MovePenBy(width, 0);
		return;
	}
	fWindow->fContent->Painter().DrawString(*fState, string, length);
	_DoneDrawing();
}

#undef DRAW

void BView::Flush() const
{
	// Without a window there is nothing to flush, and the call does nothing.
	if (fWindow != NULL)
		fWindow->Flush();
}

void BView::Sync() const
{
	if (fWindow != NULL)
		fWindow->Sync();
}

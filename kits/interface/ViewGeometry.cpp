// BView: frames and bounds, moving, resizing (with the children's resizing
// modes) and scrolling, coordinate conversions, and where a view lies in its
// window's pixels.

#include <View.h>

#include <Window.h>

#include "ViewPrivate.h"

using BPrivate::IntRect;
using BPrivate::Region;

namespace {

// How far an edge moves when its parent grows by delta, by the edge's rule
// (one nibble of the resizing mode): 1 and 2 hold to the parent's top or
// left, 3 and 4 to its bottom or right, 5 to its centre.
float EdgeShift(uint32 rule, float delta)
{
	// For a parent growing by 10, rules 3 and 4 give 10, rule 5 gives 5, and any other value,
	// known or not, leaves the edge in place.
	switch (rule) {
		case 3:
		case 4:
			return delta;
		case 5:
			return delta / 2;
		default:
			return 0;
	}
}

}  // namespace

// #pragma mark - geometry

BRect BView::Bounds() const
{
	// The size comes from the frame and the corner from scrolling: a frame of (10, 10, 109, 59)
	// scrolled to (0, 20) has bounds (0, 20, 99, 69).
	return BRect(fScrollOrigin.x, fScrollOrigin.y, fScrollOrigin.x + fFrame.Width(),
		fScrollOrigin.y + fFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

void BView::MoveTo(float x, float y)
{
	if (x == fFrame.left && y == fFrame.top)
		return;
	// Children need no change, as their frames are relative to this view.
	_MoveResize(fFrame.OffsetToCopy(x, y));
	if (fWindow != NULL && (fFlags & B_FRAME_EVENTS) != 0)
		FrameMoved(fFrame.LeftTop());
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void BView::ResizeTo(float width, float height)
{
	ResizeBy(width - fFrame.Width(), height - fFrame.Height());
}

void BView::ResizeBy(float dWidth, float dHeight)
{
	if (dWidth == 0 && dHeight == 0)
		return;
	BRect frame = fFrame;
	frame.right += dWidth;
	frame.bottom += dHeight;
	// This view takes its new frame before the children follow, because their invalidation is
	// clipped to it. The hook comes last, when the whole subtree has its new layout.
	_MoveResize(frame);
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_ParentResizedBy(dWidth, dHeight);
	if (fWindow != NULL && (fFlags & B_FRAME_EVENTS) != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::_ParentResizedBy(float dx, float dy)
{
	BRect frame = fFrame;
	// Each edge has its own nibble, from the lowest: right, bottom, left, top. For dx = 10, left
	// rule 2 with right rule 4 widens the view by 10, while rule 4 on both edges moves it by 10 at
	// the same width.
	frame.left += EdgeShift((fResizingMode >> 8) & 0xf, dx);
	frame.right += EdgeShift(fResizingMode & 0xf, dx);
	frame.top += EdgeShift((fResizingMode >> 12) & 0xf, dy);
	frame.bottom += EdgeShift((fResizingMode >> 4) & 0xf, dy);
	if (frame == fFrame)
		return;

	// The differences must be taken now, since _MoveResize overwrites the old frame.
	bool moved = frame.LeftTop() != fFrame.LeftTop();
	float dWidth = frame.Width() - fFrame.Width();
	float dHeight = frame.Height() - fFrame.Height();
	_MoveResize(frame);
	// Children are passed this view's own change in size, not the parent's, so a view that only
	// moved leaves them alone.
	if (dWidth != 0 || dHeight != 0) {
		for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
			child->_ParentResizedBy(dWidth, dHeight);
	}
	if (fWindow == NULL || (fFlags & B_FRAME_EVENTS) == 0)
		return;
	if (moved)
		FrameMoved(fFrame.LeftTop());
	if (dWidth != 0 || dHeight != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::_MoveResize(BRect newFrame)
{
	// The old place is invalidated to repaint what the view uncovers, the new one to show it
	// there.
	_InvalidateFrameInParent(fFrame);
	fFrame = newFrame;
	_InvalidateFrameInParent(fFrame);
}

void BView::_InvalidateFrameInParent(BRect frame)
{
	// A view that is hidden, itself or through an ancestor, covers no pixels, so changing its
	// frame needs no redraw.
	if (fWindow == NULL || fHideCount > 0
		|| (fParent != NULL && Private(fParent).IsHiddenInTree()))
		return;
	// The frame is in the parent's coordinates, so the parent's offset applies. A view without a
	// parent is already in the window's.
	BPoint offset = fParent != NULL ? Private(fParent).OffsetInWindow() : BPoint(0, 0);
	IntRect rect = IntRect::Covering(frame, offset);
	if (fParent != NULL)
		rect = rect.Intersect(Private(fParent).ClipRect());
	fWindow->_InvalidateRegion(Region(rect));
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScrollOrigin)
		return;
	// No child's frame changes, but each one shifts in the window, because the offsets of views
	// below subtract this origin.
	fScrollOrigin = where;
	Invalidate();
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(BPoint(fScrollOrigin.x + dx, fScrollOrigin.y + dy));
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

// #pragma mark - conversions

void BView::ConvertToParent(BPoint* point) const
{
	// A point at x = 15 in a view whose frame starts at 30 and which is scrolled by 10 lies at 15
	// + 30 - 10 = 35 in the parent.
	point->x += fFrame.left - fScrollOrigin.x;
	point->y += fFrame.top - fScrollOrigin.y;
}

BPoint BView::ConvertToParent(BPoint point) const
{
	ConvertToParent(&point);
	return point;
}

void BView::ConvertFromParent(BPoint* point) const
{
	point->x -= fFrame.left - fScrollOrigin.x;
	point->y -= fFrame.top - fScrollOrigin.y;
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	ConvertFromParent(&point);
	return point;
}

void BView::ConvertToParent(BRect* rect) const
{
	rect->OffsetBy(fFrame.left - fScrollOrigin.x, fFrame.top - fScrollOrigin.y);
}

BRect BView::ConvertToParent(BRect rect) const
{
	ConvertToParent(&rect);
	return rect;
}

void BView::ConvertFromParent(BRect* rect) const
{
	rect->OffsetBy(fScrollOrigin.x - fFrame.left, fScrollOrigin.y - fFrame.top);
}

BRect BView::ConvertFromParent(BRect rect) const
{
	ConvertFromParent(&rect);
	return rect;
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point += Private(this).OffsetInWindow();
	// A view in no window stops at the coordinates of its topmost ancestor's parent space.
	if (fWindow != NULL)
		fWindow->ConvertToScreen(point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

void BView::ConvertFromScreen(BPoint* point) const
{
	// Undoes ConvertToScreen in reverse: from the screen to the window, then from the window to
	// the view.
	if (fWindow != NULL)
		fWindow->ConvertFromScreen(point);
	*point -= Private(this).OffsetInWindow();
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void BView::ConvertToScreen(BRect* rect) const
{
	// The conversion is a pure shift, so where the view's (0, 0) lands gives the offset for the
	// whole rectangle.
	BPoint offset = ConvertToScreen(BPoint(0, 0));
	rect->OffsetBy(offset);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void BView::ConvertFromScreen(BRect* rect) const
{
	BPoint offset = ConvertToScreen(BPoint(0, 0));
	rect->OffsetBy(-offset.x, -offset.y);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

// #pragma mark - BView::Private

BPoint BView::Private::OffsetInWindow() const
{
	BPoint offset(0, 0);
	// Starts with the view itself, so its own scrolling counts. A view at x = 5 scrolled by 20, in
	// an unscrolled parent at 100, gives 5 - 20 = -15 and then 85.
	for (const BView* view = fView; view != NULL; view = view->fParent)
		view->ConvertToParent(&offset);
	return offset;
}

BRect BView::Private::FrameInWindow() const
{
	BRect frame = fView->fFrame;
	// The parent's offset is used, not the view's own, because scrolling a view moves its contents
	// and not its frame.
	if (fView->fParent != NULL)
		frame.OffsetBy(Private(fView->fParent).OffsetInWindow());
	return frame;
}

IntRect BView::Private::ClipRect() const
{
	IntRect rect = IntRect::Covering(FrameInWindow());
	// Each ancestor is intersected, since a child may reach beyond its parent and only the part
	// inside all of them can show.
	for (const BView* view = fView->fParent; view != NULL; view = view->fParent)
		rect = rect.Intersect(IntRect::Covering(Private(view).FrameInWindow()));
	if (fView->fWindow != NULL) {
		BRect bounds = fView->fWindow->Bounds();
		rect = rect.Intersect(IntRect::Covering(bounds));
	}
	return rect;
}

Region BView::Private::VisibleRegion(bool withChildren) const
{
	if (fView->fWindow == NULL || IsHiddenInTree())
		return Region();
	Region region(ClipRect());
	if (withChildren)
		return region;
	// The children's frames are in this view's coordinates, so here its own offset, scrolling
	// included, is the right one.
	BPoint offset = OffsetInWindow();
	for (BView* child = fView->fFirstChild; child != NULL; child = child->fNextSibling) {
		// Hidden and transparent children are not cut out, so this view also draws the area
		// beneath them.
		if (child->fHideCount > 0 || child->fViewColor == B_TRANSPARENT_COLOR)
			continue;
		region.Exclude(IntRect::Covering(child->fFrame, offset));
	}
	return region;
}

bool BView::Private::IsHiddenInTree() const
{
	// The view's own count is tested first, then every ancestor's; one hidden ancestor hides all
	// below it.
	for (const BView* view = fView; view != NULL; view = view->fParent) {
		if (view->fHideCount > 0)
			return true;
	}
	return false;
}

// BView: the tree, attaching to a window, geometry, hiding and invalidation.

#include <View.h>

#include <Window.h>

#include "ViewPrivate.h"

#include <string.h>

using BPrivate::DrawState;
using BPrivate::PixelRect;
using BPrivate::Region;

namespace {

// How far an edge moves when its parent grows by delta, by the edge's rule
// (one nibble of the resizing mode): 1 and 2 hold to the parent's top or
// left, 3 and 4 to its bottom or right, 5 to its centre.
float EdgeShift(uint32 rule, float delta)
{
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

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name)
{
	_Init(frame, resizingMode, flags);
}

void BView::_Init(BRect frame, uint32 resizingMode, uint32 flags)
{
	fFrame = frame;
	fScrollOrigin = BPoint(0, 0);
	fResizingMode = resizingMode;
	fFlags = flags;
	fHideCount = 0;
	fParent = NULL;
	fFirstChild = NULL;
	fLastChild = NULL;
	fNextSibling = NULL;
	fPreviousSibling = NULL;
	fWindow = NULL;
	fViewColor = make_color(255, 255, 255);
	fState = new DrawState();
	fShelf = NULL;
}

BView::~BView()
{
	if (fParent != NULL) {
		RemoveSelf();
	} else if (fWindow != NULL) {
		_Detach();
		_CallAllDetached();
		_ForgetWindow();
	}

	BView* child = fFirstChild;
	while (child != NULL) {
		BView* next = child->fNextSibling;
		child->fParent = NULL;
		child->fNextSibling = NULL;
		child->fPreviousSibling = NULL;
		delete child;
		child = next;
	}
	delete fState;
}

// #pragma mark - the tree

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child == this || child->fParent != NULL
		|| (child->fWindow != NULL && child->fWindow->fTopView == child)
		|| (before != NULL && before->fParent != this))
		return;
	for (BView* ancestor = fParent; ancestor != NULL; ancestor = ancestor->fParent) {
		if (ancestor == child)
			return;
	}

	child->fParent = this;
	if (before == NULL) {
		child->fPreviousSibling = fLastChild;
		child->fNextSibling = NULL;
		if (fLastChild != NULL)
			fLastChild->fNextSibling = child;
		else
			fFirstChild = child;
		fLastChild = child;
	} else {
		child->fNextSibling = before;
		child->fPreviousSibling = before->fPreviousSibling;
		if (before->fPreviousSibling != NULL)
			before->fPreviousSibling->fNextSibling = child;
		else
			fFirstChild = child;
		before->fPreviousSibling = child;
	}

	if (fWindow != NULL) {
		child->_Attach(fWindow);
		child->_CallAllAttached();
		child->_InvalidateFrameInParent(child->fFrame);
	}
}

bool BView::RemoveChild(BView* child)
{
	if (child == NULL || child->fParent != this)
		return false;

	if (fWindow != NULL) {
		child->_InvalidateFrameInParent(child->fFrame);
		child->_Detach();
		child->_CallAllDetached();
		fWindow->_ViewRemoved(child);
		child->_ForgetWindow();
	}

	if (child->fPreviousSibling != NULL)
		child->fPreviousSibling->fNextSibling = child->fNextSibling;
	else
		fFirstChild = child->fNextSibling;
	if (child->fNextSibling != NULL)
		child->fNextSibling->fPreviousSibling = child->fPreviousSibling;
	else
		fLastChild = child->fPreviousSibling;
	child->fParent = NULL;
	child->fNextSibling = NULL;
	child->fPreviousSibling = NULL;
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent == NULL)
		return false;
	return fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
	int32 count = 0;
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		count++;
	return count;
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0)
		return NULL;
	BView* child = fFirstChild;
	while (child != NULL && index-- > 0)
		child = child->fNextSibling;
	return child;
}

BView* BView::Parent() const
{
	// The top view is the window's; to everyone else it has no parent.
	return fParent;
}

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling) {
		if (child->Name() != NULL && strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

// #pragma mark - attaching

void BView::_Attach(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	if (fParent != NULL)
		SetNextHandler(fParent);
	else
		SetNextHandler(window);
	AttachedToWindow();
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_Attach(window);
}

void BView::_CallAllAttached()
{
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_CallAllAttached();
	AllAttached();
}

void BView::_Detach()
{
	DetachedFromWindow();
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_Detach();
}

void BView::_CallAllDetached()
{
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_CallAllDetached();
	AllDetached();
}

void BView::_ForgetWindow()
{
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_ForgetWindow();
	if (fWindow != NULL)
		fWindow->RemoveHandler(this);
	SetNextHandler(NULL);
	fWindow = NULL;
}

void BView::AttachedToWindow()
{
}

void BView::AllAttached()
{
}

void BView::DetachedFromWindow()
{
}

void BView::AllDetached()
{
}

// #pragma mark - geometry

BRect BView::Bounds() const
{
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
	_MoveResize(frame);
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling)
		child->_ParentResizedBy(dWidth, dHeight);
	if (fWindow != NULL && (fFlags & B_FRAME_EVENTS) != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::_ParentResizedBy(float dx, float dy)
{
	BRect frame = fFrame;
	frame.left += EdgeShift((fResizingMode >> 8) & 0xf, dx);
	frame.right += EdgeShift(fResizingMode & 0xf, dx);
	frame.top += EdgeShift((fResizingMode >> 12) & 0xf, dy);
	frame.bottom += EdgeShift((fResizingMode >> 4) & 0xf, dy);
	if (frame == fFrame)
		return;

	bool moved = frame.LeftTop() != fFrame.LeftTop();
	float dWidth = frame.Width() - fFrame.Width();
	float dHeight = frame.Height() - fFrame.Height();
	_MoveResize(frame);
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
	_InvalidateFrameInParent(fFrame);
	fFrame = newFrame;
	_InvalidateFrameInParent(fFrame);
}

void BView::_InvalidateFrameInParent(BRect frame)
{
	if (fWindow == NULL || fHideCount > 0
		|| (fParent != NULL && Private(fParent).IsHiddenInTree()))
		return;
	BPoint offset = fParent != NULL ? Private(fParent).OffsetInWindow() : BPoint(0, 0);
	PixelRect rect = PixelRect::Covering(frame, offset);
	if (fParent != NULL)
		rect = rect & Private(fParent).ClipRect();
	fWindow->_InvalidateRegion(Region(rect));
}

void BView::ScrollTo(BPoint where)
{
	if (where == fScrollOrigin)
		return;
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

// #pragma mark - hiding and invalidation

void BView::Hide()
{
	if (fHideCount == 0 && fWindow != NULL)
		_InvalidateFrameInParent(fFrame);
	fHideCount++;
}

void BView::Show()
{
	if (fHideCount == 0)
		return;
	fHideCount--;
	if (fHideCount == 0 && fWindow != NULL)
		_InvalidateFrameInParent(fFrame);
}

bool BView::IsHidden() const
{
	return IsHidden(NULL);
}

bool BView::IsHidden(const BView* lookingFrom) const
{
	for (const BView* view = this; view != NULL; view = view->fParent) {
		if (view->fHideCount > 0)
			return true;
		if (view == lookingFrom)
			return false;
	}
	return lookingFrom == NULL && fWindow != NULL && fWindow->IsHidden();
}

void BView::Invalidate(BRect rect)
{
	if (fWindow == NULL || !rect.IsValid() || Private(this).IsHiddenInTree())
		return;
	PixelRect pixels = PixelRect::Covering(rect, Private(this).OffsetInWindow())
		& Private(this).ClipRect();
	fWindow->_InvalidateRegion(Region(pixels));
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

// #pragma mark - BView::Private

BPoint BView::Private::OffsetInWindow() const
{
	BPoint offset(0, 0);
	for (const BView* view = fView; view != NULL; view = view->fParent)
		view->ConvertToParent(&offset);
	return offset;
}

BRect BView::Private::FrameInWindow() const
{
	BRect frame = fView->fFrame;
	if (fView->fParent != NULL)
		frame.OffsetBy(Private(fView->fParent).OffsetInWindow());
	return frame;
}

PixelRect BView::Private::ClipRect() const
{
	PixelRect rect = PixelRect::Covering(FrameInWindow());
	for (const BView* view = fView->fParent; view != NULL; view = view->fParent)
		rect = rect & PixelRect::Covering(Private(view).FrameInWindow());
	if (fView->fWindow != NULL) {
		BRect bounds = fView->fWindow->Bounds();
		rect = rect & PixelRect::Covering(bounds);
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
	BPoint offset = OffsetInWindow();
	for (BView* child = fView->fFirstChild; child != NULL; child = child->fNextSibling) {
		if (child->fHideCount > 0 || child->fViewColor == B_TRANSPARENT_COLOR)
			continue;
		region.Exclude(PixelRect::Covering(child->fFrame, offset));
	}
	return region;
}

bool BView::Private::IsHiddenInTree() const
{
	for (const BView* view = fView; view != NULL; view = view->fParent) {
		if (view->fHideCount > 0)
			return true;
	}
	return false;
}

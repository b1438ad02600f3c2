// BView: the tree, attaching to a window, hiding and invalidation.

#include <View.h>

#include <Window.h>

#include "ViewPrivate.h"

#include <string.h>

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Region;

// Keeps the view tree as doubly linked sibling lists, and carries views into and out of a window.
// AddChild() links a child first and then, if this view is in a window, attaches the whole subtree
// in two passes: _Attach() goes parent first, _CallAllAttached() children first. RemoveChild()
// runs the matching detach passes while the links and window pointers still stand, and only then
// clears them. Hiding is a nesting count on each view, and Invalidate() passes on to the window
// only areas of views that are not hidden.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags) : BHandler(name)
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
	// Owned by the view; the destructor deletes it.
	fState = new DrawState();
	fShelf = NULL;
}

BView::~BView()
{
	// A view with a parent leaves through RemoveChild(), which also does the window's bookkeeping.
	// One with a window but no parent has no sibling list to leave, so it only runs the detach
	// passes.
	if (fParent != NULL) {
		RemoveSelf();
	} else if (fWindow != NULL) {
		_Detach();
		_CallAllDetached();
		_ForgetWindow();
	}

	BView* child = fFirstChild;
	while (child != NULL) {
		// The next sibling is read before the delete, and the links are cleared so that the
		// child's destructor doesn't call RemoveSelf() on a parent that is being destroyed.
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
	// A refusal is silent, and the caller still owns the child. The top view has no parent, so it
	// needs its own test.
	if (child == NULL || child == this || child->fParent != NULL
		|| (child->fWindow != NULL && child->fWindow->fTopView == child)
		|| (before != NULL && before->fParent != this))
		return;
	// Adding an ancestor would close a loop: with A holding B, B->AddChild(A) stops here.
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
		// Done first, while the child still has its parent and window.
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
	// Index 2 takes two steps from the first child; an index past the end runs out of siblings and
	// gives NULL.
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
	// Window, handler and next handler are set before the hook, so AttachedToWindow() can already
	// use them. Unhandled messages climb from parent to parent and then to the window.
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
	// RemoveHandler() needs the pointer, so it is cleared last.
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

// #pragma mark - hiding and invalidation

void BView::Hide()
{
	// Only the step from 0 to 1 changes what shows; after two Hide() calls, the first Show()
	// invalidates nothing and the second does.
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
		// Tested before the lookingFrom check, so a hidden lookingFrom counts too. The window's
		// own state is consulted only when lookingFrom is NULL.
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
	IntRect pixels = IntRect::Covering(rect, Private(this).OffsetInWindow())
						 .Intersect(Private(this).ClipRect());
	fWindow->_InvalidateRegion(Region(pixels));
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

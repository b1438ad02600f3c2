// BView: the hooks a view gets from its window, the focus and the mouse.

#include <View.h>

#include <Window.h>

#include "ViewPrivate.h"

void BView::Draw(BRect updateRect)
{
}

void BView::DrawAfterChildren(BRect updateRect)
{
}

void BView::MouseDown(BPoint where)
{
}

void BView::MouseUp(BPoint where)
{
}

void BView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
}

void BView::KeyDown(const char* bytes, int32 numBytes)
{
}

void BView::KeyUp(const char* bytes, int32 numBytes)
{
}

void BView::FrameMoved(BPoint newPosition)
{
}

void BView::FrameResized(float newWidth, float newHeight)
{
}

void BView::WindowActivated(bool active)
{
}

void BView::MakeFocus(bool focus)
{
	if (fWindow == NULL)
		return;
	if (focus) {
		BView* previous = fWindow->fFocus;
		if (previous == this)
			return;
		// Set first, so that the previous view's MakeFocus(false) finds
		// the focus already gone.
		fWindow->fFocus = this;
		// Messages posted to the window without a handler go to its focus.
		fWindow->SetPreferredHandler(this);
		if (previous != NULL)
			previous->MakeFocus(false);
	} else if (fWindow->fFocus == this) {
		fWindow->fFocus = NULL;
		fWindow->SetPreferredHandler(NULL);
	}
}

bool BView::IsFocus() const
{
	return fWindow != NULL && fWindow->fFocus == this;
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	BPoint where(0, 0);
	uint32 held = 0;
	if (fWindow != NULL) {
		where = fWindow->fLastMouseWhere - Private(this).OffsetInWindow();
		held = fWindow->fLastButtons;
	}
	if (location != NULL)
		*location = where;
	if (buttons != NULL)
		*buttons = held;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	if (mask != B_POINTER_EVENTS)
		return B_BAD_VALUE;
	if (fWindow == NULL)
		return B_NO_INIT;
	if (fWindow->fLastButtons == 0)
		return B_ERROR;
	fWindow->fMouseView = this;
	return B_OK;
}

// InputRouter: the drag and drop mode.
#include "InputRouter.h"

#include "Desktop.h"
#include "DragSession.h"
#include "WindowEvent.h"

#include <AppDefs.h>
#include <ServerProtocol.h>

status_t InputRouter::StartDrag(ServerWindow* window, SharedData* message, DragImage* image)
{
	std::unique_ptr<SharedData> ownedMessage(message);
	std::unique_ptr<DragImage> ownedImage(image);
	if (fDrag != NULL)
		return B_BUSY;
	if (window == NULL)
		return B_NOT_ALLOWED;
	bool held = fMode == POINTER_CONTENT && fTarget == window->ID() && fButtons != 0;
	bool released = fMode == POINTER_FREE && fButtons == 0 && fReleasedWindow == window->ID();
	if (!held && !released)
		return B_NOT_ALLOWED;

	fDrag.reset(new DragSession(fNextDragSession++, window->Client(), ownedMessage.release(),
		ownedImage.release()));
	if (fNextDragSession <= 0)
		fNextDragSession = 1;
	if (released) {
		// Its press is over already: it goes where the buttons went up.
		fReleasedWindow = -1;
		_DropAt(fReleaseX, fReleaseY, Desktop::Now());
		fDrag.reset();
		return B_OK;
	}
	fMode = POINTER_DRAG;
	// The outer desktop's own drag and drop may carry it (across its
	// windows and its desktop); it then draws the image and ends it.
	fDragCarried = fDesktop.CarryDrag(*fDrag);
	fDrag->Image().MoveTo(fX, fY);
	_DamageDragImage();
	// The view under the pointer hears of the drag at once, not only at the
	// next move.
	_DragMoved(Desktop::Now());
	return B_OK;
}

const DragImage* InputRouter::ShownDragImage() const
{
	return fDrag != NULL ? &fDrag->Image() : NULL;
}

int32 InputRouter::DragSessionID() const
{
	return fDrag != NULL ? fDrag->ID() : 0;
}

void InputRouter::_DamageDragImage()
{
	Region shape;
	fDrag->Image().GetShape(&shape);
	fDesktop.GetCompositor().Invalidate(shape);
}

void InputRouter::_AddDragSession(WindowEvent* event, const ServerWindow* window)
{
	event->dragSession = fDrag->ID();
	if (fDrag->FirstTimeFor(window->Client()))
		event->dataFD = fDrag->Message().FD();
}

void InputRouter::_DragMoved(bigtime_t when)
{
	_DamageDragImage();
	fDrag->Image().MoveTo(fX, fY);
	_DamageDragImage();
	_UpdatePointerWindow(when);
	ServerWindow* under = fDesktop.FindWindow(fPointerWindow);
	if (under != NULL)
		_SendMouse(B_MOUSE_MOVED, under, when, 0);
}

// The window that started the drag is done with its press.
void InputRouter::_ReleaseSource(bigtime_t when)
{
	ServerWindow* source = fDesktop.FindWindow(fTarget);
	if (source != NULL) {
		int32 buttons = fButtons;
		fButtons = 0;
		_SendMouse(B_MOUSE_UP, source, when, 0);
		fButtons = buttons;
	}
	fTarget = -1;
}

void InputRouter::_DragReleased(bigtime_t when)
{
	_ReleaseSource(when);
	_DropAt(fX, fY, when);
	_EndDrag();
	fMode = POINTER_FREE;
	_UpdatePointerWindow(when);
}

// The message goes to the window whose content lies under (x, y), if any.
void InputRouter::_DropAt(float x, float y, bigtime_t when)
{
	ServerWindow* under = _ContentWindowAt(x, y);
	if (under == NULL)
		return;
	WindowEvent drop;
	drop.window = under->ID();
	drop.what = DS_MESSAGE_DROPPED;
	drop.when = when;
	drop.where = BPoint(x - under->Content().left, y - under->Content().top);
	drop.dropPoint = BPoint(x, y);
	drop.dropOffset = fDrag->Image().Offset();
	drop.dragSession = fDrag->ID();
	drop.dataFD = fDrag->Message().FD();
	fDesktop.Send(drop);
}

void InputRouter::_EndDrag()
{
	fDragCarried = false;
	if (fDrag == NULL)
		return;
	_DamageDragImage();
	fDrag.reset();
}

// The outer desktop ended a drag it carried: dropped on a window of ours (at
// the point of the event, on the window its surface shows), or elsewhere.
// The buttons are up either way.
void InputRouter::_CarriedDragEnded(const InputEvent& event)
{
	if (fDrag == NULL || !fDragCarried || fMode != POINTER_DRAG)
		return;
	_ReleaseSource(event.when);
	fButtons = 0;
	if (event.type == INPUT_DRAG_DROP)
		_DropAt(fX, fY, event.when);
	_EndDrag();
	fMode = POINTER_FREE;
	_UpdatePointerWindow(event.when);
}

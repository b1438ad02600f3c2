// BWindow: dispatching the server's events. Mouse events go to the deepest
// shown view under the pointer (or to the view that holds the mouse while a
// button is down, except the moves of a drag), keys to the focus view; the
// rest reach the window's hooks. A drop is posted to the view under the
// pointer, so that it passes through the filters as any message does.

#include <Window.h>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "LooperPrivate.h"
#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "ServerProtocol.h"
#include "ViewPrivate.h"
#include "WindowContent.h"
#include "WindowServerProxy.h"

#include <errno.h>
#include <stdio.h>

#include <string.h>

namespace {

// Climbs from view to the root, so a view counts as inside itself. A NULL view gives false, which
// lets callers pass unset pointers such as fFocus.
bool IsInside(BView* ancestor, BView* view)
{
	for (; view != NULL; view = view->Parent()) {
		if (view == ancestor)
			return true;
	}
	return false;
}

// Parents hear of the change before their children.
void TellActivated(BView* view, bool active)
{
	view->WindowActivated(active);
	for (BView* child = view->ChildAt(0); child != NULL; child = child->NextSibling())
		TellActivated(child, active);
}

}  // namespace

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Events addressed to the window go to _HandleEvent(), which picks a view and comes back here
	// through _DeliverToView() with that view as the handler.
	if (handler == this) {
		if (_HandleEvent(message))
			return;
		BLooper::DispatchMessage(message, handler);
		return;
	}

	BView* view = dynamic_cast<BView*>(handler);
	// A handler that is no view, or a view that belongs to another window, gets plain looper
	// treatment.
	if (view == NULL || view->Window() != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	// An input message for a view: "where" is in the view's coordinates.
	BPoint where;
	message->FindPoint("where", &where);
	switch (message->what) {
		case B_MOUSE_DOWN:
			view->MouseDown(where);
			break;
		case B_MOUSE_UP:
			view->MouseUp(where);
			break;
		case B_MOUSE_MOVED:
		{
			int32 transit = B_INSIDE_VIEW;
			message->FindInt32("be:transit", &transit);
			const void* data = NULL;
			ssize_t size = 0;
			BMessage dragged;
			// The dragged message lives on this stack frame, so the pointer given to MouseMoved()
			// is good only during the call. Data that is missing or does not unflatten makes it an
			// ordinary move with NULL.
			bool dragging = message->FindData(DS_DRAG_DATA, B_RAW_TYPE, &data, &size) == B_OK
				&& dragged.Unflatten((const char*)data, size) == B_OK;
			view->MouseMoved(where, (uint32)transit, dragging ? &dragged : NULL);
			break;
		}
		case B_KEY_DOWN:
		case B_KEY_UP:
		{
			const char* bytes = NULL;
			// A key message without "bytes" arrives as an empty string of length 0, so the hooks
			// are not handed NULL.
			if (message->FindString("bytes", &bytes) != B_OK)
				bytes = "";
			if (message->what == B_KEY_DOWN)
				view->KeyDown(bytes, (int32)strlen(bytes));
			else
				view->KeyUp(bytes, (int32)strlen(bytes));
			break;
		}
		// Wheel, unmapped key and modifier messages have no hook here, so BLooper passes them on
		// as ordinary messages.
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}

// The window's own events; false for anything else.
bool BWindow::_HandleEvent(BMessage* message)
{
	switch (message->what) {
		case _UPDATE_:
			_DrawPendingUpdate();
			return true;
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
		case B_MOUSE_WHEEL_CHANGED:
			_HandleMouse(message);
			return true;
		case B_KEY_DOWN:
		case B_KEY_UP:
		case B_UNMAPPED_KEY_DOWN:
		case B_UNMAPPED_KEY_UP:
		case B_MODIFIERS_CHANGED:
			_HandleKey(message);
			return true;
		case B_WINDOW_ACTIVATED:
		{
			bool active = false;
			// Without the field this is not treated as an activation; false lets BLooper have the
			// message.
			if (message->FindBool("active", &active) != B_OK)
				return false;
			// Set before the hooks run, so that IsActive() gives the new state inside them.
			fActive = active;
			WindowActivated(active);
			TellActivated(fTopView, active);
			return true;
		}
		case B_WORKSPACE_ACTIVATED:
		{
			int32 workspace = 0;
			bool active = false;
			message->FindInt32("workspace", &workspace);
			message->FindBool("active", &active);
			WorkspaceActivated(workspace, active);
			return true;
		}
		case B_WORKSPACES_CHANGED:
		{
			int32 oldWorkspaces = 0;
			int32 newWorkspaces = 0;
			if (message->FindInt32("old", &oldWorkspaces) != B_OK
				|| message->FindInt32("new", &newWorkspaces) != B_OK)
				return false;
			// Stored first, so that Workspaces() already matches newWorkspaces inside the hook.
			fWorkspaces = (uint32)newWorkspaces;
			WorkspacesChanged((uint32)oldWorkspaces, (uint32)newWorkspaces);
			return true;
		}
		case B_SCREEN_CHANGED:
		{
			BRect frame;
			int32 mode = B_RGB32;
			if (message->FindRect("frame", &frame) != B_OK)
				return false;
			message->FindInt32("mode", &mode);
			ScreenChanged(frame, (color_space)mode);
			return true;
		}
		case B_WINDOW_MOVED:
			_HandleMoved(message);
			return true;
		case B_WINDOW_RESIZED:
			_HandleResized(message);
			return true;
		case DS_MESSAGE_DROPPED:
			_HandleDrop(message);
			return true;
		default:
			return false;
	}
}

void BWindow::_HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	// A mouse up without "buttons" counts as all buttons released; any other event without it
	// keeps the last known state. BView::GetMouse() reports this value and the point stored below.
	if (message->FindInt32("buttons", &buttons) == B_OK || message->what == B_MOUSE_UP)
		fLastButtons = (uint32)buttons;
	fLastMouseWhere = where;

	switch (message->what) {
		case B_MOUSE_DOWN:
		{
			BView* view = fMouseView != NULL ? fMouseView : FindView(where);
			// Recorded before delivery, so that a view calling SetMouseEventMask() in its
			// MouseDown() can take the mouse over. A second button pressed during the hold goes to
			// the same view, wherever the pointer is.
			fMouseView = view;
			if (view != NULL)
				_DeliverToView(message, view);
			break;
		}
		case B_MOUSE_UP:
		{
			BView* view = fMouseView != NULL ? fMouseView : FindView(where);
			// The hold lasts until the last button is up: going from 3 to 1 keeps it, going to 0
			// ends it. The local pointer still gets this final event to the holder.
			if (fLastButtons == 0)
				fMouseView = NULL;
			if (view != NULL)
				_DeliverToView(message, view);
			break;
		}
		case B_MOUSE_MOVED:
		{
			int32 transit = B_INSIDE_VIEW;
			bool exited = message->FindInt32("be:transit", &transit) == B_OK
				&& transit == B_EXITED_VIEW;
			// Once the pointer has left the window no view is under it, whatever the point says,
			// so the previous view below is told it was exited.
			BView* under = exited ? NULL : FindView(where);
			// During a drag the views under the pointer need the moves to react to the dragged
			// message, so the hold is passed over.
			if (fMouseView != NULL && !message->HasInt32(DS_DRAG_SESSION)) {
				// The view holding the mouse gets every move.
				BView* holder = fMouseView;
				// The pointer must be over the holder or one of its descendants, so a sibling
				// lying on top of the holder makes the move an outside one.
				bool inside = under != NULL && IsInside(holder, under)
					&& BView::Private(holder).FrameInWindow().Contains(where);
				message->RemoveName("be:transit");
				message->AddInt32("be:transit", inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
				_DeliverToView(message, holder);
				break;
			}
			// Not updated while a view holds the mouse. If the view last moved over was A and the
			// buttons come up over B, the next move tells A it was exited and B that it was
			// entered.
			BView* previous = fLastMouseMovedView;
			fLastMouseMovedView = under;
			if (previous != NULL && previous != under) {
				// A copy, because delivery rewrites "where" and the transit for one view, and the
				// view now under the pointer still needs the message.
				BMessage left(*message);
				left.RemoveName("be:transit");
				left.AddInt32("be:transit", B_EXITED_VIEW);
				_DeliverToView(&left, previous);
			}
			if (under != NULL) {
				message->RemoveName("be:transit");
				message->AddInt32("be:transit",
					under == previous ? B_INSIDE_VIEW : B_ENTERED_VIEW);
				_DeliverToView(message, under);
			}
			break;
		}
		case B_MOUSE_WHEEL_CHANGED:
		{
			BView* view = FindView(where);
			// The wheel ignores a mouse hold; the focus view gets it only when the pointer is over
			// no view.
			if (view == NULL)
				view = fFocus;
			if (view != NULL)
				_DeliverToView(message, view);
			break;
		}
	}
}

void BWindow::_HandleKey(BMessage* message)
{
	// Without a focus view the key ends here, since _HandleEvent() reports it as handled.
	if (fFocus != NULL)
		_DeliverToView(message, fFocus);
}

// Hands an event to a view: "where" converted to the view's coordinates,
// through the view's own filters, then to its hook.
void BWindow::_DeliverToView(BMessage* message, BView* view)
{
	BPoint where;
	if (message->FindPoint("where", &where) == B_OK) {
		// The window point is kept on first delivery and every conversion starts from it, so
		// delivering the same message again does not subtract an offset twice. With "where" (50,
		// 40) and an offset of (10, 10) the view gets (40, 30) each time.
		if (!message->HasPoint("be:window_where"))
			message->AddPoint("be:window_where", where);
		message->FindPoint("be:window_where", &where);
		message->ReplacePoint("where", where - BView::Private(view).OffsetInWindow());
	}
	BHandler* target = BLooper::Private(this).ApplyFilters(view->FilterList(), message, view);
	// A filter consumed the event.
	if (target == NULL)
		return;
	// A filter may redirect the event to the window. DispatchMessage() would send it through
	// _HandleEvent() and back to the same view and filter, so this goes straight to BLooper.
	if (target == this)
		BLooper::DispatchMessage(message, this);
	else
		DispatchMessage(message, target);
}

void BWindow::_HandleMoved(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	// MoveTo() has already put the requested position in fFrame, so an echo the proxy turns down
	// must not overwrite it.
	if (!fServer->EchoedMove())
		return;
	fFrame.OffsetTo(where);
	FrameMoved(fFrame.LeftTop());
}

void BWindow::_HandleResized(BMessage* message)
{
	int32 width, height;
	// The same limits as in ResizeTo(): values are pixels minus one, so 99 means 100 pixels and
	// DS_MAX_DIMENSION itself is too large.
	if (message->FindInt32("width", &width) != B_OK
		|| message->FindInt32("height", &height) != B_OK || width < 0 || height < 0
		|| width >= DS_MAX_DIMENSION || height >= DS_MAX_DIMENSION)
		return;
	if (!fServer->EchoedResize())
		return;
	// Equal sizes mean fFrame was updated beforehand, as ResizeTo() does, so only the hook is left
	// to call.
	if (width != fFrame.IntegerWidth() || height != fFrame.IntegerHeight()) {
		// The user resized the window: it needs content of the new size.
		_Resized(width + 1, height + 1);
		BMessage request(DS_SET_BUFFER);
		fServer->SendBuffers(request, *fContent);
	}
	FrameResized(fFrame.Width(), fFrame.Height());
}

// A drop from the server: the dragged message, marked dropped, with its
// drop point and offset, and its sender's return address, goes to the view
// under the pointer.
void BWindow::_HandleDrop(BMessage* message)
{
	BPoint where;
	BPoint dropPoint;
	BPoint dropOffset;
	const void* data = NULL;
	ssize_t size = 0;
	if (message->FindPoint("where", &where) != B_OK
		|| message->FindPoint(DS_DROP_POINT, &dropPoint) != B_OK
		|| message->FindPoint(DS_DROP_OFFSET, &dropOffset) != B_OK
		|| message->FindData(DS_DRAG_DATA, B_RAW_TYPE, &data, &size) != B_OK)
		return;
	BMessage dropped;
	status_t status = dropped.Unflatten((const char*)data, size);
	if (status != B_OK) {
		fprintf(stderr, "%s: window \"%s\": a dropped message does not unflatten: %s\n",
			program_invocation_short_name, Title(), strerror(status));
		return;
	}
	// The reply address travels inside the flattened message. It is passed to SendMessage() below
	// so that replies go to the drag's sender; without one the messenger stays unset.
	BMessage::Private access(&dropped);
	BMessenger returnAddress;
	if (access.HasReplyAddress() && access.ReplyPort() >= 0) {
		BMessenger::Private(returnAddress)
			.SetTo(access.ReplyTeam(), access.ReplyPort(), access.ReplyTarget(),
				access.ReplyPreferred());
	}
	// The dragged message may carry these fields already, so they are removed first; otherwise a
	// reader asking for the first value would get the old point.
	dropped.RemoveName(DS_DROP_POINT);
	dropped.RemoveName(DS_DROP_OFFSET);
	dropped.AddPoint(DS_DROP_POINT, dropPoint);
	dropped.AddPoint(DS_DROP_OFFSET, dropOffset);
	access.SetWasDropped(true);

	BView* view = FindView(where);
	// A drop that hits no view goes to the window itself.
	BHandler* target = view != NULL ? (BHandler*)view : (BHandler*)this;
	BMessenger(target, this).SendMessage(&dropped, returnAddress);
}

void BWindow::_ViewRemoved(BView* view)
{
	// Testing for inside rather than equal covers removal of a parent: the focus, the mouse holder
	// and the last view moved over may be anywhere below it. The preferred handler is cleared
	// along with the focus, as MakeFocus(false) does.
	if (IsInside(view, fFocus)) {
		fFocus = NULL;
		SetPreferredHandler(NULL);
	}
	if (IsInside(view, fMouseView))
		fMouseView = NULL;
	if (IsInside(view, fLastMouseMovedView))
		fLastMouseMovedView = NULL;
}

// #pragma mark - hooks

void BWindow::FrameMoved(BPoint newPosition)
{
}

// Empty like the other hooks here, so an override loses nothing by not calling it.
void BWindow::FrameResized(float newWidth, float newHeight)
{
}

void BWindow::WindowActivated(bool active)
{
}

void BWindow::WorkspaceActivated(int32 workspace, bool active)
{
}

void BWindow::WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces)
{
}

void BWindow::ScreenChanged(BRect screenFrame, color_space mode)
{
}

#include "X11Input.h"

#include "Desktop.h"
#include "X11Backend.h"
#include "X11Window.h"

#include <ServerProtocol.h>

#include <xcb/xcb_ewmh.h>

X11Input::X11Input(X11Backend& backend) :
	fBackend(backend),
	fWindow(InputEvent::kOutsideWindows),
	fX(0),
	fY(0),
	fButtons(0),
	fModifiers(0),
	fSwallowed(0)
{
}

status_t X11Input::Init(uint8* xkbEvent)
{
	return fKeyboard.Init(fBackend.Connection(), xkbEvent);
}

InputEvent X11Input::_Event(input_event_type type) const
{
	InputEvent event;
	event.type = type;
	event.when = Desktop::Now();
	event.x = fX;
	event.y = fY;
	event.window = fWindow;
	event.buttons = fButtons;
	event.modifiers = fModifiers;
	return event;
}

void X11Input::_PointerAt(xcb_window_t window, int16 x, int16 y)
{
	X11Window* shown = fBackend.SurfaceFor(window);
	if (shown == NULL) {
		fWindow = InputEvent::kOutsideWindows;
		return;
	}
	fWindow = shown->InputWindow();
	fX = (float)(shown->Spec().frame.left + x);
	fY = (float)(shown->Spec().frame.top + y);
}

int32 X11Input::ButtonFor(uint8 detail)
{
	switch (detail) {
		case 1:
			return DS_PRIMARY_MOUSE_BUTTON;
		case 2:
			return DS_TERTIARY_MOUSE_BUTTON;
		case 3:
			return DS_SECONDARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}

void X11Input::_Button(const xcb_button_press_event_t* event, bool down,
	std::vector<InputEvent>* events)
{
	bool held = fButtons != 0;
	_PointerAt(event->event, event->event_x, event->event_y);
	fModifiers = fKeyboard.ModifiersFor(event->state);
	int32 button = ButtonFor(event->detail);
	if (button == 0) {
		// Buttons 4 to 7 are the wheel's steps: up, down, left, right.
		if (!down || event->detail < 4 || event->detail > 7)
			return;
		InputEvent wheel = _Event(INPUT_WHEEL);
		if (held)
			wheel.window = InputEvent::kAnyWindow;
		if (event->detail == 4 || event->detail == 5)
			wheel.wheelY = event->detail == 4 ? -1 : 1;
		else
			wheel.wheelX = event->detail == 6 ? -1 : 1;
		events->push_back(wheel);
		return;
	}
	X11Window* on = fBackend.SurfaceFor(event->event);
	if (down && !held && on != NULL && on->PressedOutside(event->event_x, event->event_y)) {
		// Pressed anywhere but on the server's windows while a menu is open:
		// the menu goes, as the outer desktop's own menus do.
		InputEvent close;
		close.type = INPUT_CLOSE_WINDOW;
		close.window = on->ID();
		events->push_back(close);
		fSwallowed |= button;
		return;
	}
	if (down) {
		// The release of a press the window manager took went to it.
		fSwallowed &= ~button;
		X11Window* window = fBackend.FindSurface(fWindow);
		if (button == DS_PRIMARY_MOUSE_BUTTON && !held && window != NULL
			&& window->Spec().role == SURFACE_TOPLEVEL && fBackend.WindowManagerMoves()) {
			const IntRect& frame = window->Spec().frame;
			if (window->Spec().moveArea.Contains((int32)fX - frame.left,
					(int32)fY - frame.top)) {
				// The window manager moves the window: it takes the pointer
				// from the press on, and says where the window went.
				xcb_ungrab_pointer(fBackend.Connection(), event->time);
				xcb_ewmh_request_wm_moveresize(fBackend.Ewmh(), fBackend.ScreenNumber(),
					window->Window(), event->root_x, event->root_y, XCB_EWMH_WM_MOVERESIZE_MOVE,
					XCB_BUTTON_INDEX_1, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
				fSwallowed |= button;
				return;
			}
		}
		fButtons |= button;
	} else {
		if ((fSwallowed & button) != 0) {
			fSwallowed &= ~button;
			return;
		}
		if ((fButtons & button) == 0)
			return;
		fButtons &= ~button;
	}
	InputEvent pressed = _Event(down ? INPUT_MOUSE_DOWN : INPUT_MOUSE_UP);
	// The press names the window it fell on; while buttons were held, the
	// server finds the window under the pointer itself.
	if (held)
		pressed.window = InputEvent::kAnyWindow;
	events->push_back(pressed);
}

bool X11Input::Handle(xcb_generic_event_t* event, std::vector<InputEvent>* events)
{
	switch (event->response_type & ~0x80) {
		case XCB_MOTION_NOTIFY:
		{
			const xcb_motion_notify_event_t* motion = (const xcb_motion_notify_event_t*)event;
			fBackend.SetLastTime(motion->time);
			_PointerAt(motion->event, motion->event_x, motion->event_y);
			fModifiers = fKeyboard.ModifiersFor(motion->state);
			InputEvent moved = _Event(INPUT_MOUSE_MOVED);
			if (fButtons != 0)
				moved.window = InputEvent::kAnyWindow;
			events->push_back(moved);
			return true;
		}
		case XCB_BUTTON_PRESS:
		case XCB_BUTTON_RELEASE:
		{
			const xcb_button_press_event_t* button = (const xcb_button_press_event_t*)event;
			fBackend.SetLastTime(button->time);
			_Button(button, (event->response_type & ~0x80) == XCB_BUTTON_PRESS, events);
			return true;
		}
		case XCB_ENTER_NOTIFY:
		case XCB_LEAVE_NOTIFY:
		{
			const xcb_enter_notify_event_t* crossing = (const xcb_enter_notify_event_t*)event;
			fBackend.SetLastTime(crossing->time);
			// The window manager's grab (a move) ended, with its release.
			if (crossing->mode == XCB_NOTIFY_MODE_UNGRAB)
				fSwallowed = 0;
			// While a button is held the pointer belongs to the window that
			// got the press, wherever it goes.
			if (fButtons != 0 || crossing->mode == XCB_NOTIFY_MODE_GRAB)
				return true;
			if ((event->response_type & ~0x80) == XCB_ENTER_NOTIFY)
				_PointerAt(crossing->event, crossing->event_x, crossing->event_y);
			else if (fBackend.SurfaceFor(crossing->event) != NULL
				&& fWindow == fBackend.SurfaceFor(crossing->event)->InputWindow())
				fWindow = InputEvent::kOutsideWindows;
			else
				return true;
			fModifiers = fKeyboard.ModifiersFor(crossing->state);
			events->push_back(_Event(INPUT_MOUSE_MOVED));
			return true;
		}
		case XCB_KEY_PRESS:
		case XCB_KEY_RELEASE:
		{
			const xcb_key_press_event_t* key = (const xcb_key_press_event_t*)event;
			fBackend.SetLastTime(key->time);
			bool down = (event->response_type & ~0x80) == XCB_KEY_PRESS;
			fKeyboard.Key(key->detail, key->state, down, _Event(INPUT_KEY_DOWN), events);
			if (!events->empty() && events->back().type != INPUT_TEXT)
				fModifiers = events->back().modifiers;
			return true;
		}
		case XCB_FOCUS_OUT:
			if (((const xcb_focus_out_event_t*)event)->mode == XCB_NOTIFY_MODE_NORMAL)
				fKeyboard.Forget();
			return true;
		case XCB_FOCUS_IN:
		{
			const xcb_focus_in_event_t* focus = (const xcb_focus_in_event_t*)event;
			if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB
				|| focus->detail == XCB_NOTIFY_DETAIL_POINTER
				|| focus->detail == XCB_NOTIFY_DETAIL_INFERIOR)
				return true;
			X11Window* window = fBackend.SurfaceFor(focus->event);
			fBackend.SetFocus(window != NULL ? window->Window() : XCB_NONE);
			if (window != NULL) {
				// The window manager gave it the keyboard (Alt+Tab, a task
				// bar, a click): it is the active one.
				InputEvent activated;
				activated.type = INPUT_ACTIVATE_WINDOW;
				activated.when = Desktop::Now();
				activated.window = window->ID();
				events->push_back(activated);
			}
			return true;
		}
		default:
			return false;
	}
}

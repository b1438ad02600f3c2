// An input event as a backend (or an injecting client) delivers it to the
// Desktop: in screen coordinates, with the platform's button, modifier and
// key values.
#ifndef INPUT_EVENT_H
#define INPUT_EVENT_H

#include <SupportDefs.h>

#include <string>

enum input_event_type {
	INPUT_MOUSE_MOVED,
	INPUT_MOUSE_DOWN,
	INPUT_MOUSE_UP,
	INPUT_WHEEL,
	INPUT_KEY_DOWN,
	INPUT_KEY_UP,
	// Text from an input method or an injecting client: each character is
	// typed as a key press.
	INPUT_TEXT,
	// The backend lost the keyboard and pointer (its window lost focus):
	// held buttons and keys are released.
	INPUT_RELEASE_ALL,
	// The backend's window was closed: the server ends.
	INPUT_QUIT,
	// The outer desktop asks the window (InputEvent::window) to close, as a
	// click on its close box does.
	INPUT_CLOSE_WINDOW,
	// A drag the outer desktop carried (Backend::StartDrag) was dropped on a
	// surface of the server's, at (x, y) of InputEvent::window; or it ended
	// anywhere else, dropped on nothing of ours.
	INPUT_DRAG_DROP,
	INPUT_DRAG_CANCEL,
	// The outer desktop shows another workspace: the server's is
	// InputEvent::workspace from now on.
	INPUT_WORKSPACE,
	// The outer desktop moved the window (InputEvent::window): its surface's
	// top-left is now at x, y (a backend whose outer desktop places its
	// windows and says where: x11).
	INPUT_MOVE_WINDOW,
	// The outer desktop gave the window (InputEvent::window) the keyboard
	// (Alt+Tab, a task bar): the server makes it the active one.
	INPUT_ACTIVATE_WINDOW
};

struct InputEvent {
	input_event_type type = INPUT_MOUSE_MOVED;
	bigtime_t when = 0;  // microseconds, the clock of system_time()
	float x = 0;  // screen pixels
	float y = 0;
	int32 buttons = 0;  // buttons held after the event
	int32 modifiers = 0;
	int32 clicks = 0;  // 0: counted by the server
	int32 key = 0;  // key code of the platform's keyboard map
	std::string bytes;  // UTF-8 the key produces
	int32 rawChar = 0;  // the character without modifiers
	int32 repeat = 0;  // > 0 for auto-repeated key downs
	float wheelX = 0;
	float wheelY = 0;  // positive: towards the user (scroll down)
	// Pointer events of a backend that shows windows as surfaces: the window
	// whose surface the pointer is on (x, y are still screen pixels), or
	// kOutsideWindows; kAnyWindow: the topmost window under the point.
	int32 window = kAnyWindow;
	// INPUT_WORKSPACE: the workspace (0 to 31).
	int32 workspace = 0;

	static constexpr int32 kAnyWindow = -1;
	static constexpr int32 kOutsideWindows = -2;
};

#endif  // INPUT_EVENT_H

// The X server's pointer and keyboard as the server's input: pointer
// events on the server's windows in the server's screen pixels
// (InputEvent::window names the window under the pointer; while a button is
// held, the window that got the press holds the pointer and its events name
// no window, so that the window under the pointer is found in the server's
// own model: a drop lands where the pointer is, in root coordinates), the
// buttons and the wheel, and the keys through X11Keyboard. A primary press
// on a toplevel's tab or border asks the window manager to move the window
// (_NET_WM_MOVERESIZE) instead of reaching the server, where the window
// manager can.
//
// Ownership: owned by the X11Backend. Threading: its thread.
#ifndef X11_INPUT_H
#define X11_INPUT_H

#include "InputEvent.h"
#include "X11Keyboard.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <vector>

class X11Backend;

class X11Input {
public:
	explicit X11Input(X11Backend& backend);

	// Sets the keyboard up; without XKB the pointer still works.
	status_t Init(uint8* xkbEvent);

	// The events of the pointer and the keyboard; false for other events.
	bool Handle(xcb_generic_event_t* event, std::vector<InputEvent>* events);
	void HandleXkbEvent(xcb_generic_event_t* event) { fKeyboard.HandleXkbEvent(event); }

	// The button of an X button number, 0 for the wheel and the others.
	static int32 ButtonFor(uint8 detail);

private:
	InputEvent _Event(input_event_type type) const;
	void _PointerAt(xcb_window_t window, int16 x, int16 y);
	void _Button(const xcb_button_press_event_t* event, bool down,
		std::vector<InputEvent>* events);

	X11Backend& fBackend;
	X11Keyboard fKeyboard;
	int32 fWindow;  // the window under the pointer, or outside
	float fX;  // screen pixels
	float fY;
	int32 fButtons;
	int32 fModifiers;
	// Buttons whose press went to the window manager (a move): their release too.
	int32 fSwallowed;
};

#endif  // X11_INPUT_H

// The seat of the Wayland compositor as the server's input: the pointer on
// our surfaces in the server's screen pixels (InputEvent::window names the
// surface's window), its buttons and wheel, and the keyboard through
// xkbcommon in the platform's key codes, modifiers and bytes. A primary
// press on a toplevel's tab or border asks the compositor to move the
// window instead of reaching the server. Devices come and go with the
// seat's capabilities (a virtual pointer, a keyboard plugged in).
//
// Ownership: owned by the WaylandBackend. Threading: its thread.
#ifndef WAYLAND_INPUT_H
#define WAYLAND_INPUT_H

#include "HeldKeyText.h"
#include "InputEvent.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

struct wl_array;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
class WaylandBackend;

class WaylandInput {
public:
	WaylandInput(WaylandBackend& backend, wl_seat* seat);
	~WaylandInput();

	// Moves what the devices produced since the last call to events.
	void TakeEvents(std::vector<InputEvent>* events);
	// The compositor took the press over (a drag): its buttons are up.
	void ForgetButtons()
	{
		fButtons = 0;
		fSwallowed = 0;
	}

private:
	void _Capabilities(uint32 capabilities);
	void _PointerAt(wl_surface* surface, double x, double y);
	void _Button(uint32 serial, uint32 time, uint32 button, uint32 state);
	void _Key(uint32 key, uint32 state, uint32 time);
	InputEvent _Event(input_event_type type) const;

	static void _SeatCapabilities(void* data, wl_seat* seat, uint32 capabilities);
	static void _SeatName(void* data, wl_seat* seat, const char* name);
	static void _PointerEnter(void* data, wl_pointer* pointer, uint32 serial,
		wl_surface* surface, int32 x, int32 y);
	static void _PointerLeave(void* data, wl_pointer* pointer, uint32 serial,
		wl_surface* surface);
	static void _PointerMotion(void* data, wl_pointer* pointer, uint32 time, int32 x, int32 y);
	static void _PointerButton(void* data, wl_pointer* pointer, uint32 serial, uint32 time,
		uint32 button, uint32 state);
	static void _PointerAxis(void* data, wl_pointer* pointer, uint32 time, uint32 axis,
		int32 value);
	static void _KeyboardKeymap(void* data, wl_keyboard* keyboard, uint32 format, int32 fd,
		uint32 size);
	static void _KeyboardEnter(void* data, wl_keyboard* keyboard, uint32 serial,
		wl_surface* surface, wl_array* keys);
	static void _KeyboardLeave(void* data, wl_keyboard* keyboard, uint32 serial,
		wl_surface* surface);
	static void _KeyboardKey(void* data, wl_keyboard* keyboard, uint32 serial, uint32 time,
		uint32 key, uint32 state);
	static void _KeyboardModifiers(void* data, wl_keyboard* keyboard, uint32 serial,
		uint32 depressed, uint32 latched, uint32 locked, uint32 group);
	static void _KeyboardRepeat(void* data, wl_keyboard* keyboard, int32 rate, int32 delay);

	WaylandBackend& fBackend;
	wl_seat* fSeat;
	wl_pointer* fPointer;
	wl_keyboard* fKeyboard;
	xkb_context* fXkb;
	xkb_keymap* fKeymap;
	xkb_state* fXkbState;
	std::vector<InputEvent> fEvents;

	int32 fSurface;  // the surface under the pointer, or outside
	int32 fWindow;  // the window it shows, or outside
	float fX;  // screen pixels
	float fY;
	int32 fButtons;
	int32 fModifiers;
	// Buttons whose press went to the compositor (a move): their release too.
	int32 fSwallowed;
	HeldKeyText fHeldKeys;  // what each held key typed, for its key up
};

#endif  // WAYLAND_INPUT_H

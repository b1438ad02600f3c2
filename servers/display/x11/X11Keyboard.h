// The X server's keyboard as the server's key events, through xkbcommon:
// the keymap of the X server's core keyboard (xkbcommon-x11), reloaded when
// the server announces a new one, and each key press or release turned into
// the platform's key code, modifiers and bytes, as the Wayland seat's
// keyboard does. The modifiers come from each X event's own state, so no
// key press can leave them stale when the focus went elsewhere meanwhile.
//
// Ownership: owned by the X11Backend; keeps its own xkb objects.
// Threading: the server's main thread.
#ifndef X11_KEYBOARD_H
#define X11_KEYBOARD_H

#include "HeldKeyText.h"
#include "InputEvent.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <string>
#include <vector>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

class X11Keyboard {
public:
	X11Keyboard();
	~X11Keyboard();

	// Sets the XKB extension up and loads the keymap. B_OK, B_UNSUPPORTED
	// when the X server lacks XKB (keys are then not delivered). *event:
	// the first event number of XKB, for HandleXkbEvent.
	status_t Init(xcb_connection_t* connection, uint8* event);
	// An event of the XKB extension: a new keymap is loaded.
	void HandleXkbEvent(xcb_generic_event_t* event);

	// The platform's modifier bits for an X event's state (its modifier
	// and group bits).
	int32 ModifiersFor(uint16 state);

	// A key press or release (X key code, the event's state before it);
	// appends its events to events, each made from base (time, pointer,
	// window).
	void Key(xcb_keycode_t code, uint16 state, bool down, const InputEvent& base,
		std::vector<InputEvent>* events);
	// The keyboard went to another window: held keys are forgotten.
	void Forget();

private:
	void _LoadKeymap();
	void _SetState(uint16 state);
	int32 _Modifiers() const;

	xcb_connection_t* fConnection;
	xkb_context* fXkb;
	xkb_keymap* fKeymap;
	xkb_state* fState;
	int32 fDevice;
	HeldKeyText fHeldKeys;  // what each held key typed, for its key up
	int32 fRepeats[256];  // per X key code: presses since it went down, -1 up
};

#endif  // X11_KEYBOARD_H

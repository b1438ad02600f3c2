/*
 * Turns X key codes into input events with an xkbcommon keymap and state that mirror the X
 * server's core keyboard. Init has to succeed first: without a state, Key appends nothing and
 * ModifiersFor returns 0. Both overwrite the shared state from the X event before reading it, so
 * nothing depends on having seen earlier modifier keys. What does last between events is the
 * repeat count and held text of each key, which Forget clears.
 */
#include "X11Keyboard.h"

#include "KeyMap.h"
#include "SdlInput.h"
#include "XkbKeys.h"

#include <ServerProtocol.h>

// xkb.h names a member "explicit", a word of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

X11Keyboard::X11Keyboard() :
	fConnection(NULL),
	fXkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
	fKeymap(NULL),
	fState(NULL),
	fDevice(-1)
{
	for (int32& repeat : fRepeats)
		repeat = -1;
}

X11Keyboard::~X11Keyboard()
{
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	if (fXkb != NULL)
		xkb_context_unref(fXkb);
}

status_t X11Keyboard::Init(xcb_connection_t* connection, uint8* event)
{
	fConnection = connection;
	uint16 major, minor;
	uint8 firstError;
	if (fXkb == NULL
		|| xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
			   XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major,
			   &minor, event, &firstError)
			!= 1)
		return B_UNSUPPORTED;
	fDevice = xkb_x11_get_core_keyboard_device_id(connection);
	if (fDevice < 0)
		return B_UNSUPPORTED;
	const uint16 events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY
		| XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
	const uint16 parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
		| XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS
		| XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS
		| XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
	// Selected before the keymap is loaded, so that a change made right after the load is still
	// announced.
	xcb_xkb_select_events(connection, (xcb_xkb_device_spec_t)fDevice, events, 0, events, parts,
		parts, NULL);
	// A held key repeats as presses alone, without the releases between.
	xcb_xkb_per_client_flags(connection, (xcb_xkb_device_spec_t)fDevice,
		XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
		XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
	_LoadKeymap();
	return fKeymap != NULL ? (status_t)B_OK : (status_t)B_UNSUPPORTED;
}

void X11Keyboard::_LoadKeymap()
{
	// The new keymap is fetched before the old one is released: if that fails, the old keymap and
	// state stay in use. A state belongs to one keymap, so both are replaced together.
	xkb_keymap* keymap = xkb_x11_keymap_new_from_device(fXkb, fConnection, fDevice,
		XKB_KEYMAP_COMPILE_NO_FLAGS);
	if (keymap == NULL)
		return;
	if (fState != NULL)
		xkb_state_unref(fState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	fKeymap = keymap;
	fState = xkb_state_new(keymap);
}

void X11Keyboard::HandleXkbEvent(xcb_generic_event_t* event)
{
	// Every XKB event has its own type in the second byte.
	uint8 type = ((const uint8*)event)[1];
	if (type == XCB_XKB_NEW_KEYBOARD_NOTIFY) {
		const xcb_xkb_new_keyboard_notify_event_t* notify =
			(const xcb_xkb_new_keyboard_notify_event_t*)event;
		if (notify->deviceID == fDevice)
			_LoadKeymap();
	} else if (type == XCB_XKB_MAP_NOTIFY)
		_LoadKeymap();
}

// The event gives only effective modifiers, so they all go in as depressed ones and the group as
// the locked layout. A state of 0x2010 gives modifiers 0x10 and group 1.
void X11Keyboard::_SetState(uint16 state)
{
	// The core state: the eight real modifiers, the group in bits 13-14.
	xkb_state_update_mask(fState, state & 0xff, 0, 0, 0, 0, (state >> 13) & 3);
}

int32 X11Keyboard::_Modifiers() const
{
	return XkbKeys::Modifiers(fState);
}

int32 X11Keyboard::ModifiersFor(uint16 state)
{
	if (fState == NULL)
		return 0;
	_SetState(state);
	return _Modifiers();
}

void X11Keyboard::Forget()
{
	fHeldKeys.Forget();
	for (int32& repeat : fRepeats)
		repeat = -1;
}

void X11Keyboard::Key(xcb_keycode_t code, uint16 state, bool down, const InputEvent& base,
	std::vector<InputEvent>* events)
{
	if (fState == NULL)
		return;
	_SetState(state);
	int32 modifiers = _Modifiers();
	XkbKeys::Key translated = XkbKeys::Translate(fState, fKeymap, code);
	int32 key = translated.key;
	uint32 plain = translated.plain;
	const char* text = translated.text;

	InputEvent event = base;
	if (down) {
		// Counts from -1: the first press gives 0, the next press without a release 1. This relies
		// on the detectable auto-repeat set in Init, as a release between repeats would start the
		// count again.
		fRepeats[code]++;
		event.repeat = fRepeats[code];
	} else
		fRepeats[code] = -1;
	if (key == 0) {
		// A character no key of the platform's map types (a keyboard of
		// another language, a typing tool): it is typed as text.
		if (down && text[0] != '\0' && (unsigned char)text[0] >= ' ') {
			event.type = INPUT_TEXT;
			event.modifiers = modifiers;
			event.bytes = text;
			events->push_back(event);
		}
		return;
	}

	event.type = down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
	event.key = key;
	// The event's state is the one before the key: a Shift press arrives without the Shift bit. So
	// the key is applied to the state and the modifiers are read a second time.
	if (KeyMap::ModifierForKey(key) != 0) {
		// The modifiers as the key leaves them.
		xkb_state_update_key(fState, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
		event.modifiers = _Modifiers();
		events->push_back(event);
		return;
	}
	event.modifiers = modifiers;
	// Fill completes the event from what the key typed, and has the last word on whether it is
	// sent.
	if (fHeldKeys.Fill(&event, key, down, plain, text, modifiers))
		events->push_back(event);
}

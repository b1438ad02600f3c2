/*
 * Turns the events of a Wayland seat into the server's InputEvents. The seat's capabilities decide
 * when the pointer and keyboard objects are made and released; their static callbacks update the
 * shared position, window, buttons and modifiers, and _Event stamps that state on what goes into
 * fEvents. TakeEvents then hands the queue over. Keys need a keymap from the compositor first, and
 * until one has been compiled, key and modifier events are dropped.
 */
#include "WaylandInput.h"

#include "Desktop.h"
#include "KeyMap.h"
#include "SdlInput.h"
#include "WaylandBackend.h"
#include "WaylandSurface.h"
#include "XkbKeys.h"

#include "xdg-shell-client.h"

#include <ServerProtocol.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

WaylandInput::WaylandInput(WaylandBackend& backend, wl_seat* seat) :
	fBackend(backend),
	fSeat(seat),
	fPointer(NULL),
	fKeyboard(NULL),
	fXkb(xkb_context_new(XKB_CONTEXT_NO_FLAGS)),
	fKeymap(NULL),
	fXkbState(NULL),
	fSurface(InputEvent::kOutsideWindows),
	fWindow(InputEvent::kOutsideWindows),
	fX(0),
	fY(0),
	fButtons(0),
	fModifiers(0),
	fSwallowed(0)
{
	// The pointer and keyboard are not made here: the seat announces what it has in an event,
	// which _Capabilities answers.
	static const wl_seat_listener kSeatListener = {_SeatCapabilities, _SeatName};
	wl_seat_add_listener(fSeat, &kSeatListener, this);
}

WaylandInput::~WaylandInput()
{
	// The seat was handed in, not made here, so it is left alone.
	if (fPointer != NULL)
		wl_pointer_destroy(fPointer);
	if (fKeyboard != NULL)
		wl_keyboard_destroy(fKeyboard);
	if (fXkbState != NULL)
		xkb_state_unref(fXkbState);
	if (fKeymap != NULL)
		xkb_keymap_unref(fKeymap);
	if (fXkb != NULL)
		xkb_context_unref(fXkb);
}

void WaylandInput::TakeEvents(std::vector<InputEvent>* events)
{
	// Appends, so events the caller already holds stay in front; clearing the queue then keeps an
	// event from being delivered twice.
	events->insert(events->end(), fEvents.begin(), fEvents.end());
	fEvents.clear();
}

// Copies the state as it stands at the call, so callers change the fields first and build the
// event afterwards.
InputEvent WaylandInput::_Event(input_event_type type) const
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

void WaylandInput::_Capabilities(uint32 capabilities)
{
	bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
	// The event carries the whole set each time, so it is compared with what exists; a repeated
	// announcement changes nothing.
	if (pointer && fPointer == NULL) {
		fPointer = wl_seat_get_pointer(fSeat);
		// Set by name: the events that newer protocol versions add stay NULL.
		static const wl_pointer_listener kPointerListener = [] {
			wl_pointer_listener listener = {};
			listener.enter = _PointerEnter;
			listener.leave = _PointerLeave;
			listener.motion = _PointerMotion;
			listener.button = _PointerButton;
			listener.axis = _PointerAxis;
			return listener;
		}();
		wl_pointer_add_listener(fPointer, &kPointerListener, this);
	} else if (!pointer && fPointer != NULL) {
		wl_pointer_release(fPointer);
		fPointer = NULL;
		// With the pointer gone no release will arrive for the buttons still held, so the server
		// is told to let go of them all.
		if (fButtons != 0) {
			fButtons = 0;
			fEvents.push_back(_Event(INPUT_RELEASE_ALL));
		}
	}
	bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
	if (keyboard && fKeyboard == NULL) {
		fKeyboard = wl_seat_get_keyboard(fSeat);
		static const wl_keyboard_listener kKeyboardListener = {_KeyboardKeymap, _KeyboardEnter,
			_KeyboardLeave, _KeyboardKey, _KeyboardModifiers, _KeyboardRepeat};
		wl_keyboard_add_listener(fKeyboard, &kKeyboardListener, this);
	} else if (!keyboard && fKeyboard != NULL) {
		wl_keyboard_release(fKeyboard);
		fKeyboard = NULL;
	}
}

void WaylandInput::_PointerAt(wl_surface* surface, double x, double y)
{
	WaylandSurface* shown = surface != NULL ? fBackend.SurfaceFor(surface) : NULL;
	// The position keeps its last value here; only the surface and window change to outside.
	if (shown == NULL) {
		fSurface = InputEvent::kOutsideWindows;
		fWindow = InputEvent::kOutsideWindows;
		return;
	}
	// The two can differ: fSurface finds the surface again for motion and presses, while fWindow
	// is what events report, the surface's own ID if it names no window.
	fSurface = shown->ID();
	fWindow = shown->Spec().window >= 0 ? shown->Spec().window : shown->ID();
	// With a frame that starts at left 300, a surface x of 12.5 becomes 312.5 on the server's
	// screen.
	fX = (float)(shown->Spec().frame.left + x);
	fY = (float)(shown->Spec().frame.top + y);
}

// Buttons other than these three map to 0, which _Button ignores.
static int32 ButtonFor(uint32 evdev)
{
	switch (evdev) {
		case BTN_LEFT:
			return DS_PRIMARY_MOUSE_BUTTON;
		case BTN_RIGHT:
			return DS_SECONDARY_MOUSE_BUTTON;
		case BTN_MIDDLE:
			return DS_TERTIARY_MOUSE_BUTTON;
		default:
			return 0;
	}
}

void WaylandInput::_Button(uint32 serial, uint32 time, uint32 evdev, uint32 state)
{
	int32 button = ButtonFor(evdev);
	if (button == 0)
		return;
	bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
	if (down) {
		WaylandSurface* surface = fBackend.FindSurface(fSurface);
		// Noted for each mapped press, even one that turns into a move below, since the compositor
		// starts a drag or move only for the serial of a real press.
		fBackend.SetLastPress(serial, surface != NULL ? surface->Surface() : NULL);
		// Only the primary button, pressed with no other held, can start a move, and only on a
		// surface that is a toplevel.
		if (button == DS_PRIMARY_MOUSE_BUTTON && fButtons == 0 && surface != NULL
			&& surface->Toplevel() != NULL) {
			const IntRect& frame = surface->Spec().frame;
			// The move area counts from the surface's corner, so the frame is taken off again:
			// 312.5 - 300 gives 12 after the cast.
			int32 x = (int32)(fX - frame.left);
			int32 y = (int32)(fY - frame.top);
			if (surface->Spec().moveArea.Contains(x, y)) {
				// Only the compositor can move a toplevel.
				xdg_toplevel_move(surface->Toplevel(), fSeat, serial);
				// The server is not told of this press, so the bit marks that its release is to be
				// held back too.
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
		// A release without a press the server knows of is dropped.
		if ((fButtons & button) == 0)
			return;
		fButtons &= ~button;
	}
	// fButtons has changed by now: a down event includes its button, an up event lists only those
	// still held.
	fEvents.push_back(_Event(down ? INPUT_MOUSE_DOWN : INPUT_MOUSE_UP));
}

void WaylandInput::_Key(uint32 evdev, uint32 state, uint32 time)
{
	if (fXkbState == NULL)
		return;
	// XKB key codes lie 8 above the kernel's, so 30 is looked up as 38.
	XkbKeys::Key translated = XkbKeys::Translate(fXkbState, fKeymap, evdev + 8);
	int32 key = translated.key;
	uint32 plain = translated.plain;
	const char* text = translated.text;
	bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;

	if (key == 0) {
		// A character no key of the platform's map types (a keyboard of
		// another language, a typing tool): it is typed as text.
		if (down && text[0] != '\0' && (unsigned char)text[0] >= ' ') {
			// The test above compares as unsigned char, so a UTF-8 lead byte such as 0xC3 passes,
			// where a signed char would be negative and fail. Control characters stay out.
			InputEvent event = _Event(INPUT_TEXT);
			event.bytes = text;
			fEvents.push_back(event);
		}
		return;
	}

	InputEvent event = _Event(down ? INPUT_KEY_DOWN : INPUT_KEY_UP);
	event.key = key;
	// Modifier keys skip fHeldKeys and go out with the key alone.
	if (KeyMap::ModifierForKey(key) != 0) {
		fEvents.push_back(event);
		return;
	}
	// Fill completes the event from the key's state and text; when it returns false, the event is
	// not queued.
	if (fHeldKeys.Fill(&event, key, down, plain, text, fModifiers))
		fEvents.push_back(event);
}

void WaylandInput::_SeatCapabilities(void* data, wl_seat* seat, uint32 capabilities)
{
	((WaylandInput*)data)->_Capabilities(capabilities);
}

void WaylandInput::_SeatName(void* data, wl_seat* seat, const char* name)
{
}

void WaylandInput::_PointerEnter(void* data, wl_pointer* pointer, uint32 serial,
	wl_surface* surface, int32 x, int32 y)
{
	WaylandInput* input = (WaylandInput*)data;
	input->_PointerAt(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
	input->fEvents.push_back(input->_Event(INPUT_MOUSE_MOVED));
}

void WaylandInput::_PointerLeave(void* data, wl_pointer* pointer, uint32 serial,
	wl_surface* surface)
{
	WaylandInput* input = (WaylandInput*)data;
	// The position is left as it was, so the move out is reported at the last known point.
	input->fSurface = InputEvent::kOutsideWindows;
	input->fWindow = InputEvent::kOutsideWindows;
	input->fEvents.push_back(input->_Event(INPUT_MOUSE_MOVED));
}

void WaylandInput::_PointerMotion(void* data, wl_pointer* pointer, uint32 time, int32 x,
	int32 y)
{
	WaylandInput* input = (WaylandInput*)data;
	// Motion names no surface, so the one last entered is looked up by ID; if it no longer exists,
	// the event is dropped.
	WaylandSurface* surface = input->fBackend.FindSurface(input->fSurface);
	if (surface == NULL)
		return;
	// Going through _PointerAt again reads the frame afresh, so a surface that has moved since the
	// enter still gives right positions.
	input->_PointerAt(surface->Surface(), wl_fixed_to_double(x), wl_fixed_to_double(y));
	input->fEvents.push_back(input->_Event(INPUT_MOUSE_MOVED));
}

void WaylandInput::_PointerButton(void* data, wl_pointer* pointer, uint32 serial, uint32 time,
	uint32 button, uint32 state)
{
	((WaylandInput*)data)->_Button(serial, time, button, state);
}

void WaylandInput::_PointerAxis(void* data, wl_pointer* pointer, uint32 time, uint32 axis,
	int32 value)
{
	WaylandInput* input = (WaylandInput*)data;
	InputEvent event = input->_Event(INPUT_WHEEL);
	// A wheel step is 10 units of the compositor's scroll distance.
	float steps = (float)(wl_fixed_to_double(value) / 10.0);
	// A distance of 15 arrives here as 1.5 steps; fractions and the sign are passed on.
	if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL)
		event.wheelY = steps;
	else
		event.wheelX = steps;
	input->fEvents.push_back(event);
}

void WaylandInput::_KeyboardKeymap(void* data, wl_keyboard* keyboard, uint32 format, int32 fd,
	uint32 size)
{
	WaylandInput* input = (WaylandInput*)data;
	// The descriptor is ours to close even when the format can't be used.
	if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || input->fXkb == NULL) {
		close(fd);
		return;
	}
	// Newer versions of the protocol require the mapping to be private. It outlasts the
	// descriptor, which can be closed at once.
	void* text = mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0);
	close(fd);
	if (text == MAP_FAILED)
		return;
	// The map is a C string of size bytes, its last one the terminating 0.
	xkb_keymap* keymap = xkb_keymap_new_from_buffer(input->fXkb, (const char*)text,
		strnlen((const char*)text, size), XKB_KEYMAP_FORMAT_TEXT_V1,
		XKB_KEYMAP_COMPILE_NO_FLAGS);
	munmap(text, size);
	// A map that does not compile leaves the previous one in use.
	if (keymap == NULL)
		return;
	// The state belongs to one keymap, so the two are replaced together.
	if (input->fXkbState != NULL)
		xkb_state_unref(input->fXkbState);
	if (input->fKeymap != NULL)
		xkb_keymap_unref(input->fKeymap);
	input->fKeymap = keymap;
	input->fXkbState = xkb_state_new(keymap);
}

// Keys already held when the focus arrives are not reported as pressed.
void WaylandInput::_KeyboardEnter(void* data, wl_keyboard* keyboard, uint32 serial,
	wl_surface* surface, wl_array* keys)
{
}

void WaylandInput::_KeyboardLeave(void* data, wl_keyboard* keyboard, uint32 serial,
	wl_surface* surface)
{
	WaylandInput* input = (WaylandInput*)data;
	// Releases of keys held now will go to whoever has the focus next, so they must not be waited
	// for.
	input->fHeldKeys.Forget();
}

void WaylandInput::_KeyboardKey(void* data, wl_keyboard* keyboard, uint32 serial, uint32 time,
	uint32 key, uint32 state)
{
	((WaylandInput*)data)->_Key(key, state, time);
}

void WaylandInput::_KeyboardModifiers(void* data, wl_keyboard* keyboard, uint32 serial,
	uint32 depressed, uint32 latched, uint32 locked, uint32 group)
{
	WaylandInput* input = (WaylandInput*)data;
	if (input->fXkbState == NULL)
		return;
	// The compositor sends finished masks. Its group is the effective layout, passed as the locked
	// one with the other two at 0. Key events do not touch fModifiers; it is set here alone.
	xkb_state_update_mask(input->fXkbState, depressed, latched, locked, 0, 0, group);
	input->fModifiers = XkbKeys::Modifiers(input->fXkbState);
}

// The rate and delay are not kept: this class queues key events only in answer to the compositor's
// own.
void WaylandInput::_KeyboardRepeat(void* data, wl_keyboard* keyboard, int32 rate, int32 delay)
{
}

// The protocol between the interface kit and the display server, declared in
// this one place: message codes, their fields, and the constants they carry.
//
// Transport: frames of flattened messages (Connection.h) over the Unix-domain
// stream socket <runtime directory>/display; $DESKNOTE_DISPLAY, when set,
// names another path. The frame's port is unused (0). The server checks the
// peer's uid on every connection.
//
// Requests go from a client to the server. A request that carries DS_SERIAL
// (int32, chosen by the client) is answered by exactly one DS_REPLY with the
// same serial and DS_STATUS (int32: B_OK, or the status that says why it
// failed), plus the reply fields listed below when it succeeded. A request
// without a serial gets no reply; its failures are only logged. The server
// handles a client's requests in the order they were sent.
//
// Events go from the server to a client: the platform's own message codes
// with the platform's fields, plus DS_WINDOW (int32) naming the window:
//
//   every event      "when" int64 (system_time()), DS_WINDOW int32
//   B_MOUSE_DOWN     "where" BPoint (content coordinates), "buttons",
//                    "modifiers", "clicks" int32
//   B_MOUSE_UP       "where", "buttons", "modifiers"
//   B_MOUSE_MOVED    "where", "buttons", "modifiers"; the last one a window
//                    gets when the pointer leaves its content also carries
//                    "be:transit" int32 = 2 (B_EXITED_VIEW)
//   B_MOUSE_WHEEL_CHANGED  "be:wheel_delta_x", "be:wheel_delta_y" float
//   B_KEY_DOWN, B_KEY_UP   "key", "modifiers", "raw_char" int32, "bytes"
//                    string, "byte" int8 (one item per byte), "states"
//                    (B_UINT8_TYPE, one 16-byte item: bit 7 - key % 8 of
//                    byte key / 8), "be:key_repeat" int32 on repeats
//   B_MODIFIERS_CHANGED    "modifiers", "be:old_modifiers" int32, "states"
//   B_WINDOW_ACTIVATED     "active" bool; sent before the B_MOUSE_DOWN of
//                    the click that activated the window
//   B_WORKSPACE_ACTIVATED  "workspace" int32, "active" bool
//   B_WORKSPACES_CHANGED   "old" int32, "new" int32
//   B_WINDOW_MOVED   "where" BPoint: the content's new left-top, screen
//   B_WINDOW_RESIZED "width", "height" int32: the new size as BRect widths
//                    (pixels - 1); answer with DS_SET_BUFFER of that size
//   B_QUIT_REQUESTED (nothing more): the close box was clicked
//   DS_DESKTOP_COLOR_CHANGED "workspace" int32: the desktop colour of that
//                    workspace changed (DS_SET_DESKTOP_COLOR, from any
//                    client); sent to every window of the desktop feel
//
// During a drag and drop session (DS_START_DRAG) the pointer's events go to
// the window under the pointer, whichever client it belongs to:
//   B_MOUSE_MOVED    also DS_DRAG_SESSION int32 (the session, from 1); the
//                    first one a client gets of a session comes with one
//                    descriptor, the dragged message (DS_START_DRAG's data).
//                    ServerLink reads it and adds it to that move and to each
//                    later one of the session as DS_DRAG_DATA (B_RAW_TYPE).
//   DS_MESSAGE_DROPPED  at release, to the window whose content is under the
//                    pointer (nobody gets it when none is): "where" BPoint
//                    (content coordinates), "_drop_point_" BPoint (screen),
//                    "_drop_offset_" BPoint (the pointer in the image),
//                    DS_DRAG_SESSION, and the message's descriptor (which
//                    ServerLink turns into DS_DRAG_DATA). The window that
//                    started the drag gets its B_MOUSE_UP first.
//
// Units: coordinates are pixels. Frames are BRects with integral values and
// inclusive edges, so a content frame (10, 10, 109, 59) holds 100 x 50
// pixels. Pixel buffers are B_RGB32 (bytes B, G, R, unused), rows DS_STRIDE
// bytes apart, in a memfd that the client creates and seals against
// shrinking (F_SEAL_SHRINK; ServerLink::CreateBuffer does all of it). The
// server maps it read-only and refuses a buffer whose size does not match.
//
// Hand-over: a window has one buffer or two of the same size (the requests
// that attach buffers take one descriptor or two). The server shows one of
// them, the first at first, and reads it whenever it composes or captures,
// never the other. A client with two draws into the one not shown and,
// once an update is complete, hands it over: DS_INVALIDATE with DS_BUFFER
// naming it. When that request is answered (it carries a DS_SERIAL) the
// server no longer reads the other buffer, which the client may then bring
// up to date and draw into. So no frame and no capture ever holds a half-
// drawn update. A client with one buffer draws into what the server reads.
// Under a native presentation the outer desktop may read a desktop window's
// buffers itself (no copy): the answer then waits until it has let go of
// the buffer left to the client, so it may come after the answers to later
// requests.
#ifndef _SERVER_PROTOCOL_H
#define _SERVER_PROTOCOL_H

#include <SupportDefs.h>

// Requests (client -> server) and the reply.
enum ds_message_code {
	// Answer to a request that had a serial.
	// DS_SERIAL int32, DS_STATUS int32, then the request's reply fields.
	DS_REPLY = 'dsRP',

	// Opens a window.
	// DS_FRAME BRect: content rectangle in screen coordinates.
	// DS_TITLE string (optional, default "").
	// DS_LOOK int32 and DS_FEEL int32, or DS_TYPE int32 (a window type that
	//   stands for a look and a feel, see ds_look_and_feel_for_type).
	// DS_FLAGS int32 (optional, 0): DS_NOT_MOVABLE ... below.
	// DS_WORKSPACES int32 (optional, 0): a mask; 0 = the current workspace.
	// DS_HIDDEN bool (optional, false).
	// One or two descriptors (optional): the content buffers (see Hand-over
	//   above; the first is shown), with DS_STRIDE int32; each must hold the
	//   frame's size. Without one the content shows white.
	// Reply: DS_WINDOW int32 (the new window's id), DS_WORKSPACES int32 (the
	//   resolved mask), DS_PREMULTIPLIED bool (optional, false): the window's
	//   buffers are read as premultiplied ARGB (the fourth byte alpha, the
	//   colours weighed by it), since the outer desktop lays the window over
	//   what lies under it (a desktop window in notes mode). Refused with B_BAD_VALUE for an invalid frame or one
	//   over DS_MAX_DIMENSION, B_MISMATCHED_VALUES for a buffer of another
	//   size, B_NOT_ALLOWED for a buffer that is not sealed.
	DS_CREATE_WINDOW = 'dsCW',

	// Closes a window. DS_WINDOW int32.
	DS_DELETE_WINDOW = 'dsDW',

	// Gives a window new content buffers of its present size (after a
	// B_WINDOW_RESIZED, for instance). DS_WINDOW int32, DS_BUFFER_WIDTH int32,
	// DS_BUFFER_HEIGHT int32 (pixels), DS_STRIDE int32, one or two
	// descriptors (the first is shown). B_MISMATCHED_VALUES when the size is
	// not the window's present size.
	DS_SET_BUFFER = 'dsSB',

	// Resizes a window to the size of the new buffer it comes with; the
	// content's left-top corner stays. Fields as DS_SET_BUFFER. The window
	// gets B_WINDOW_RESIZED.
	DS_RESIZE_WINDOW = 'dsRW',

	// Moves a window. DS_WINDOW int32, DS_WHERE BPoint: the new left-top
	// corner of the content, screen coordinates. The window gets
	// B_WINDOW_MOVED.
	DS_MOVE_WINDOW = 'dsMW',

	// Changes what is given: DS_WINDOW int32, then any of DS_TITLE string,
	// DS_LOOK int32, DS_FEEL int32, DS_FLAGS int32, DS_WORKSPACES int32 (0 =
	// the current workspace; the window gets B_WORKSPACES_CHANGED).
	DS_UPDATE_WINDOW = 'dsUW',

	// Shows or hides a window. DS_WINDOW int32, DS_HIDDEN bool.
	DS_SHOW_WINDOW = 'dsSH',

	// Activates (and raises) a window, or with DS_ACTIVE false gives up the
	// activation if it holds it. DS_WINDOW int32, DS_ACTIVE bool (optional,
	// true).
	DS_ACTIVATE_WINDOW = 'dsAW',

	// Tells the server that the client drew into its buffer: DS_WINDOW int32,
	// DS_RECT BRect array in content coordinates (optional: all of it), the
	// pixels that changed. DS_BUFFER int32 (optional: the one shown): the
	// buffer that holds the content from now on, 0 or 1 (B_BAD_INDEX for a
	// buffer the window does not have); see Hand-over above.
	DS_INVALIDATE = 'dsIV',

	// Reply: DS_FRAME BRect (the screen, e.g. (0, 0, 1023, 767)),
	// DS_COLOR_SPACE int32, DS_WORKSPACE int32 (current), DS_COUNT int32
	// (number of workspaces), DS_BACKEND string, DS_CLICK_INTERVAL int64
	// (the double-click interval, microseconds).
	DS_GET_SCREEN = 'dsGS',

	// Switches to a workspace. DS_WORKSPACE int32 (0 to DS_WORKSPACE_COUNT - 1).
	DS_ACTIVATE_WORKSPACE = 'dsAK',

	// DS_WORKSPACE int32 (optional: the current one). Reply: DS_COLOR
	// rgb_color; its alpha is 0 when the outer desktop shows its own
	// background instead (notes mode): the Desktop then paints nothing.
	DS_GET_DESKTOP_COLOR = 'dsGC',

	// DS_WORKSPACE int32 (optional: the current one), DS_COLOR rgb_color,
	// DS_MAKE_DEFAULT bool (optional, true: kept in the server's settings).
	DS_SET_DESKTOP_COLOR = 'dsSC',

	// Captures the composed screen of the current workspace. DS_RECT BRect
	// (optional: the whole screen), screen coordinates, which must lie inside
	// the screen (B_BAD_VALUE otherwise). DS_WITH_POINTER bool (optional,
	// false): what the server draws of the pointer, the image of a drag, is
	// left out unless this is true (the arrow itself is the outer desktop's
	// and never in a capture).
	// Reply: DS_RECT BRect, DS_BUFFER_WIDTH int32, DS_BUFFER_HEIGHT int32,
	// DS_STRIDE int32, and one descriptor: a new memfd holding the pixels
	// (B_RGB32), which the client then owns. Under a native presentation
	// (the outer desktop shows each window apart: wayland, x11) the capture
	// holds only what the desktop windows draw, and DS_PREMULTIPLIED bool is
	// true: the fourth byte is alpha, the colours are weighed by it, and
	// what no desktop window covers is transparent (0).
	DS_CAPTURE = 'dsCP',

	// Reply, one entry per window in stacking order from the bottom up:
	// DS_WINDOW int32, DS_TEAM int32, DS_TITLE string, DS_FRAME BRect,
	// DS_WORKSPACES int32, DS_LOOK int32, DS_FEEL int32, DS_FLAGS int32,
	// DS_HIDDEN bool, DS_ACTIVE bool (arrays of the same length).
	DS_LIST_WINDOWS = 'dsLW',

	// Feeds an input event as if it came from the devices. DS_INPUT int32:
	// B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_WHEEL_CHANGED,
	// B_KEY_DOWN, B_KEY_UP or DS_INPUT_TEXT. Then, as the event needs:
	// DS_WHERE BPoint (screen; default: where the pointer is), "buttons"
	// int32 (the buttons held after the event; default: as before), or
	// instead DS_BUTTON int32 (the buttons this press or release changes),
	// "modifiers" int32, "clicks" int32 (optional: counted by the server),
	// "key" int32 (0: the key that types raw_char or the one byte), "bytes"
	// string (UTF-8; for DS_INPUT_TEXT any number of characters, each typed
	// as a key press), "raw_char" int32, "be:wheel_delta_x" and
	// "be:wheel_delta_y" float.
	DS_INJECT_INPUT = 'dsII',

	// Replies once every earlier request of the client has been handled and
	// the screen composed. No fields.
	DS_SYNC = 'dsSY',

	// Reply: DS_FRAMES int64 (frames composed since start), DS_PIXELS int64
	// (pixels written by composing), DS_CLIENTS int32, DS_WINDOWS int32,
	// DS_BACKEND string, DS_DRAG_SESSION int32 (the drag and drop session
	// going on, 0 for none). Under a native presentation also
	// DS_SURFACE_FRAMES and DS_SURFACE_PIXELS int64 (frames and pixels the
	// server drew into the outer desktop's surfaces) and DS_DIRECT_FRAMES
	// int64 (frames that showed a client's buffer itself, without a copy).
	DS_GET_INFO = 'dsGI',

	// Starts a drag and drop session: a message travels with the pointer,
	// across the windows of every client, and is delivered where the buttons
	// are released (see the events above). Only while a button pressed in
	// the client's window DS_WINDOW (int32) holds the pointer: B_NOT_ALLOWED
	// otherwise, B_BUSY while another session runs.
	// DS_DATA_SIZE int64 and the first descriptor: the flattened message (the
	//   return address in its header is where the receiver's replies go), in
	//   a memfd sealed against writing, growing and shrinking
	//   (ServerLink::CreateSealedData), 1 to DS_MAX_DRAG_DATA bytes;
	//   B_BAD_DATA when it is not a flattened message.
	// DS_DRAG_OFFSET BPoint: the pointer's place in what follows it, from its
	//   left-top corner.
	// Then what follows the pointer, drawn over everything: either an image,
	//   DS_BUFFER_WIDTH, DS_BUFFER_HEIGHT, DS_STRIDE int32 and the second
	//   descriptor, B_RGBA32 pixels (bytes B, G, R, A; straight alpha) in a
	//   memfd sealed against shrinking, or an outline, DS_RECT BRect (only
	//   its size counts).
	DS_START_DRAG = 'dsDG',

	// Clipboards: named messages kept by the server and shared by every
	// client; "system" is also the outer desktop's clipboard under the sdl
	// backend (its "text/plain"). Names are 1 to DS_MAX_NAME_LENGTH bytes.
	//
	// Reads one: DS_NAME string, DS_COUNT_ONLY bool (optional, false).
	// Reply: DS_COUNT int32 (commits so far; 0 for a clipboard never
	// written), DS_SOURCE BMessenger (optional: who committed the data) and,
	// unless count-only, DS_DATA_SIZE int64 with one descriptor: the data, a
	// flattened message, sealed as DS_START_DRAG's (no descriptor and size 0
	// when the clipboard is empty).
	DS_GET_CLIPBOARD = 'dsCG',
	// Replaces one's data: DS_NAME, DS_SOURCE BMessenger (optional),
	// DS_DATA_SIZE int64 with one descriptor as DS_START_DRAG's (up to
	// DS_MAX_CLIPBOARD_DATA bytes), or size 0 and none to empty it; DS_COUNT
	// int32 (optional): refused with B_MISMATCHED_VALUES when the count is
	// another by now. Reply: DS_COUNT int32, the new count. B_NO_MEMORY past
	// DS_MAX_CLIPBOARDS clipboards or DS_MAX_CLIPBOARD_TOTAL bytes in all.
	DS_SET_CLIPBOARD = 'dsCS',

	// Where the replicants on a desktop window lie, from the desktop host
	// (its window's common filter compares them before every message and
	// sends them when they changed), so that a native presentation can show
	// each as a surface of its own (notes mode). DS_WINDOW int32: a desktop
	// window of the client. DS_NOTE int32 and DS_FRAME BRect, arrays of the
	// same length, at most DS_MAX_NOTES items: a replicant's shelf ID and
	// one rectangle of it (window coordinates, inclusive edges); a
	// replicant with a dragger beside it has a rectangle for each, under
	// the same ID. Replaces what was told before (no items: no notes).
	// B_BAD_VALUE for another window, arrays of other lengths, a frame
	// that is not valid or lies too far, a note larger than
	// DS_MAX_DIMENSION.
	DS_SET_NOTES = 'dsNT',

	// The DS_INPUT value of typed text.
	DS_INPUT_TEXT = 'dsTX'
};

// Events beyond the platform's own (see the table at the top).
enum ds_event_code {
	// The platform's private code for a drop.
	DS_MESSAGE_DROPPED = '_MDP',
	// A workspace's desktop colour changed.
	DS_DESKTOP_COLOR_CHANGED = 'dsDC',
	// The server ends on purpose (a signal, its window closed); no window
	// is named. The connection closes after it: the client's windows stop
	// being shown without it being a fault.
	DS_SERVER_QUITTING = 'dsQT'
};

// Field names.
#define DS_SERIAL "serial"
#define DS_STATUS "status"
#define DS_WINDOW "_ds:window"
#define DS_FRAME "frame"
#define DS_TITLE "title"
#define DS_LOOK "look"
#define DS_FEEL "feel"
#define DS_TYPE "type"
#define DS_FLAGS "flags"
#define DS_WORKSPACES "workspaces"
#define DS_WORKSPACE "workspace"
#define DS_HIDDEN "hidden"
#define DS_ACTIVE "active"
#define DS_STRIDE "stride"
#define DS_BUFFER_WIDTH "buffer_width"
#define DS_BUFFER_HEIGHT "buffer_height"
#define DS_BUFFER "buffer"
#define DS_WHERE "where"
#define DS_RECT "rect"
#define DS_COLOR "color"
#define DS_MAKE_DEFAULT "make_default"
#define DS_COLOR_SPACE "color_space"
#define DS_COUNT "count"
#define DS_BACKEND "backend"
#define DS_TEAM "team"
#define DS_INPUT "input"
#define DS_BUTTON "button"
#define DS_FRAMES "frames"
#define DS_PIXELS "pixels"
#define DS_CLIENTS "clients"
#define DS_WINDOWS "windows"
#define DS_WITH_POINTER "with_pointer"
#define DS_DATA_SIZE "data_size"
#define DS_DRAG_OFFSET "drag_offset"
#define DS_DRAG_SESSION "_ds:drag"
#define DS_DRAG_DATA "_ds:drag_data"
#define DS_DROP_POINT "_drop_point_"
#define DS_DROP_OFFSET "_drop_offset_"
#define DS_NAME "name"
#define DS_SOURCE "source"
#define DS_COUNT_ONLY "count_only"
#define DS_CLICK_INTERVAL "click_interval"
#define DS_PREMULTIPLIED "premultiplied"
#define DS_NOTE "note"
#define DS_SURFACE_FRAMES "surface_frames"
#define DS_SURFACE_PIXELS "surface_pixels"
#define DS_DIRECT_FRAMES "direct_frames"

// Limits.
enum {
	DS_WORKSPACE_COUNT = 32,
	// Largest width or height of a window's content, in pixels.
	DS_MAX_DIMENSION = 8192,
	// Largest dragged message, in bytes.
	DS_MAX_DRAG_DATA = 16 * 1024 * 1024,
	// Clipboards: the longest name, the most data one holds and all of them
	// hold together (bytes), and how many there may be.
	DS_MAX_NAME_LENGTH = 255,
	DS_MAX_CLIPBOARD_DATA = 64 * 1024 * 1024,
	DS_MAX_CLIPBOARD_TOTAL = 256 * 1024 * 1024,
	DS_MAX_CLIPBOARDS = 64,
	// Rectangles of notes a desktop window may tell (DS_SET_NOTES).
	DS_MAX_NOTES = 4096
};

// Window looks, feels, types and flags, with the platform's values (the
// interface kit's B_TITLED_WINDOW_LOOK ... have the same ones).
enum ds_window_look {
	DS_BORDERED_WINDOW_LOOK = 20,
	DS_NO_BORDER_WINDOW_LOOK = 19,
	DS_TITLED_WINDOW_LOOK = 1,
	DS_DOCUMENT_WINDOW_LOOK = 11,
	DS_MODAL_WINDOW_LOOK = 3,
	DS_FLOATING_WINDOW_LOOK = 7
};

enum ds_window_feel {
	DS_NORMAL_WINDOW_FEEL = 0,
	DS_MODAL_SUBSET_WINDOW_FEEL = 2,
	DS_MODAL_APP_WINDOW_FEEL = 1,
	DS_MODAL_ALL_WINDOW_FEEL = 3,
	DS_FLOATING_SUBSET_WINDOW_FEEL = 5,
	DS_FLOATING_APP_WINDOW_FEEL = 4,
	DS_FLOATING_ALL_WINDOW_FEEL = 6,
	// The Desktop's own window: behind every other window, on every
	// workspace, activated by a click but never raised.
	DS_DESKTOP_WINDOW_FEEL = 1024
};

enum ds_window_type {
	DS_UNTYPED_WINDOW = 0,
	DS_TITLED_WINDOW = 1,
	DS_MODAL_WINDOW = 3,
	DS_DOCUMENT_WINDOW = 11,
	DS_BORDERED_WINDOW = 20,
	DS_FLOATING_WINDOW = 21
};

enum ds_window_flags {
	DS_NOT_MOVABLE = 0x00000001,
	DS_NOT_RESIZABLE = 0x00000002,
	DS_NOT_CLOSABLE = 0x00000020,
	DS_NOT_ZOOMABLE = 0x00000040,
	DS_NOT_MINIMIZABLE = 0x00004000,
	DS_AVOID_FRONT = 0x00000080,
	DS_AVOID_FOCUS = 0x00002000,
	DS_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	DS_OUTLINE_RESIZE = 0x00001000,
	DS_NO_WORKSPACE_ACTIVATION = 0x00000100,
	DS_NOT_H_RESIZABLE = 0x00000004,
	DS_NOT_V_RESIZABLE = 0x00000008,
	DS_ASYNCHRONOUS_CONTROLS = 0x00080000,
	DS_QUIT_ON_WINDOW_CLOSE = 0x00100000
};

// The look and feel a window type stands for. False for an unknown type.
inline bool ds_look_and_feel_for_type(int32 type, int32* look, int32* feel)
{
	switch (type) {
		case DS_UNTYPED_WINDOW:
		case DS_TITLED_WINDOW:
			*look = DS_TITLED_WINDOW_LOOK;
			*feel = DS_NORMAL_WINDOW_FEEL;
			return true;
		case DS_DOCUMENT_WINDOW:
			*look = DS_DOCUMENT_WINDOW_LOOK;
			*feel = DS_NORMAL_WINDOW_FEEL;
			return true;
		case DS_MODAL_WINDOW:
			*look = DS_MODAL_WINDOW_LOOK;
			*feel = DS_MODAL_APP_WINDOW_FEEL;
			return true;
		case DS_BORDERED_WINDOW:
			*look = DS_BORDERED_WINDOW_LOOK;
			*feel = DS_NORMAL_WINDOW_FEEL;
			return true;
		case DS_FLOATING_WINDOW:
			*look = DS_FLOATING_WINDOW_LOOK;
			*feel = DS_FLOATING_APP_WINDOW_FEEL;
			return true;
		default:
			return false;
	}
}

// Modifier bits of "modifiers", the platform's values.
enum ds_modifiers {
	DS_SHIFT_KEY = 0x00000001,
	DS_COMMAND_KEY = 0x00000002,
	DS_CONTROL_KEY = 0x00000004,
	DS_CAPS_LOCK = 0x00000008,
	DS_SCROLL_LOCK = 0x00000010,
	DS_NUM_LOCK = 0x00000020,
	DS_OPTION_KEY = 0x00000040,
	DS_MENU_KEY = 0x00000080,
	DS_LEFT_SHIFT_KEY = 0x00000100,
	DS_RIGHT_SHIFT_KEY = 0x00000200,
	DS_LEFT_COMMAND_KEY = 0x00000400,
	DS_RIGHT_COMMAND_KEY = 0x00000800,
	DS_LEFT_CONTROL_KEY = 0x00001000,
	DS_RIGHT_CONTROL_KEY = 0x00002000,
	DS_LEFT_OPTION_KEY = 0x00004000,
	DS_RIGHT_OPTION_KEY = 0x00008000
};

// Mouse buttons of "buttons".
enum ds_mouse_buttons {
	DS_PRIMARY_MOUSE_BUTTON = 1,
	DS_SECONDARY_MOUSE_BUTTON = 2,
	DS_TERTIARY_MOUSE_BUTTON = 4
};

// Bytes that the special keys produce, the platform's values.
enum ds_key_bytes {
	DS_BACKSPACE = 0x08,
	DS_RETURN = 0x0a,
	DS_ENTER = 0x0a,
	DS_SPACE = 0x20,
	DS_TAB = 0x09,
	DS_ESCAPE = 0x1b,
	DS_LEFT_ARROW = 0x1c,
	DS_RIGHT_ARROW = 0x1d,
	DS_UP_ARROW = 0x1e,
	DS_DOWN_ARROW = 0x1f,
	DS_INSERT = 0x05,
	DS_DELETE = 0x7f,
	DS_HOME = 0x01,
	DS_END = 0x04,
	DS_PAGE_UP = 0x0b,
	DS_PAGE_DOWN = 0x0c,
	DS_FUNCTION_KEY = 0x10
};

// Key codes ("key") of the platform's keyboard map for the keys that have a
// name; the printable keys follow the same map (see the server's KeyMap).
struct ds_named_key {
	const char* name;
	int32 key;
	uint8 byte;
};

static const ds_named_key kDSNamedKeys[] = {{"Escape", 0x01, DS_ESCAPE},
	{"Backspace", 0x1e, DS_BACKSPACE}, {"Insert", 0x1f, DS_INSERT}, {"Home", 0x20, DS_HOME},
	{"PageUp", 0x21, DS_PAGE_UP}, {"Tab", 0x26, DS_TAB}, {"Delete", 0x34, DS_DELETE},
	{"End", 0x35, DS_END}, {"PageDown", 0x36, DS_PAGE_DOWN}, {"Enter", 0x47, DS_ENTER},
	{"Up", 0x57, DS_UP_ARROW}, {"Space", 0x5e, DS_SPACE}, {"Left", 0x61, DS_LEFT_ARROW},
	{"Down", 0x62, DS_DOWN_ARROW}, {"Right", 0x63, DS_RIGHT_ARROW},
	{"F1", 0x02, DS_FUNCTION_KEY}, {"F2", 0x03, DS_FUNCTION_KEY}, {"F3", 0x04, DS_FUNCTION_KEY},
	{"F4", 0x05, DS_FUNCTION_KEY}, {"F5", 0x06, DS_FUNCTION_KEY}, {"F6", 0x07, DS_FUNCTION_KEY},
	{"F7", 0x08, DS_FUNCTION_KEY}, {"F8", 0x09, DS_FUNCTION_KEY}, {"F9", 0x0a, DS_FUNCTION_KEY},
	{"F10", 0x0b, DS_FUNCTION_KEY}, {"F11", 0x0c, DS_FUNCTION_KEY},
	{"F12", 0x0d, DS_FUNCTION_KEY}};

#endif  // _SERVER_PROTOCOL_H

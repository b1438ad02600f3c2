// Interface kit constants and the system colours.
#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

enum color_which {
	B_PANEL_BACKGROUND_COLOR = 1,
	B_MENU_BACKGROUND_COLOR = 2,
	B_WINDOW_TAB_COLOR = 3,
	B_KEYBOARD_NAVIGATION_COLOR = 4,
	B_DESKTOP_COLOR = 5,
	B_MENU_SELECTION_BACKGROUND_COLOR = 6,
	B_MENU_ITEM_TEXT_COLOR = 7,
	B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
	B_MENU_SELECTED_BORDER_COLOR = 9,
	B_PANEL_TEXT_COLOR = 10,
	B_DOCUMENT_BACKGROUND_COLOR = 11,
	B_DOCUMENT_TEXT_COLOR = 12,
	B_CONTROL_BACKGROUND_COLOR = 13,
	B_CONTROL_TEXT_COLOR = 14,
	B_CONTROL_BORDER_COLOR = 15,
	B_CONTROL_HIGHLIGHT_COLOR = 16,
	B_NAVIGATION_PULSE_COLOR = 17,
	B_SHINE_COLOR = 18,
	B_SHADOW_COLOR = 19,
	B_TOOLTIP_BACKGROUND_COLOR = 20,
	B_TOOLTIP_TEXT_COLOR = 21,
	B_WINDOW_TEXT_COLOR = 22,
	B_WINDOW_INACTIVE_TAB_COLOR = 23,
	B_WINDOW_INACTIVE_TEXT_COLOR = 24,
	B_SUCCESS_COLOR = 100,
	B_FAILURE_COLOR = 101
};
// The roles the platform has had from the start keep its numbers (the
// later ones follow Haiku's numbering, unchecked).
static_assert(B_PANEL_BACKGROUND_COLOR == 1 && B_MENU_BACKGROUND_COLOR == 2
		&& B_WINDOW_TAB_COLOR == 3 && B_KEYBOARD_NAVIGATION_COLOR == 4 && B_DESKTOP_COLOR == 5
		&& B_MENU_SELECTION_BACKGROUND_COLOR == 6 && B_MENU_ITEM_TEXT_COLOR == 7
		&& B_MENU_SELECTED_ITEM_TEXT_COLOR == 8 && B_MENU_SELECTED_BORDER_COLOR == 9
		&& B_SUCCESS_COLOR == 100 && B_FAILURE_COLOR == 101,
	"the platform's colour roles");

// The colour the system uses for that role; opaque. Unknown roles give black.
_EXPORT rgb_color ui_color(color_which which);

// Blends a colour towards black (tint > 1) or white (tint < 1), as the
// platform's tint constants do.
_EXPORT rgb_color tint_color(rgb_color color, float tint);

#define B_LIGHTEN_MAX_TINT 0.0f
#define B_LIGHTEN_2_TINT 0.385f
#define B_LIGHTEN_1_TINT 0.590f
#define B_NO_TINT 1.0f
#define B_DARKEN_1_TINT 1.147f
#define B_DARKEN_2_TINT 1.295f
#define B_DARKEN_3_TINT 1.407f
#define B_DARKEN_4_TINT 1.555f
#define B_DARKEN_MAX_TINT 2.0f
#define B_DISABLED_LABEL_TINT B_DARKEN_3_TINT
#define B_HIGHLIGHT_BACKGROUND_TINT B_DARKEN_2_TINT
#define B_DISABLED_MARK_TINT B_LIGHTEN_2_TINT
static_assert(B_LIGHTEN_MAX_TINT == 0.0f && B_LIGHTEN_2_TINT == 0.385f
		&& B_LIGHTEN_1_TINT == 0.590f && B_NO_TINT == 1.0f && B_DARKEN_1_TINT == 1.147f
		&& B_DARKEN_2_TINT == 1.295f && B_DARKEN_3_TINT == 1.407f && B_DARKEN_4_TINT == 1.555f
		&& B_DARKEN_MAX_TINT == 2.0f,
	"the platform's tints");

// Characters that labels use, in UTF-8.
#define B_UTF8_ELLIPSIS "\xE2\x80\xA6"
#define B_UTF8_OPEN_QUOTE "\xE2\x80\x9C"
#define B_UTF8_CLOSE_QUOTE "\xE2\x80\x9D"
#define B_UTF8_COPYRIGHT "\xC2\xA9"
#define B_UTF8_REGISTERED "\xC2\xAE"
#define B_UTF8_TRADEMARK "\xE2\x84\xA2"
#define B_UTF8_SMILING_FACE "\xE2\x98\xBB"
#define B_UTF8_HIROSHI "\xE5\xBC\x98"

// Bytes that the special keys give in B_KEY_DOWN's "bytes".
enum {
	B_BACKSPACE = 0x08,
	B_RETURN = 0x0a,
	B_ENTER = 0x0a,
	B_SPACE = 0x20,
	B_TAB = 0x09,
	B_ESCAPE = 0x1b,
	B_LEFT_ARROW = 0x1c,
	B_RIGHT_ARROW = 0x1d,
	B_UP_ARROW = 0x1e,
	B_DOWN_ARROW = 0x1f,
	B_INSERT = 0x05,
	B_DELETE = 0x7f,
	B_HOME = 0x01,
	B_END = 0x04,
	B_PAGE_UP = 0x0b,
	B_PAGE_DOWN = 0x0c,
	B_FUNCTION_KEY = 0x10
};
static_assert(B_BACKSPACE == 0x08 && B_RETURN == 0x0a && B_ENTER == 0x0a && B_SPACE == 0x20
		&& B_TAB == 0x09 && B_ESCAPE == 0x1b && B_LEFT_ARROW == 0x1c && B_RIGHT_ARROW == 0x1d
		&& B_UP_ARROW == 0x1e && B_DOWN_ARROW == 0x1f && B_INSERT == 0x05 && B_DELETE == 0x7f
		&& B_HOME == 0x01 && B_END == 0x04 && B_PAGE_UP == 0x0b && B_PAGE_DOWN == 0x0c
		&& B_FUNCTION_KEY == 0x10,
	"the platform's key bytes");

// Bits of "modifiers" in input messages.
enum {
	B_SHIFT_KEY = 0x00000001,
	B_COMMAND_KEY = 0x00000002,
	B_CONTROL_KEY = 0x00000004,
	B_CAPS_LOCK = 0x00000008,
	B_SCROLL_LOCK = 0x00000010,
	B_NUM_LOCK = 0x00000020,
	B_OPTION_KEY = 0x00000040,
	B_MENU_KEY = 0x00000080,
	B_LEFT_SHIFT_KEY = 0x00000100,
	B_RIGHT_SHIFT_KEY = 0x00000200,
	B_LEFT_COMMAND_KEY = 0x00000400,
	B_RIGHT_COMMAND_KEY = 0x00000800,
	B_LEFT_CONTROL_KEY = 0x00001000,
	B_RIGHT_CONTROL_KEY = 0x00002000,
	B_LEFT_OPTION_KEY = 0x00004000,
	B_RIGHT_OPTION_KEY = 0x00008000
};
static_assert(B_SHIFT_KEY == 0x1 && B_COMMAND_KEY == 0x2 && B_CONTROL_KEY == 0x4
		&& B_CAPS_LOCK == 0x8 && B_SCROLL_LOCK == 0x10 && B_NUM_LOCK == 0x20
		&& B_OPTION_KEY == 0x40 && B_MENU_KEY == 0x80 && B_LEFT_SHIFT_KEY == 0x100
		&& B_RIGHT_SHIFT_KEY == 0x200 && B_LEFT_COMMAND_KEY == 0x400
		&& B_RIGHT_COMMAND_KEY == 0x800 && B_LEFT_CONTROL_KEY == 0x1000
		&& B_RIGHT_CONTROL_KEY == 0x2000 && B_LEFT_OPTION_KEY == 0x4000
		&& B_RIGHT_OPTION_KEY == 0x8000,
	"the platform's modifier bits");

// Bits of "buttons" in mouse messages.
enum {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04
};
static_assert(B_PRIMARY_MOUSE_BUTTON == 1 && B_SECONDARY_MOUSE_BUTTON == 2
		&& B_TERTIARY_MOUSE_BUTTON == 4,
	"the platform's mouse buttons");

// The double-click interval in microseconds: presses closer than this
// count as one multiple click (the display server's setting). B_OK, or
// B_NO_INIT without a server (*interval is then the default, 500000).
_EXPORT status_t get_click_speed(bigtime_t* interval);

// Workspaces: the index of the active one (0 to 31), and how many there are.
_EXPORT int32 current_workspace();
_EXPORT int32 count_workspaces();
_EXPORT void activate_workspace(int32 workspace);

enum {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffff
};
static_assert(B_CURRENT_WORKSPACE == 0 && B_ALL_WORKSPACES == 0xffffffffu,
	"the platform's workspace masks");

#endif  // _INTERFACE_DEFS_H

// Drives and inspects a running display server: screenshots, windows,
// workspaces and their desktop colours, and input as if from the devices.
// The library of the control tool deskctl; tests use it to drive sessions.
//
// Coordinates are screen pixels. Workspaces are numbered from 0, as
// current_workspace() numbers them.
//
// Threading: one thread at a time per object.
#ifndef DESK_CONTROL_H
#define DESK_CONTROL_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <ServerLink.h>

#include <string>
#include <vector>

class BMessage;

struct WindowInfo {
	int32 id = -1;
	team_id team = -1;
	std::string title;
	BRect frame;  // content, screen coordinates, edges included
	uint32 workspaces = 0;
	int32 look = 0;
	int32 feel = 0;
	uint32 flags = 0;
	bool hidden = false;
	bool active = false;
};

struct Capture {
	BRect rect;  // what was captured, screen coordinates
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;  // B_RGB32 with the unused byte cleared, rows of width

	uint32 PixelAt(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }
};

class DeskControl {
public:
	DeskControl();

	// Connects to the server (NULL: the session's, see ServerLink). B_OK, or
	// B_ENTRY_NOT_FOUND / B_BAD_PORT_ID when no server runs there.
	status_t Connect(const char* path = NULL);
	// The path tried by Connect(NULL), for messages.
	static std::string DefaultPath();

	status_t ScreenFrame(BRect* frame);
	// The composed screen of the current workspace, or the part of it in
	// rect (NULL: all); B_BAD_VALUE when rect does not lie inside the screen.
	status_t CaptureScreen(const BRect* rect, Capture* capture);
	status_t Screenshot(const std::string& pngPath, const BRect* rect);

	// Bottom of the stack first.
	status_t ListWindows(std::vector<WindowInfo>* windows);

	status_t CurrentWorkspace(int32* workspace, int32* count = NULL);
	status_t ActivateWorkspace(int32 workspace);
	status_t DesktopColor(int32 workspace, rgb_color* color);
	// makeDefault keeps it in the server's settings.
	status_t SetDesktopColor(int32 workspace, rgb_color color, bool makeDefault = true);

	// Input. Buttons are the platform's (1 primary, 2 secondary, 4 tertiary)
	// and add to or leave those the server holds pressed, also from other
	// connections; modifiers are the platform's bits (ParseKey gives them).
	status_t MovePointer(BPoint where);
	status_t PressButtons(BPoint where, int32 buttons, int32 clicks = 0);
	status_t ReleaseButtons(BPoint where, int32 buttons);
	// clicks presses and releases, counted 1, 2 ... by the server.
	status_t Click(BPoint where, int32 buttons = 1, int32 clicks = 1);
	// Press at from, steps moves along the line, release at to.
	status_t Drag(BPoint from, BPoint to, int32 steps = 10, int32 buttons = 1);
	// Each UTF-8 character typed as a key press; B_BAD_VALUE for text that
	// is not UTF-8.
	status_t TypeText(const char* text);
	// Presses and releases a key given as ParseKey reads it, with its
	// modifier keys pressed before and released after, as on a keyboard.
	status_t PressKey(const char* combination);

	// Waits until the server has handled everything sent so far and
	// composed the screen.
	status_t Sync();
	// The server's counters (DS_GET_INFO's reply).
	status_t Info(BMessage* info);

	// Reads "Enter", "ctrl+alt+Right", "shift+Tab", "a", "Ctrl+C": modifier
	// names (shift, ctrl/control, alt/command/cmd, super/option/win, menu;
	// any case) joined by '+', then a key name (kDSNamedKeys: Enter, Tab,
	// Backspace, Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown,
	// Escape, Insert, Space, F1 ... F12; any case) or one printable ASCII
	// character. The key code is 0 for characters (the server finds it);
	// rawChar is the character without modifiers. B_BAD_VALUE for anything
	// else.
	static status_t ParseKey(const char* combination, int32* key, std::string* bytes,
		int32* rawChar, int32* modifiers);

	BPrivate::ServerLink& Link() { return fLink; }

private:
	status_t _Request(BMessage& request, BMessage* reply = NULL, std::vector<int>* fds = NULL);
	status_t _Inject(BMessage& input);
	// A key event; bytes NULL for a modifier key, which types nothing.
	status_t _InjectKey(uint32 what, int32 key, int32 modifiers, const std::string* bytes,
		int32 rawChar);

	BPrivate::ServerLink fLink;
};

#endif  // DESK_CONTROL_H

// BScreen: the screen that the display server shows, and the desktop colour
// of its workspaces.
//
// Without a display server in the session a screen is not valid: IsValid() is
// false, Frame() the invalid rectangle (0, 0, -1, -1), the desktop colour the
// default (51, 102, 152), and GetBitmap() fails with B_NO_INIT.
//
// Threading: a BScreen is used by one thread at a time; separate objects may
// be used from separate threads.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BBitmap;

class _EXPORT BScreen {
public:
	// A handle on the screen; B_MAIN_SCREEN_ID is the only screen there is.
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	~BScreen();

	// True while the screen exists in a running display server.
	bool IsValid();
	// Moves to the next screen. B_ERROR: there is only the main screen.
	status_t SetToNext();

	// The screen's rectangle in pixels, edges included, e.g. (0, 0, 1023, 767).
	BRect Frame();
	color_space ColorSpace();
	screen_id ID();

	// The desktop colour of the current workspace, or of the given one
	// (0 to 31).
	rgb_color DesktopColor();
	rgb_color DesktopColor(uint32 workspace);
	// Sets the desktop colour of the current workspace, or of the given one;
	// makeDefault keeps it in the server's settings across sessions.
	void SetDesktopColor(rgb_color color, bool makeDefault = true);
	void SetDesktopColor(rgb_color color, uint32 workspace, bool makeDefault = true);

	// Captures the screen of the current workspace, or the part of it given
	// by bounds (screen coordinates), into a new bitmap that the caller owns
	// and deletes. drawCursor says whether the pointer appears in it.
	// B_BAD_VALUE for a NULL bitmap, B_NO_INIT without a display server,
	// B_ERROR when bounds do not lie inside the screen; *bitmap is NULL on
	// every failure.
	status_t GetBitmap(BBitmap** bitmap, bool drawCursor = true, BRect* bounds = NULL);

private:
	screen_id fID;
};

#endif  // _SCREEN_H

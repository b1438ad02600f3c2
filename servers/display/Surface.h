// What a backend that shows each window as a surface of its own (wayland)
// is told about a window, and the memory it hands out to draw a surface's
// next frame in. The one-frame backends (headless, sdl) never see these.
//
// Rectangles and regions of a surface are in its own pixels (0, 0 at its
// top-left); frame is where those pixels lie on the server's screen.
#ifndef SURFACE_H
#define SURFACE_H

#include "Region.h"

#include <SupportDefs.h>

#include <pixman.h>

#include <string>

enum presentation_mode {
	// The Desktop window is the background; the outer desktop has none of its
	// own (sway, Hyprland, river, niri).
	PRESENT_DESKTOP,
	// The Desktop window is not shown, each replicant is a surface of its own
	// (desktops with icons of their own).
	PRESENT_NOTES
};

// A note on a desktop window (DS_SET_NOTES): its shelf ID, and its frame in
// the window's content coordinates.
struct NoteRegion {
	int32 id = 0;
	IntRect frame = {0, 0, 0, 0};

	bool operator==(const NoteRegion& other) const
	{
		return id == other.id && frame == other.frame;
	}
};

enum surface_role {
	// The Desktop window as the output's wallpaper (the background layer).
	SURFACE_BACKGROUND,
	// A replicant of the Desktop as a small surface on the desktop.
	SURFACE_NOTE,
	// An ordinary window, drawn with the server's frame.
	SURFACE_TOPLEVEL,
	// A menu: placed against its parent, gone when the user clicks away.
	SURFACE_POPUP,
	// What follows the pointer during a drag and drop session, over
	// everything, taking no input (for a backend that shows it itself).
	SURFACE_DRAG_IMAGE
};

struct SurfaceSpec {
	surface_role role = SURFACE_TOPLEVEL;
	IntRect frame = {0, 0, 0, 0};  // server screen pixels
	// Every pixel is opaque (no alpha channel needed).
	bool opaque = true;
	// The pixels the surface covers when they are not all of its frame's
	// bounds (a tab beside clear pixels); empty: all of them.
	Region shape;
	std::string title;
	// The window a pop-up or a modal window belongs to, -1 for none.
	int32 parent = -1;
	// The window whose pixels the surface shows and whose input it takes
	// (a note's: its desktop window), -1: the surface's own id names it.
	int32 window = -1;
	// A note's: its workspace's desktop colour (0xRRGGBB), for a backend
	// that lays the note over what lies under it itself, where the outer
	// desktop names nothing there.
	uint32 desktopColor = 0;
	// Where a primary press asks the outer desktop to move the window (its
	// tab and border), and to resize it from the bottom-right corner.
	Region moveArea;
	IntRect resizeArea = {0, 0, 0, 0};

	bool operator==(const SurfaceSpec& other) const;
	bool operator!=(const SurfaceSpec& other) const { return !(*this == other); }
};

// Memory for a surface's next frame: width x height pixels of the surface,
// premultiplied a8r8g8b8 (x8r8g8b8 for an opaque surface). Owned by the
// backend; valid until the frame ends.
struct SurfaceTarget {
	pixman_image_t* image = NULL;
	uint32* bits = NULL;
	int32 width = 0;
	int32 height = 0;
	int32 stride = 0;  // bytes
};

#endif  // SURFACE_H

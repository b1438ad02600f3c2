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

enum surface_role {
	// The Desktop window as the output's wallpaper (the background layer).
	SURFACE_BACKGROUND,
	// A replicant of the Desktop as a small surface on the desktop, below
	// the windows, at its place on the output that holds its top-left
	// corner, taking no keyboard focus; its pixels are those the Desktop
	// window draws there, with alpha (the outer desktop's background shows
	// where the Desktop draws nothing).
	SURFACE_NOTE,
	// An ordinary window, drawn with the server's frame.
	SURFACE_TOPLEVEL,
	// A menu: placed against its parent, gone when the user clicks away.
	SURFACE_POPUP,
	// What follows the pointer during a drag the server's own pointer
	// carries, over everything, taking no input (for a backend that shows
	// it as a window of its own: x11).
	SURFACE_DRAG_IMAGE
};

struct SurfaceSpec {
	surface_role role = SURFACE_TOPLEVEL;
	IntRect frame = {0, 0, 0, 0};  // server screen pixels
	// Every pixel is opaque (no alpha channel needed).
	bool opaque = true;
	// A toplevel that is not opaque: the pixels its frame covers (the tab
	// beside clear pixels), for a backend that cuts its window to them
	// where nothing blends (x11 without a compositor); empty otherwise.
	Region shape;
	std::string title;
	// The window a pop-up or a modal window belongs to, -1 for none.
	int32 parent = -1;
	// Where a primary press asks the outer desktop to move the window (its
	// tab and border), and to resize it from the bottom-right corner.
	Region moveArea;
	IntRect resizeArea = {0, 0, 0, 0};
	// The window whose pixels the surface shows and whose input it takes:
	// the surface's own id, or (a note) the desktop window it is part of.
	int32 window = -1;
	// Where the surface takes the pointer (surface pixels); empty: all of
	// it. A note takes it only on itself.
	Region input;
	// A note's: its workspace's desktop colour (0xRRGGBB), for a backend
	// that lays the note over what lies under it itself where nothing
	// blends and the outer desktop names no picture there (x11).
	uint32 desktopColor = 0;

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

// A client's buffer that the outer desktop may read directly, without a
// copy (a shared-memory buffer made over the client's memfd): a desktop
// window's content, of which a background or a note shows a part. key
// names the buffer for as long as it lives (PixelBuffer::Key()).
struct ClientBuffer {
	int fd = -1;  // not owned; valid while the buffer lives
	int32 width = 0;  // pixels
	int32 height = 0;
	int32 stride = 0;  // bytes
	bool alpha = false;  // premultiplied ARGB, else opaque XRGB
	uint64 key = 0;
};

#endif  // SURFACE_H

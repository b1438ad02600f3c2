// What the root window shows under every window when no compositor runs:
// the background pixmap a wallpaper setter names on the root window
// (_XROOTPMAP_ID, else ESETROOT_PMAP_ID: hsetroot, feh, nitrogen, xfdesktop,
// Cinnamon's and MATE's settings daemons), copied into server memory
// and read again whenever either property changes, so that what is drawn
// from it is never stale. A pixmap smaller than the screen is tiled, as
// X tiles it.
//
// Without a compositor it is what the notes are laid over (X11Window).
//
// Ownership: owned by the X11Backend; owns its copy.
// Threading: the server's main thread.
#ifndef X11_ROOT_BACKGROUND_H
#define X11_ROOT_BACKGROUND_H

#include "PixelBuffer.h"
#include "Region.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <memory>

class X11Backend;

class X11RootBackground {
public:
	explicit X11RootBackground(X11Backend& backend);
	~X11RootBackground();

	// Reads the root pixmap again. B_OK; B_ENTRY_NOT_FOUND when none is
	// named; B_BAD_VALUE when the one named is gone or of another depth.
	status_t Read();
	// A property of the root window changed: true when it names the
	// background (then it was read again).
	bool PropertyChanged(xcb_atom_t atom);

	bool IsKnown() const { return fCopy != NULL; }
	// Draws the part of the screen at rect into target at (x, y); false when
	// no root pixmap is known.
	bool Draw(pixman_image_t* target, int32 x, int32 y, const IntRect& rect) const;

private:
	xcb_pixmap_t _Named(xcb_atom_t atom);

	X11Backend& fBackend;
	std::unique_ptr<PixelBuffer> fCopy;
	xcb_pixmap_t fPixmap;
};

#endif  // X11_ROOT_BACKGROUND_H

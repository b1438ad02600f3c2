// What the root window shows under every window when no compositor runs:
// the background pixmap a wallpaper setter names on the root window
// (_XROOTPMAP_ID, else ESETROOT_PMAP_ID: hsetroot, feh, nitrogen, xfdesktop,
// Cinnamon's and MATE's settings daemons), copied into server memory
// and read again whenever either property changes, so that what is drawn
// from it is never stale. A pixmap smaller than the screen is tiled, as
// X tiles it. Where no root pixmap is set (a desktop that draws its
// wallpaper in a window of its own), the picture that the desktop's
// settings name for each output on the workspace shown (X11DesktopSettings)
// is laid out as that desktop lays it, read again when the workspace, the
// outputs or those settings change; where neither is, there is nothing
// (the note's desktop colour serves).
//
// Without a compositor it is what the notes are laid over (X11Window).
//
// Ownership: owned by the X11Backend; owns its copy.
// Threading: the server's main thread.
#ifndef X11_ROOT_BACKGROUND_H
#define X11_ROOT_BACKGROUND_H

#include "PixelBuffer.h"
#include "Region.h"
#include "X11DesktopSettings.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <memory>

class X11Backend;

class X11RootBackground {
public:
	explicit X11RootBackground(X11Backend& backend);
	~X11RootBackground();

	// Reads the root pixmap again, else the settings' pictures. B_OK;
	// B_ENTRY_NOT_FOUND when neither names one; B_BAD_VALUE when the pixmap
	// named is gone or of another depth.
	status_t Read();
	// A property of the root window changed: true when it names the
	// background (then it was read again).
	bool PropertyChanged(xcb_atom_t atom);
	// The workspace shown, the outputs or the desktop's settings changed:
	// true when the pictures were read again (no root pixmap is set).
	bool SettingsMayHaveChanged();

	bool IsKnown() const { return fCopy != NULL; }
	// Whether what is known is the settings' picture, not a root pixmap.
	bool FromSettings() const { return fFromSettings; }
	const X11DesktopSettings& Settings() const { return fSettings; }
	// Draws the part of the screen at rect into target at (x, y); false when
	// nothing known covers it.
	bool Draw(pixman_image_t* target, int32 x, int32 y, const IntRect& rect) const;

	// Lays the picture at path out over frame of target, as style says;
	// where it covers is added to *covered. The image loader's status.
	static status_t LayOut(pixman_image_t* target, const IntRect& frame,
		const DesktopPicture& picture, Region* covered);

private:
	xcb_pixmap_t _Named(xcb_atom_t atom);
	status_t _ReadSettings();

	X11Backend& fBackend;
	X11DesktopSettings fSettings;
	std::unique_ptr<PixelBuffer> fCopy;
	// Where fCopy holds something: everything (a root pixmap, tiled) unless
	// it holds the settings' pictures.
	Region fCovered;
	bool fFromSettings;
	xcb_pixmap_t fPixmap;
};

#endif  // X11_ROOT_BACKGROUND_H

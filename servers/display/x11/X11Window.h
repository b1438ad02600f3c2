// One window of the server as a window of the X server, of the role its
// SurfaceSpec asks for:
// - background (desktop mode): a window over the whole screen of type
//   _NET_WM_WINDOW_TYPE_DESKTOP, on every desktop, kept out of task bars
//   and pagers;
// - note (notes mode): a window of the same type at the note's place, its
//   input only on itself, with a 32-bit visual (real alpha) while a
//   compositor runs;
// - toplevel: an ordinary window the window manager manages, without its
//   decorations (the server draws its own frame), of a fixed size, at the
//   server's position; its pixels beside the tab are cut away (SHAPE);
// - pop-up: an override-redirect window placed by the server;
// - a drag's image: an override-redirect window that follows the pointer,
//   taking no input, blended for real with a compositor and cut to its
//   opaque pixels without one.
// Its pixels live in an X11Image; the window shows them again whenever X
// asks (exposures), without the server drawing anything. A note whose
// pixels have alpha while no compositor runs is laid over a copy of the
// root window's background (or the desktop colour) by the backend itself,
// and laid over it again whenever that changes, so it never shows black or
// a stale wallpaper.
//
// Ownership: owned by the X11Backend; owns its X window and image.
// Threading: the server's main thread.
#ifndef X11_WINDOW_H
#define X11_WINDOW_H

#include "Region.h"
#include "Surface.h"
#include "X11Image.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <memory>

class X11Backend;

class X11Window {
public:
	X11Window(X11Backend& backend, int32 id, const SurfaceSpec& spec);
	~X11Window();

	// Makes the X window with its properties and maps it. B_OK, or why not.
	status_t Init();
	// Makes the X window anew when its visual must change (a compositor came
	// or went), keeping its pixels. B_OK, or why not (the old one stays).
	status_t Rebuild();
	// Maps or unmaps the window (a note on no output is not shown).
	void SetShown(bool shown);
	// A note names the output it lies on (_DESKNOTE_OUTPUT); the name stays
	// while no output holds it.
	void SetOutput(const std::string& name);
	const std::string& Output() const { return fOutput; }
	bool IsShown() const { return fShown; }
	// The window moved, resized or changed title or shape (not its role).
	void Configure(const SurfaceSpec& spec);

	int32 ID() const { return fID; }
	const SurfaceSpec& Spec() const { return fSpec; }
	// The server's window that input on it falls on (a note's: its desktop
	// window).
	int32 InputWindow() const { return fSpec.window >= 0 ? fSpec.window : fID; }
	xcb_window_t Window() const { return fWindow; }
	bool HasAlpha() const { return fAlpha; }

	bool BeginFrame(SurfaceTarget* target, Region* stale);
	void EndFrame(const Region& damage);

	// X asks for these pixels again (window coordinates).
	void Exposed(const IntRect& rect);
	// The X server read the pixels last put from that MIT-SHM segment;
	// false when it is none of this window's.
	bool Completed(uint32 segment);
	// What lies under the note changed (the root window's background): a
	// note the backend lays over it is laid over it again.
	void Reblend();
	// Where X says the window is now, from a ConfigureNotify of it; true
	// when the window manager moved it (not the server), with its new
	// top-left in screen pixels.
	bool Configured(const xcb_configure_notify_event_t* event, int32* left, int32* top);
	void Reparented(xcb_window_t parent);
	// X shows the window now (a menu then takes the pointer).
	void Mapped();
	// Whether a press at (x, y) of the window's own coordinates, which X
	// gave it, fell outside it: on a menu, a press anywhere else.
	bool PressedOutside(int16 x, int16 y) const;

private:
	bool _WantsAlpha() const;
	bool _DrawnHasAlpha() const;
	status_t _MakeBlended();
	void _Blend(const Region& area);
	void _ShapeByAlpha();
	void _CreateWindow();
	void _DestroyWindow();
	void _SetProperties();
	void _SetSizeHints();
	void _SetTitle();
	void _SetOutputProperty();
	void _SetShape();
	status_t _MakeImage();
	void _Put(const Region& area);

	X11Backend& fBackend;
	int32 fID;
	SurfaceSpec fSpec;
	xcb_window_t fWindow;
	xcb_gcontext_t fGC;
	bool fAlpha;
	std::unique_ptr<X11Image> fImage;  // what the server draws
	// A note with alpha and no compositor: fImage laid over what lies
	// under it, which X shows instead.
	std::unique_ptr<X11Image> fBlended;
	bool fDrawn;  // the image holds a whole frame
	Region fStale;  // image pixels older than the last frame shown
	Region fExposed;  // to put once X read the pixels put last
	// Where X has the window (screen pixels), and the last request of ours
	// that moved it: what X says before it read that request is stale.
	int32 fLeft;
	int32 fTop;
	uint32 fMoveSequence;
	bool fMoveRequested;
	bool fReparented;
	bool fShown;
	std::string fOutput;
};

#endif  // X11_WINDOW_H

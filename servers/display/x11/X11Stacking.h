// Keeps the notes (desktop-type windows of the server, notes mode) above
// any other desktop-type window: a desktop program's own desktop window
// (xfdesktop, nemo, caja, pcmanfm) is raised within the desktop layer when
// the user clicks it, and would hide the notes. Whenever the stacking may
// have changed (the window manager's _NET_CLIENT_LIST_STACKING, or a
// ConfigureNotify or MapNotify of a window on the root) it looks whether a
// foreign desktop window lies above a note, and asks the window manager to
// restack the note above it (_NET_RESTACK_WINDOW); without a window manager
// that keeps the list it restacks the windows itself. A desktop window that
// raises itself again at once is given up on for a while, so the two never
// fight without end.
//
// Ownership: owned by the X11Backend. Threading: its thread.
#ifndef X11_STACKING_H
#define X11_STACKING_H

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <map>
#include <vector>

class X11Backend;

class X11Stacking {
public:
	explicit X11Stacking(X11Backend& backend);

	// The stacking may have changed: restacks notes under a foreign desktop
	// window.
	void Check();
	// A root window's property changed: true when it is the stacking list
	// (then checked).
	bool PropertyChanged(xcb_atom_t atom);

	// Restacks made so far (tests).
	int32 CountRestacks() const { return fRestacks; }

	// At most this many restacks in kFightWindow; then none for as long.
	static const int32 kFightLimit = 20;
	static const bigtime_t kFightWindow = 2000000;

private:
	std::vector<xcb_window_t> _Stacking(bool* managed);
	bool _MayRestack();

	X11Backend& fBackend;
	// Whether each window stacked at the last check is of the desktop type.
	std::map<xcb_window_t, bool> fDesktopTypes;
	int32 fRestacks;
	bigtime_t fWindowStart;
	int32 fInWindow;
	bool fGaveUp;
};

#endif  // X11_STACKING_H

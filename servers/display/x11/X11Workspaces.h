// The window manager's desktops as the server's workspaces (EWMH): desktop
// n is workspace n, _NET_CURRENT_DESKTOP and _NET_NUMBER_OF_DESKTOPS on the
// root window say which is shown and how many there are, and a switch the
// server is asked for is asked of the window manager (a
// _NET_CURRENT_DESKTOP client message), whose answer (the property
// changed) the server follows.
//
// Ownership: owned by the X11Backend. Threading: its thread.
#ifndef X11_WORKSPACES_H
#define X11_WORKSPACES_H

#include <SupportDefs.h>

#include <xcb/xcb.h>

class X11Backend;

class X11Workspaces {
public:
	explicit X11Workspaces(X11Backend& backend);

	// Reads what the window manager keeps. false when it keeps no desktops
	// (no EWMH window manager): the server then keeps its own.
	bool Init();
	int32 Count() const { return fCount; }
	int32 Current() const { return fCurrent; }

	// A property of the root window changed; true, and the workspace now
	// shown, when the window manager switched.
	bool PropertyChanged(xcb_atom_t atom, int32* workspace);

	// Asks the window manager to show its desktop workspace. true when it
	// was asked (the switch comes as the property's change); false when it
	// already shows it or has no such desktop (the server switches on its
	// own).
	bool ShowWorkspace(int32 workspace);

private:
	int32 _Read(xcb_atom_t atom, int32 fallback);

	X11Backend& fBackend;
	int32 fCount;
	int32 fCurrent;
};

#endif  // X11_WORKSPACES_H

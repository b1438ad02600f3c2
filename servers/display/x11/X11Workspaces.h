// The window manager's desktops as the server's workspaces (EWMH): desktop
// n is workspace n, _NET_CURRENT_DESKTOP and _NET_NUMBER_OF_DESKTOPS on the
// root window say which is shown and how many there are, and a switch the
// server is asked for is asked of the window manager (a
// _NET_CURRENT_DESKTOP client message), whose answer the server follows.
//
// Ownership: owned by the X11Backend. Threading: its thread.
#ifndef X11_WORKSPACES_H
#define X11_WORKSPACES_H

#include "WorkspaceKeeper.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

class X11Backend;

class X11Workspaces : public WorkspaceKeeper {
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

	status_t RequestWorkspace(int32 workspace) override;

	// How long a switch waits for the window manager.
	static const bigtime_t kAnswerTimeout = 1000000;

private:
	int32 _Read(xcb_atom_t atom, int32 fallback);

	X11Backend& fBackend;
	int32 fCount;
	int32 fCurrent;
};

#endif  // X11_WORKSPACES_H

// The outer desktop's own workspaces, for a backend shown on a desktop that
// keeps them (x11: the window manager's desktops). The Desktop then asks it
// for every switch (a client's, a key's), and switches when the outer
// desktop did, also when the user switched there (InputEvent
// INPUT_WORKSPACE).
//
// Threading: the server's main thread.
#ifndef WORKSPACE_KEEPER_H
#define WORKSPACE_KEEPER_H

#include <SupportDefs.h>

class WorkspaceKeeper {
public:
	virtual ~WorkspaceKeeper() {}

	// Asks the outer desktop to show the workspace and waits (a moment at
	// most) for it to do so. B_OK once it did (the Desktop switches at
	// once); B_BAD_INDEX when it has no such workspace; B_TIMED_OUT when it
	// did not answer in time (the Desktop follows when it does).
	virtual status_t RequestWorkspace(int32 workspace) = 0;
};

#endif  // WORKSPACE_KEEPER_H

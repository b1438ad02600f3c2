// The window list of the team, kept for BApplication by the windows.
#ifndef _APPLICATION_PRIVATE_H
#define _APPLICATION_PRIVATE_H

#include <Application.h>

class BApplication::Private {
public:
	// A window registers itself when made and leaves when destroyed; the
	// list is the team's, with or without an application object.
	static void AddWindow(BWindow* window, BLooper* looper);
	static void RemoveWindow(BLooper* looper);
};

#endif  // _APPLICATION_PRIVATE_H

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
	// The port of the window a "Window" specifier names (by index, reverse
	// index or title). B_BAD_INDEX, B_NAME_NOT_FOUND, or
	// B_BAD_SCRIPT_SYNTAX for another form or a specifier without its
	// field.
	static status_t FindWindow(int32 form, BMessage* specifier, port_id* port);
};

#endif  // _APPLICATION_PRIVATE_H

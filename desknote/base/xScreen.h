// xScreen: the main screen, and for each of the 32 workspaces whether the
// Desktop shows a background image there.
//
// The table is read once, when the object is built, from the Desktop
// directory's "be:bgndimginfo" attribute, and never again: a change of the
// Desktop's background reaches only screens built afterwards. It is built on
// the thread that constructs the owner and only read afterwards.
#ifndef _X_SCREEN_H
#define _X_SCREEN_H

#include <Screen.h>

class xScreen : public BScreen {
public:
	xScreen();

	// Indexed by workspace number, 0 to 31: true when a background entry
	// of the Desktop names that workspace.
	bool fHasBackgroundImage[32];
};

#endif  // _X_SCREEN_H

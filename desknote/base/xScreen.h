// xScreen: the main screen, and for each of the 32 workspaces whether the
// Desktop shows a background image there.
//
// The table comes from the Desktop directory's "be:bgndimginfo" attribute.
// It is read when the object is built and again at every ReadBackgroundTable
// (the replicant asks before each update, so it always follows the
// Desktop's current settings). Threading: the owner's thread.
#ifndef _X_SCREEN_H
#define _X_SCREEN_H

#include <Screen.h>

class xScreen : public BScreen {
public:
	xScreen();

	// Reads the table again from the attribute. Every failure (no Desktop
	// directory, no attribute, a damaged one) leaves the affected entries
	// false.
	void ReadBackgroundTable();

	// Indexed by workspace number, 0 to 31: true when a background entry
	// of the Desktop names that workspace.
	bool fHasBackgroundImage[32];
};

#endif  // _X_SCREEN_H

// MenuWindow: the borderless window an open BPopUpMenu lives in, and the end
// of the menu's session: the choice handed to whoever waits for it, the
// chosen item invoked, the menu given back (or deleted) and the window gone.
//
// Threading: the window's own; Finish() from the window's thread (the
// menu's hooks).
#ifndef _MENU_WINDOW_H
#define _MENU_WINDOW_H

#include <Window.h>

#include <memory>

class BPopUpMenu;

namespace BPrivate {

class ModalResult;

class MenuWindow : public BWindow {
public:
	// frame: screen coordinates. The menu becomes the window's only view
	// until the session ends. result: where a synchronous Go() waits (NULL
	// when asynchronous).
	MenuWindow(BRect frame, BPopUpMenu* menu, std::shared_ptr<ModalResult> result,
		bool deliversMessage, bool deleteMenu);
	virtual ~MenuWindow();

	// Ends the session with the item at index chosen (-1: none), once the
	// menu's present hook has returned.
	void Finish(int32 index);

	virtual void MessageReceived(BMessage* message);
	virtual void WindowActivated(bool active);
	virtual bool QuitRequested();

private:
	void _Close(int32 index);

	BPopUpMenu* fMenu;
	std::shared_ptr<ModalResult> fResult;
	bool fDeliversMessage;
	bool fDeleteMenu;
	bool fFinishing;
	bool fClosed;
};

}  // namespace BPrivate

#endif  // _MENU_WINDOW_H

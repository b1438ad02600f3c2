// MenuWindow: a pop-up menu's window and the end of its session.

#include "MenuWindow.h"

#include <Message.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include "ModalResult.h"

namespace BPrivate {

namespace {

const uint32 kMenuDone = '_MDn';

}  // namespace

MenuWindow::MenuWindow(BRect frame, BPopUpMenu* menu, std::shared_ptr<ModalResult> result,
	bool deliversMessage, bool deleteMenu) :
	BWindow(frame, menu->Name() != NULL ? menu->Name() : "menu", B_NO_BORDER_WINDOW_LOOK,
		B_FLOATING_ALL_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE
			| B_WILL_ACCEPT_FIRST_CLICK),
	fMenu(menu),
	fResult(result),
	fDeliversMessage(deliversMessage),
	fDeleteMenu(deleteMenu),
	fFinishing(false),
	fClosed(false)
{
	menu->fMenuWindow = this;
	AddChild(menu);
	// The keys go to the menu.
	menu->MakeFocus(true);
}

MenuWindow::~MenuWindow()
{
	_Close(-1);
}

void MenuWindow::Finish(int32 index)
{
	if (fFinishing)
		return;
	fFinishing = true;
	BMessage done(kMenuDone);
	done.AddInt32("index", index);
	if (PostMessage(&done) != B_OK)
		_Close(index);
}

// Hands the menu back (or deletes it) and the answer over; from here on
// nothing of the menu may be touched.
void MenuWindow::_Close(int32 index)
{
	if (fClosed)
		return;
	fClosed = true;
	BPopUpMenu* menu = fMenu;
	fMenu = NULL;
	BMenuItem* item = menu->ItemAt(index);
	if (item == NULL)
		index = -1;
	else if (fDeliversMessage)
		item->Invoke();
	menu->RemoveSelf();
	menu->fMenuWindow = NULL;
	if (fResult != nullptr)
		fResult->Post(index);
	else if (fDeleteMenu)
		delete menu;
}

void MenuWindow::MessageReceived(BMessage* message)
{
	if (message->what == kMenuDone) {
		int32 index = -1;
		message->FindInt32("index", &index);
		_Close(index);
		Quit();
		return;
	}
	BWindow::MessageReceived(message);
}

void MenuWindow::WindowActivated(bool active)
{
	// Something else got the activation: a click outside the menu.
	if (!active)
		Finish(-1);
}

bool MenuWindow::QuitRequested()
{
	_Close(-1);
	return true;
}

}  // namespace BPrivate

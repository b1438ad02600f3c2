// BPopUpMenu: a list of items that pops up at a point of the screen, lets
// the user choose one, and closes.
//
// The menu shows in a borderless window of its own, above other windows, in
// the menu colours (ui_color B_MENU_...). The item under the pointer is
// highlighted; releasing a mouse button over an enabled item chooses it (a
// click, or a press that moved onto the item); Up, Down and Enter choose by
// keyboard. A click outside the menu (which takes the activation away from
// it), Escape, or a quit request close it without a choice.
//
// The menu is a view: while it is open it lives in its window and belongs
// to that window's thread; once Go() has returned (or, asynchronously, the
// menu has closed) it belongs to its owner again and may be opened again.
//
// Ownership: the menu owns its items. Threading: see Go().
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Messenger.h>
#include <View.h>

#include <memory>
#include <vector>

class BMenuItem;

namespace BPrivate {
class MenuWindow;
}

class _EXPORT BPopUpMenu : public BView {
public:
	// name: the view's name, may be NULL.
	BPopUpMenu(const char* name);
	// Deletes the items. Not while the menu is open.
	virtual ~BPopUpMenu();

	// Adds an item (owned by the menu from here on) at the end or at index
	// (0 .. CountItems()). False, and the item stays the caller's, for NULL,
	// an item already in a menu, a bad index, or while the menu is open.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// A line between groups of items.
	bool AddSeparatorItem();
	// Takes an item out; it belongs to the caller again. NULL / false when
	// it is not in the menu or while the menu is open.
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);
	// NULL outside 0 .. CountItems() - 1; owned by the menu.
	BMenuItem* ItemAt(int32 index) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	// -1 when the item is not in the menu.
	int32 IndexOf(const BMenuItem* item) const;
	// The first item with that label; NULL when none.
	BMenuItem* FindItem(const char* label) const;
	// Sets the target of every item. B_OK, or the first item's error.
	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger target);

	// Opens the menu with its top-left corner at screenWhere (moved so that
	// the menu stays on the screen) and lets the user choose.
	// deliversMessage: the chosen item is invoked. openAnyway: a mouse
	// button released in the menu but over no item leaves the menu open
	// (otherwise that closes it). async false: blocks until the menu closes
	// and returns the chosen item (owned by the menu), or NULL; called on a
	// window's thread, that window keeps drawing its updates meanwhile, as
	// BAlert::Go() does. async true: returns NULL at once; see
	// SetAsyncAutoDestruct(). NULL at once, too, for an empty menu or one
	// already open.
	BMenuItem* Go(BPoint screenWhere, bool deliversMessage = false, bool openAnyway = false,
		bool async = false);
	// With it set, a menu opened asynchronously deletes itself when it
	// closes: whoever opened it must not touch it after Go(). Off by
	// default.
	void SetAsyncAutoDestruct(bool autoDestruct) { fAutoDestruct = autoDestruct; }
	bool AsyncAutoDestruct() const { return fAutoDestruct; }

	// The size the items need; as Bounds() measures it.
	void GetPreferredSize(float* width, float* height);

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);

private:
	friend class BPrivate::MenuWindow;

	float _ItemHeight(const BMenuItem* item) const;
	BRect _ItemFrame(int32 index) const;
	int32 _ItemAt(BPoint where) const;
	void _Highlight(int32 index);
	void _Choose(int32 index);

	std::vector<BMenuItem*> fItems;
	int32 fHighlighted;
	bool fAutoDestruct;
	bool fOpenAnyway;
	bool fPressedInside;
	BPrivate::MenuWindow* fMenuWindow;
};

#endif  // _POP_UP_MENU_H

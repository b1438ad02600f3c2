// BMenuItem: one entry of a pop-up menu: a label and the message it sends
// when the user chooses it.
//
// Choosing an item invokes it: a copy of its message goes to its target
// with "when" (int64), "source" (pointer: the item) and "index" (int32: its
// place in the menu) added. A disabled item is drawn dimmed and cannot be
// chosen. A separator item (BPopUpMenu::AddSeparatorItem) is a line between
// groups of items; it has no label and is never chosen.
//
// Ownership: a menu owns its items and deletes them with itself; an item
// owns its message. Threading: while its menu is open, the menu's window
// thread uses the item; otherwise whoever owns the menu.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>
#include <String.h>

class BPopUpMenu;

class _EXPORT BMenuItem : public BInvoker {
public:
	// label: copied (NULL: empty). message: owned from here on, may be
	// NULL (the item then sends nothing). shortcut and modifiers are kept
	// for the platform's menus; a pop-up menu does not show or use them.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	// Owned by the item; never NULL.
	const char* Label() const { return fLabel.String(); }
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	bool IsSeparator() const { return fSeparator; }
	char Shortcut(uint32* modifiers = NULL) const;

	// The menu that holds the item; NULL before it is added.
	BPopUpMenu* Menu() const { return fMenu; }

	// As BInvoker::Invoke, with "index" also added. B_NOT_ALLOWED for a
	// disabled item or a separator.
	virtual status_t Invoke(BMessage* message = NULL);

private:
	friend class BPopUpMenu;

	// A separator (BPopUpMenu::AddSeparatorItem).
	BMenuItem();

	BString fLabel;
	bool fEnabled;
	bool fSeparator;
	char fShortcut;
	uint32 fModifiers;
	BPopUpMenu* fMenu;
};

#endif  // _MENU_ITEM_H

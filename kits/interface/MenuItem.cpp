// BMenuItem: a label and its invocation.

#include <MenuItem.h>

#include <Errors.h>
#include <Message.h>
#include <PopUpMenu.h>

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers) :
	BInvoker(message, NULL, NULL),
	fLabel(label != NULL ? label : ""),
	fEnabled(true),
	fSeparator(false),
	fShortcut(shortcut),
	fModifiers(modifiers),
	fMenu(NULL)
{
}

BMenuItem::BMenuItem() :
	BInvoker(),
	fEnabled(false),
	fSeparator(true),
	fShortcut(0),
	fModifiers(0),
	fMenu(NULL)
{
}

BMenuItem::~BMenuItem()
{
}

void BMenuItem::SetLabel(const char* label)
{
	fLabel.SetTo(label != NULL ? label : "");
	if (fMenu != NULL)
		fMenu->Invalidate();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (fSeparator)
		return;
	fEnabled = enabled;
	if (fMenu != NULL)
		fMenu->Invalidate();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != NULL)
		*modifiers = fModifiers;
	return fShortcut;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	if (!fEnabled || fSeparator)
		return B_NOT_ALLOWED;
	if (message == NULL)
		message = Message();
	if (message == NULL)
		return B_BAD_VALUE;
	BMessage copy(*message);
	copy.RemoveName("index");
	copy.AddInt32("index", fMenu != NULL ? fMenu->IndexOf(this) : -1);
	return InvokeWithSource(&copy, this);
}

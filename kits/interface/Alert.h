// BAlert: a modal window with a message, an icon and one to three buttons.
//
// The alert is centred on the screen, above the application's other
// windows, and has no title tab (its title names its window). The text is
// wrapped to the alert's width (explicit line breaks are kept). The icon,
// at the left on a darker stripe, says the alert's type; B_EMPTY_ALERT has
// neither. Buttons sit at the bottom right in the order given, the last
// one rightmost; it is the default button, which Enter presses.
//
// Life: the alert is made hidden; Go() shows it and the alert deletes
// itself once a button is pressed or it is asked to quit. Do not touch it
// after Go().
//
// Threading: Go() blocks its caller until the alert closes (asynchronous
// with Go(BInvoker*)). Called from a window's thread, it keeps that window
// drawing its pending updates while it waits; the window's other messages
// (mouse, keys, scripting) wait in its queue until the alert closes.
#ifndef _ALERT_H
#define _ALERT_H

#include <Window.h>

#include <memory>

class BButton;
class BInvoker;

namespace BPrivate {
class AlertView;
class ModalResult;
}  // namespace BPrivate

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT
};
static_assert(B_EMPTY_ALERT == 0 && B_INFO_ALERT == 1 && B_IDEA_ALERT == 2
		&& B_WARNING_ALERT == 3 && B_STOP_ALERT == 4,
	"the platform's alert types");

// How wide the buttons are: B_WIDTH_AS_USUAL, each its label's width but at
// least 75 pixels; B_WIDTH_FIXED, 75 pixels each (labels may be cut);
// B_WIDTH_FROM_WIDEST, each as wide as the widest label needs;
// B_WIDTH_FROM_LABEL, each exactly its label's width.
enum button_width {
	B_WIDTH_AS_USUAL = 0,
	B_WIDTH_FIXED,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL
};
static_assert(B_WIDTH_AS_USUAL == 0, "the platform's usual width");

class _EXPORT BAlert : public BWindow {
public:
	// title: the window's title; text: the message (UTF-8, copied; NULL:
	// none). button0 is the first button's label ("OK" when NULL); button1
	// and button2 may be NULL, and a NULL one ends the list (button2
	// without button1 is ignored).
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = NULL,
		const char* button2 = NULL, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);
	// Called by Quit(). An alert that goes without a pressed button makes
	// a waiting Go() return -1.
	virtual ~BAlert();

	// Shows the alert and blocks until a button is pressed: its 0-based
	// index, or -1 when the alert was closed otherwise (a quit request) or
	// when it was started before (Go(BInvoker*)). The alert deletes itself
	// as Go() returns.
	int32 Go();
	// Shows the alert and returns B_OK at once. When a button is pressed, a
	// copy of the invoker's message with "which" (int32, the button's index)
	// added is sent through the invoker; an alert closed otherwise sends
	// nothing. The alert owns the invoker from here on (and deletes it); a
	// NULL invoker sends nothing. B_ERROR when Go was called before.
	status_t Go(BInvoker* invoker);

	// NULL outside 0 .. CountButtons() - 1. Owned by the alert.
	BButton* ButtonAt(int32 index) const;
	int32 CountButtons() const { return fButtonCount; }
	alert_type Type() const { return fType; }

	virtual void MessageReceived(BMessage* message);

private:
	void _Layout(button_width width);
	void _Finish(int32 index);

	BPrivate::AlertView* fView;
	BButton* fButtons[3];
	int32 fButtonCount;
	alert_type fType;
	bool fStarted;
	BInvoker* fInvoker;
	std::shared_ptr<BPrivate::ModalResult> fResult;
};

#endif  // _ALERT_H

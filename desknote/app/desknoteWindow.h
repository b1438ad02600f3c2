// desknoteWindow: the creator's main window. A text field under the label
// "Type text here ..." and a "Create replicant..." button; each press of the
// button, or of Enter in the field, opens a replicant window of the field's
// text. Closing it ends the application.
#ifndef _DESKNOTE_WINDOW_H
#define _DESKNOTE_WINDOW_H

#include <Window.h>

class BTextControl;

// Sent by the text field and the button to the window; no fields.
const uint32 CREATE_REPLICANT = 'crea';

class desknoteWindow : public BWindow {
public:
	desknoteWindow();
	virtual ~desknoteWindow();

	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();

private:
	void InitGUI();

	BTextControl* fTextControl;
};

#endif  // _DESKNOTE_WINDOW_H

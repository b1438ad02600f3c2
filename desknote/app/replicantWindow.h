// replicantWindow: the preview window of a new text replicant, with a margin
// of 10 around it. The user drags the replicant from here onto the Desktop.
#ifndef _REPLICANT_WINDOW_H
#define _REPLICANT_WINDOW_H

#include <Window.h>

class replicantWindow : public BWindow {
public:
	// Made hidden; text is only read here, the replicant keeps a copy.
	replicantWindow(const char* text);
	virtual ~replicantWindow();

	virtual bool QuitRequested();

private:
	void InitGUI(const char* text);
};

#endif  // _REPLICANT_WINDOW_H

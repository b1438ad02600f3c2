#include "replicantWindow.h"

#include "desknoteReplicant.h"

#include <View.h>

replicantWindow::replicantWindow(const char* text) :
	BWindow(BRect(70, 70, 230, 170), "Replicant!", B_TITLED_WINDOW, B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE)
{
	InitGUI(text);
}

replicantWindow::~replicantWindow()
{
}

void replicantWindow::InitGUI(const char* text)
{
	BView* background = new BView(Bounds(), "background", B_FOLLOW_ALL_SIDES, 0);
	AddChild(background);

	desknoteReplicant* replicant = new desknoteReplicant(text);
	background->AddChild(replicant);

	BRect r = replicant->Bounds();
	r.InsetBy(-20, -20);
	ResizeTo(r.right, r.bottom);
}

bool replicantWindow::QuitRequested()
{
	return true;
}

#include "desknoteWindow.h"

#include "replicantWindow.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

desknoteWindow::desknoteWindow() :
	BWindow(BRect(70, 70, 240, 180), "desknote", B_TITLED_WINDOW,
		B_NOT_ZOOMABLE | B_NOT_RESIZABLE, B_CURRENT_WORKSPACE)
{
	InitGUI();
}

desknoteWindow::~desknoteWindow()
{
}

void desknoteWindow::InitGUI()
{
	BRect r = Bounds();

	BView* background = new BView(r, "background", B_FOLLOW_ALL_SIDES, 0);
	background->SetViewColor(make_color(216, 216, 216, 0));
	AddChild(background);

	r.InsetBy(10, 10);
	BBox* box = new BBox(r, NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	background->AddChild(box);
	box->SetLabel("Type text here ...");

	// In the box's coordinates; the control makes itself one line high.
	r.InsetBy(10, 10);
	r.OffsetBy(-10, 0);
	fTextControl = new BTextControl(r, "text_view", "", "", new BMessage(CREATE_REPLICANT),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fTextControl->SetDivider(0);
	box->AddChild(fTextControl);
	fTextControl->MakeFocus(true);

	box->ResizeTo(box->Bounds().Width(), 10 + fTextControl->Bounds().bottom + 20);

	float boxBottom = box->Bounds().bottom;
	BButton* button = new BButton(BRect(20, boxBottom + 25, 120, boxBottom + 45), "create",
		"Create replicant...", new BMessage(CREATE_REPLICANT), B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_NAVIGABLE);
	button->ResizeToPreferred();
	background->AddChild(button);
}

void desknoteWindow::MessageReceived(BMessage* message)
{
	if (message->what == CREATE_REPLICANT) {
		replicantWindow* window = new replicantWindow(fTextControl->Text());
		window->Show();
	} else
		BWindow::MessageReceived(message);
}

bool desknoteWindow::QuitRequested()
{
	be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

// BAlert: layout, the modal wait and the end of an alert.

#include <Alert.h>

#include <Button.h>
#include <Invoker.h>
#include <Message.h>
#include <Screen.h>

#include "AlertView.h"
#include "ModalResult.h"

#include <math.h>

#include <algorithm>

using BPrivate::AlertView;
using BPrivate::ModalResult;

namespace {

const uint32 kButtonPressed = '_ALB';
const float kWidth = 310;
const float kUsualButtonWidth = 75;
const float kButtonSpacing = 10;
// The space between the text (or icon) and the buttons.
const float kButtonGap = 12;

}  // namespace

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type) :
	BWindow(BRect(100, 100, 100 + kWidth, 200), title, B_MODAL_WINDOW_LOOK,
		B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE),
	fButtonCount(0),
	fType(type),
	fStarted(false),
	fInvoker(NULL)
{
	fView = new AlertView(Bounds(), type, text);
	AddChild(fView);

	const char* labels[3] = {button0 != NULL ? button0 : "OK", button1,
		button1 != NULL ? button2 : NULL};
	for (int32 i = 0; i < 3 && labels[i] != NULL; i++) {
		BMessage* message = new BMessage(kButtonPressed);
		message->AddInt32("which", i);
		fButtons[i] = new BButton(BRect(0, 0, 10, 10), labels[i], labels[i], message,
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
		fButtonCount++;
	}
	for (int32 i = fButtonCount; i < 3; i++)
		fButtons[i] = NULL;
	fButtons[fButtonCount - 1]->MakeDefault(true);
	_Layout(width);
	for (int32 i = 0; i < fButtonCount; i++)
		fView->AddChild(fButtons[i]);
}

BAlert::~BAlert()
{
	if (fResult != nullptr)
		fResult->Post(-1);
	delete fInvoker;
}

void BAlert::_Layout(button_width width)
{
	float widths[3] = {0, 0, 0};
	float heights[3] = {0, 0, 0};
	float widest = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		fButtons[i]->GetPreferredSize(&widths[i], &heights[i]);
		// The default button's frame does not count towards its label's room.
		float frame = fButtons[i]->IsDefault() ? 6 : 0;
		widest = std::max(widest, widths[i] - frame);
	}
	float total = 0;
	for (int32 i = 0; i < fButtonCount; i++) {
		float frame = fButtons[i]->IsDefault() ? 6 : 0;
		switch (width) {
			case B_WIDTH_FIXED:
				widths[i] = kUsualButtonWidth + frame;
				break;
			case B_WIDTH_FROM_WIDEST:
				widths[i] = widest + frame;
				break;
			case B_WIDTH_FROM_LABEL:
				break;
			case B_WIDTH_AS_USUAL:
			default:
				widths[i] = std::max(widths[i], kUsualButtonWidth + frame);
				break;
		}
		total += widths[i] + 1;
	}
	total += (fButtonCount - 1) * kButtonSpacing;

	float margin = AlertView::kMargin;
	float windowWidth = std::max(kWidth, fView->TextLeft() + total + margin);
	float textHeight = fView->WrapText(windowWidth - fView->TextLeft() - margin);
	float contentBottom = std::max(fView->IconBottom(), fView->TextTop() + textHeight - 1);
	float buttonHeight = 0;
	for (int32 i = 0; i < fButtonCount; i++)
		buttonHeight = std::max(buttonHeight, heights[i]);
	float buttonTop = contentBottom + kButtonGap;
	float windowHeight = buttonTop + buttonHeight + margin;
	ResizeTo(windowWidth, windowHeight);

	// Right to left from the last button; each centred on the row.
	float right = windowWidth - margin;
	for (int32 i = fButtonCount - 1; i >= 0; i--) {
		float top = buttonTop + floorf((buttonHeight - heights[i]) / 2);
		fButtons[i]->MoveTo(right - widths[i], top);
		fButtons[i]->ResizeTo(widths[i], heights[i]);
		right -= widths[i] + 1 + kButtonSpacing;
	}

	BScreen screen;
	BRect frame = screen.Frame();
	if (frame.IsValid()) {
		MoveTo(roundf(frame.left + (frame.Width() - windowWidth) / 2),
			roundf(frame.top + (frame.Height() - windowHeight) / 3));
	}
}

BButton* BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= fButtonCount)
		return NULL;
	return fButtons[index];
}

int32 BAlert::Go()
{
	if (fStarted)
		return -1;
	BLooper* caller = BLooper::LooperForThread(find_thread(NULL));
	fStarted = true;
	std::shared_ptr<ModalResult> result = std::make_shared<ModalResult>();
	fResult = result;
	Show();
	// From here on the alert may be gone at any moment: only locals.
	return result->Wait(dynamic_cast<BWindow*>(caller));
}

status_t BAlert::Go(BInvoker* invoker)
{
	if (fStarted) {
		delete invoker;
		return B_ERROR;
	}
	fStarted = true;
	fInvoker = invoker;
	Show();
	return B_OK;
}

void BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		int32 which;
		if (message->FindInt32("which", &which) == B_OK && which >= 0 && which < fButtonCount) {
			_Finish(which);
			return;
		}
	}
	BWindow::MessageReceived(message);
}

void BAlert::_Finish(int32 index)
{
	if (fInvoker != NULL && fInvoker->Message() != NULL) {
		BMessage message(*fInvoker->Message());
		message.RemoveName("which");
		message.AddInt32("which", index);
		fInvoker->Invoke(&message);
	}
	if (fResult != nullptr)
		fResult->Post(index);
	Quit();
}

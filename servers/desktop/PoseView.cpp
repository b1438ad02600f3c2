// PoseView: the Desktop's background.

#include "PoseView.h"

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Screen.h>

#include <stdio.h>
#include <string.h>

PoseView::PoseView(BRect frame)
	:
	BView(frame, "PoseView", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
	fBackground(NULL),
	fWorkspace(0)
{
	// Draw() covers every pixel; nothing needs erasing first.
	SetViewColor(B_TRANSPARENT_32_BIT);
}

PoseView::~PoseView()
{
	delete fBackground;
}

void PoseView::AttachedToWindow()
{
	BView::AttachedToWindow();
	fWorkspace = current_workspace();
	ReloadBackground();
}

void PoseView::WorkspaceActivated(int32 workspace)
{
	if (workspace < 0 || workspace >= BackgroundSettings::kWorkspaceCount)
		return;
	fWorkspace = workspace;
	_Paint();
}

void PoseView::ReloadBackground()
{
	status_t status = fSettings.ReadFromDesktop();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
		BString problem;
		problem << "the Desktop's background settings cannot be read: " << strerror(status);
		if (problem != fLastProblem)
			fprintf(stderr, "desktop_host: %s\n", problem.String());
		fLastProblem = problem;
	}
	_Paint();
}

void PoseView::FrameResized(float width, float height)
{
	_Paint();
}

void PoseView::_Paint()
{
	BRect bounds = Bounds();
	if (fBackground == NULL || fBackground->Bounds().Width() != bounds.Width()
		|| fBackground->Bounds().Height() != bounds.Height()) {
		delete fBackground;
		fBackground = new BBitmap(BRect(0, 0, bounds.Width(), bounds.Height()), B_RGB32);
		if (fBackground->InitCheck() != B_OK) {
			delete fBackground;
			fBackground = NULL;
		}
	}
	rgb_color color = BScreen().DesktopColor((uint32)fWorkspace);
	if (fBackground != NULL) {
		BPrivate::Surface surface(fBackground->Bits(), fBackground->Bounds().IntegerWidth() + 1,
			fBackground->Bounds().IntegerHeight() + 1, fBackground->BytesPerRow(), B_RGB32);
		status_t status = fPainter.Paint(surface, color, fSettings, fWorkspace);
		BString problem;
		const BackgroundEntry* entry = fSettings.EntryFor(fWorkspace);
		if (status != B_OK && entry != NULL) {
			problem << "the background image " << entry->path << " of workspace "
				<< fWorkspace << " cannot be shown: " << strerror(status);
		}
		if (!problem.IsEmpty() && problem != fLastProblem)
			fprintf(stderr, "desktop_host: %s\n", problem.String());
		fLastProblem = problem;
	}
	SetHighColor(color);
	Invalidate();
}

void PoseView::Draw(BRect updateRect)
{
	if (fBackground == NULL) {
		FillRect(updateRect);
		return;
	}
	SetDrawingMode(B_OP_COPY);
	DrawBitmap(fBackground, updateRect, updateRect);
}

void PoseView::MessageReceived(BMessage* message)
{
	if (message->what == B_RESTORE_BACKGROUND_IMAGE) {
		ReloadBackground();
		return;
	}
	BView::MessageReceived(message);
}

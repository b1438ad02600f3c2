// PoseView: the Desktop's background.

#include "PoseView.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <Screen.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "ServerProtocol.h"

#include <stdio.h>
#include <string.h>

namespace {

bool SameImage(const BackgroundEntry* one, const BackgroundEntry* other)
{
	bool oneHas = one != NULL && !one->path.IsEmpty();
	bool otherHas = other != NULL && !other->path.IsEmpty();
	if (!oneHas || !otherHas)
		return oneHas == otherHas;
	return one->path == other->path && one->mode == other->mode && one->offset == other->offset;
}

}  // namespace

PoseView::PoseView(BRect frame) :
	BView(frame, "PoseView", B_FOLLOW_ALL, B_WILL_DRAW | B_FRAME_EVENTS),
	fBackground(NULL),
	fWorkspace(0),
	fColorFilter(NULL)
{
	// Draw() covers every pixel; nothing needs erasing first.
	SetViewColor(B_TRANSPARENT_32_BIT);
}

PoseView::~PoseView()
{
	delete fColorFilter;
	delete fBackground;
}

void PoseView::AttachedToWindow()
{
	BView::AttachedToWindow();
	fWorkspace = current_workspace();
	fColorFilter = new BMessageFilter(DS_DESKTOP_COLOR_CHANGED, _ColorChangeArriving);
	Window()->AddFilter(fColorFilter);
	// Settings written by anyone, with or without B_RESTORE_BACKGROUND_IMAGE.
	BPath desktop;
	if (find_directory(B_DESKTOP_DIRECTORY, &desktop, false, NULL) == B_OK)
		fWatcher.Start(desktop.Path(), BMessenger(this), kSettingsChanged);
	_ReadSettings();
	_Paint();
}

void PoseView::DetachedFromWindow()
{
	fWatcher.Stop();
	Window()->RemoveFilter(fColorFilter);
	delete fColorFilter;
	fColorFilter = NULL;
	BView::DetachedFromWindow();
}

filter_result PoseView::_ColorChangeArriving(BMessage* message, BHandler** target,
	BMessageFilter* filter)
{
	BWindow* window = static_cast<BWindow*>(filter->Looper());
	PoseView* view = window != NULL ? dynamic_cast<PoseView*>(window->FindView("PoseView"))
									: NULL;
	int32 workspace;
	if (view != NULL && message->FindInt32("workspace", &workspace) == B_OK)
		view->DesktopColorChanged(workspace);
	return B_SKIP_MESSAGE;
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
	_ReadSettings();
	_Paint();
	_TellReplicants();
}

void PoseView::DesktopColorChanged(int32 workspace)
{
	if (workspace != fWorkspace)
		return;
	_Paint();
	_TellReplicants();
}

// The Desktop directory's attributes changed: repaints when what the painted
// workspace shows changed (the watcher hears every attribute, and a write
// may come in several steps).
void PoseView::_SettingsChanged()
{
	BackgroundEntry before;
	const BackgroundEntry* entry = fSettings.EntryFor(fWorkspace);
	bool hadEntry = entry != NULL;
	if (hadEntry)
		before = *entry;
	_ReadSettings();
	if (SameImage(hadEntry ? &before : NULL, fSettings.EntryFor(fWorkspace)))
		return;
	_Paint();
	_TellReplicants();
}

// What a switch to the painted workspace would show the window's own
// filters (the replicants' among them), at once: the background they
// capture is repainted already.
void PoseView::_TellReplicants()
{
	BWindow* window = Window();
	if (window == NULL)
		return;
	BMessage activated(B_WORKSPACE_ACTIVATED);
	activated.AddInt64("when", system_time());
	activated.AddInt32("workspace", fWorkspace);
	activated.AddBool("active", true);
	BLooper::Private(window).ApplyFilters(window->FilterList(), &activated, window);
}

void PoseView::_ReadSettings()
{
	status_t status = fSettings.ReadFromDesktop();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
		BString problem;
		problem << "the Desktop's background settings cannot be read: " << strerror(status);
		if (problem != fLastProblem)
			fprintf(stderr, "desktop_host: %s\n", problem.String());
		fLastProblem = problem;
	}
}

void PoseView::FrameResized(float width, float height)
{
	_Paint();
}

void PoseView::_Paint()
{
	rgb_color color = BScreen().DesktopColor((uint32)fWorkspace);
	if (color.alpha == 0) {
		// The outer desktop shows its own background here: the Desktop
		// paints nothing (a transparent fill), so what lies under the notes
		// shows through them.
		delete fBackground;
		fBackground = NULL;
		SetHighColor(color);
		Invalidate();
		return;
	}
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
	if (fBackground != NULL) {
		BPrivate::Surface surface(fBackground->Bits(), fBackground->Bounds().IntegerWidth() + 1,
			fBackground->Bounds().IntegerHeight() + 1, fBackground->BytesPerRow(), B_RGB32);
		status_t status = fPainter.Paint(surface, color, fSettings, fWorkspace);
		BString problem;
		const BackgroundEntry* entry = fSettings.EntryFor(fWorkspace);
		if (status != B_OK && entry != NULL) {
			problem << "the background image " << entry->path << " of workspace " << fWorkspace
					<< " cannot be shown: " << strerror(status);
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
	if (message->what == kSettingsChanged) {
		_SettingsChanged();
		return;
	}
	BView::MessageReceived(message);
}

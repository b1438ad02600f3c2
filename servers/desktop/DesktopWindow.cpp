// DesktopWindow: the Desktop, its shelf and the saving of the shelf.

#include "DesktopWindow.h"

#include "BackgroundSettings.h"
#include "NoteRegions.h"
#include "PoseView.h"
#include "ShelfSaver.h"

#include <Application.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Shelf.h>

DesktopWindow::DesktopWindow(BRect frame, const char* shelfPath,
	std::chrono::milliseconds saveDelay) :
	BWindow(frame, "Desktop", B_NO_BORDER_WINDOW_LOOK, B_DESKTOP_WINDOW_FEEL,
		B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE
			| B_ASYNCHRONOUS_CONTROLS,
		B_ALL_WORKSPACES)
{
	// The order matters: the shelf needs its container view, the saver needs the shelf, and
	// NoteRegions needs both. The filter comes last because it uses the saver and the regions for
	// each message.
	fPoseView = new PoseView(Bounds());
	AddChild(fPoseView);
	fShelf = new BShelf(fPoseView, true, "Desktop");
	fShelf->SetDisplaysZombies(true);
	fSaver = new ShelfSaver(fShelf, shelfPath, BMessenger(this), saveDelay);
	fNoteRegions = new NoteRegions(fPoseView, fShelf);
	AddCommonFilter(new BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, _MessageArriving));
}

DesktopWindow::~DesktopWindow()
{
	// The last flush needs the shelf alive, so the shelf is deleted after its two users. The views
	// go later, in BWindow's destructor.
	fSaver->Flush();
	delete fSaver;
	delete fNoteRegions;
	delete fShelf;
}

filter_result DesktopWindow::_MessageArriving(BMessage* message, BHandler** target,
	BMessageFilter* filter)
{
	DesktopWindow* window = static_cast<DesktopWindow*>(filter->Looper());
	switch (message->what) {
		// The saver's own message must not count as a change, or each snapshot would announce
		// another one.
		case ShelfSaver::kSnapshotMessage:
			return B_DISPATCH_MESSAGE;
		case B_WORKSPACE_ACTIVATED:
		{
			// The message is also sent for the workspace being left, with "active" false; only the
			// one being entered is painted.
			bool active = false;
			int32 workspace;
			if (message->FindBool("active", &active) == B_OK && active
				&& message->FindInt32("workspace", &workspace) == B_OK)
				window->fPoseView->WorkspaceActivated(workspace);
			break;
		}
	}
	window->fSaver->NoteChange();
	window->fNoteRegions->Update();
	return B_DISPATCH_MESSAGE;
}

void DesktopWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kRestoreMessage:
			fSaver->Restore();
			return;
		case ShelfSaver::kSnapshotMessage:
			fSaver->Snapshot();
			return;
		case B_RESTORE_BACKGROUND_IMAGE:
			fPoseView->ReloadBackground();
			return;
	}
	BWindow::MessageReceived(message);
}

void DesktopWindow::ScreenChanged(BRect screenFrame, color_space mode)
{
	// BRect widths are one less than the pixel count, and ResizeTo() takes the same measure: a
	// screen 1024 pixels wide passes 1023.
	MoveTo(screenFrame.LeftTop());
	ResizeTo(screenFrame.Width(), screenFrame.Height());
}

bool DesktopWindow::QuitRequested()
{
	// Returning false keeps the window open for now; the application's QuitRequested() then saves
	// the shelf and ends the window through Quit(), which does not ask here again.
	be_app->PostMessage(B_QUIT_REQUESTED);
	return false;
}

status_t DesktopWindow::FlushShelf()
{
	return fSaver->Flush();
}

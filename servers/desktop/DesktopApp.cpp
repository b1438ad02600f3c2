// DesktopApp: the desktop host's application.

#include "DesktopApp.h"

#include "BackgroundSettings.h"
#include "DesktopWindow.h"
#include "ServiceNotify.h"

#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Screen.h>

#include "LooperPrivate.h"

#include <stdio.h>
#include <string.h>

const char* const DesktopApp::kSignature = "application/x-vnd.Be-TRAK";

namespace {

// The screen when no display server answers: the window still works, on
// its own buffer.
const BRect kFallbackFrame(0, 0, 1023, 767);

}  // namespace

DesktopApp::DesktopApp(const char* shelfPath, std::chrono::milliseconds saveDelay) :
	BApplication(kSignature),
	fShelfPath(shelfPath != NULL ? shelfPath : ""),
	fHasShelfPath(shelfPath != NULL),
	fSaveDelay(saveDelay),
	fWindow(NULL)
{
	// The lookup does not create the directory. If it fails, the path stays empty and
	// ResolveSpecifier() skips its match by path.
	BPath desktop;
	if (find_directory(B_DESKTOP_DIRECTORY, &desktop, false) == B_OK)
		fDesktopPath = desktop.Path();
}

DesktopApp::~DesktopApp()
{
}

void DesktopApp::ReadyToRun()
{
	BScreen screen;
	BRect frame = screen.Frame();
	if (!frame.IsValid()) {
		fprintf(stderr, "desktop_host: no display server answers; the Desktop is not shown\n");
		frame = kFallbackFrame;
	}
	fWindow = new DesktopWindow(frame, fHasShelfPath ? fShelfPath.String() : NULL, fSaveDelay);
	fWindow->PostMessage(DesktopWindow::kRestoreMessage);
	fWindow->Show();
	// Every query from now on is queued after the restore: the shelf
	// answers it with the saved replicants.
	BPrivate::NotifyServiceReady("the Desktop answers");
}

void DesktopApp::MessageReceived(BMessage* message)
{
	// Until ReadyToRun() has made the window there is nobody to pass this to, and the message
	// takes the default route.
	if (message->what == B_RESTORE_BACKGROUND_IMAGE && fWindow != NULL) {
		fWindow->PostMessage(message);
		return;
	}
	BApplication::MessageReceived(message);
}

bool DesktopApp::QuitRequested()
{
	// FlushShelf() and Quit() both need the window locked. A failed save is only reported and does
	// not stop the quit. Quit() destroys the window and its lock with it, so there is no Unlock(),
	// and the pointer is cleared at once.
	if (fWindow != NULL && fWindow->Lock()) {
		status_t status = fWindow->FlushShelf();
		if (status != B_OK)
			fprintf(stderr, "desktop_host: the shelf could not be saved before quitting: %s\n",
				strerror(status));
		fWindow->Quit();
		fWindow = NULL;
	}
	return true;
}

BHandler* DesktopApp::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	const char* name;
	if (fWindow != NULL && property != NULL && strcmp(property, "Window") == 0
		&& what == B_NAME_SPECIFIER && !fDesktopPath.IsEmpty()
		&& specifier->FindString("name", &name) == B_OK && fDesktopPath == name) {
		// The "Window" specifier is resolved here, so it is popped and the window goes on with the
		// next one. Detaching keeps the application's looper from deleting the message after this
		// call; if forwarding fails, it is still ours to delete. Returning NULL tells the looper
		// that no handler here is to receive it.
		message->PopSpecifier();
		BMessage* forwarded = DetachCurrentMessage();
		if (BLooper::Private::ForwardToPort(BLooper::Private(fWindow).Port(), forwarded)
			!= B_OK)
			delete forwarded;
		return NULL;
	}
	return BApplication::ResolveSpecifier(message, index, specifier, what, property);
}

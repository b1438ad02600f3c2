// DesktopApp: the desktop host, "application/x-vnd.Be-TRAK". It makes the
// Desktop window over the whole screen and answers the scripting that finds
// the Desktop shelf; besides the title "Desktop", "Window" by name also
// takes the Desktop directory's path (the title older clients use, e.g.
// "/home/user/Desktop"). B_RESTORE_BACKGROUND_IMAGE ('Tbgr'), which the
// control tool sends after rewriting the background attribute, goes on to
// the Desktop window.
//
// Quitting (B_QUIT_REQUESTED, SIGTERM) writes the shelf (once it has been
// restored: before, there is nothing to write), then ends the window and the
// application. main() has refused to make the application while another
// Desktop runs (desktop_host.rdef, ShelfLock.h).
//
// Threading: as BApplication.
#ifndef DESKTOP_APP_H
#define DESKTOP_APP_H

#include <Application.h>
#include <String.h>

#include <chrono>

class DesktopWindow;

class DesktopApp : public BApplication {
public:
	static const char* const kSignature;

	// shelfPath: the save file (NULL: the default). saveDelay: how long a
	// change may wait before it is written (ShelfSaver.h).
	DesktopApp(const char* shelfPath, std::chrono::milliseconds saveDelay);
	virtual ~DesktopApp();

	virtual void ReadyToRun();
	virtual void MessageReceived(BMessage* message);
	virtual bool QuitRequested();
	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);

private:
	BString fShelfPath;
	bool fHasShelfPath;
	std::chrono::milliseconds fSaveDelay;
	BString fDesktopPath;
	DesktopWindow* fWindow;
};

#endif  // DESKTOP_APP_H

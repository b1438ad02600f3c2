// DesktopWindow: the window "Desktop". It covers the whole screen behind
// every other window, on all workspaces, with no frame of the server's
// (B_NO_BORDER_WINDOW_LOOK, B_DESKTOP_WINDOW_FEEL). Its first child is the
// PoseView, which paints the background and carries the Desktop shelf; the
// shelf displays zombies and is saved by a ShelfSaver.
//
// Every message the window handles passes a common filter first: it tells
// the saver that the replicants may change, tells the display server where
// the replicants lie when that changed (NoteRegions), and on
// B_WORKSPACE_ACTIVATED
// has the PoseView paint the new workspace before the replicants' own
// filters see the switch (they capture the desktop under them).
//
// Life: made by the application, restores the shelf with kRestoreMessage
// (posted before Show(), so that queries wait for the whole shelf). The
// application quits it; the window deletes the shelf before its views go.
// Quit before the restore, it writes nothing (ShelfSaver.h).
//
// Threading: as BWindow.
#ifndef DESKTOP_WINDOW_H
#define DESKTOP_WINDOW_H

#include <MessageFilter.h>
#include <Window.h>

#include <chrono>

class BShelf;
class NoteRegions;
class PoseView;
class ShelfSaver;

class DesktopWindow : public BWindow {
public:
	static const uint32 kRestoreMessage = 'Drst';

	// frame: the screen's. shelfPath: the save file (NULL: the default).
	// saveDelay: how long a change may wait before it is written.
	DesktopWindow(BRect frame, const char* shelfPath, std::chrono::milliseconds saveDelay);
	virtual ~DesktopWindow();

	virtual void MessageReceived(BMessage* message);
	// The Desktop covers the screen, also when the screen grows or shrinks
	// (the notes keep their places; those off every output stay hidden).
	virtual void ScreenChanged(BRect screenFrame, color_space mode);
	// The Desktop goes only with the application: asks it to quit.
	virtual bool QuitRequested();

	// Writes the shelf now (blocking); with the window locked.
	status_t FlushShelf();

	PoseView* Pose() const { return fPoseView; }
	BShelf* Shelf() const { return fShelf; }

private:
	static filter_result _MessageArriving(BMessage* message, BHandler** target,
		BMessageFilter* filter);

	PoseView* fPoseView;
	BShelf* fShelf;
	ShelfSaver* fSaver;
	NoteRegions* fNoteRegions;
};

#endif  // DESKTOP_WINDOW_H

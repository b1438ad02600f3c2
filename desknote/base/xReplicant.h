// xReplicant: the base of desknote's replicant views.
//
// A view with a dragger in its bottom-right corner that works in one of two
// modes, fixed by the constructor that built it:
// - in-application mode (built from a frame and a name, in the creator's
//   preview window): an ordinary view erased in the panel colour;
// - replicant mode (built from an archive by the Desktop's shelf): the view
//   looks transparent. Where the current workspace has a Desktop background
//   image it hides itself, lets the window repaint the desktop it covered,
//   waits 50 ms on a thread of its own, captures the screen under itself,
//   shows itself again and paints that capture as its background ("posing").
//   Elsewhere it fills itself with the workspace's desktop colour. It does
//   this again when attached, moved, resized, clicked and when the workspace
//   is activated (the Desktop also tells it so when a workspace's picture or
//   colour changes), each time with the Desktop's background settings as
//   they are then. Of a view partly off the screen the capture holds the
//   part on the screen, and the rest is filled with the desktop colour.
//
// A subclass draws its content over the background after calling Draw(),
// and changes its size only with xResizeTo(). Everything runs on the thread
// of the window that holds the view, but for the posing thread, which only
// sleeps and posts one message.
#ifndef _X_REPLICANT_H
#define _X_REPLICANT_H

#include <View.h>

#include "xScreen.h"

class BBitmap;
class BDragger;
class xMessageFilter;

// Sent by the posing thread to its view once the desktop has been repainted.
const uint32 TAKE_SCREEN_SHOT = '_scr';

class xReplicant : public BView {
public:
	// Replicant mode.
	xReplicant(BMessage* archive);
	// In-application mode: frame in the parent's coordinates.
	xReplicant(BRect frame, const char* name);
	virtual ~xReplicant();

	virtual status_t Archive(BMessage* archive, bool deep = true) const;
	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void FrameMoved(BPoint newPosition);

	// Resizes the view, moves the dragger into the new corner and updates
	// the background.
	virtual void xResizeTo(float width, float height);

	// Called by the workspace filter; the number is not used, the current
	// workspace is asked again.
	void WorkspaceChanged(int32 workspace);

protected:
	// True in replicant mode.
	bool fIsReplicant;

private:
	void AddDragger();
	void UpdateBackgroundTransparency();
	void PoseForScreenShot();
	void TakeScreenShot();
	status_t CaptureScreen(BRect frame, BBitmap** capture);

	BRect fBounds;
	// Unset (not a number) until first recorded: any position counts as new.
	BPoint fScreenOrigin;
	bool fHaveScreenShot;
	BBitmap* fScreenShot;
	bool fPosing;
	BDragger* fDragger;
	xMessageFilter* fWorkspaceFilter;
	xScreen fScreen;
	// The desktop colour last chosen; Draw fills with it.
	rgb_color fBackgroundColor;
};

#endif  // _X_REPLICANT_H

// PoseView: the Desktop window's first child. It paints the current
// workspace's background (the image that the Desktop directory's
// "be:bgndimginfo" names for the workspace, placed by its mode, over the
// workspace's desktop colour; the colour alone when no entry names it) and
// is the container view of the Desktop shelf: the replicants are its
// children, in shelf order.
//
// The background is painted once into a bitmap the size of the view when
// the workspace or the settings change, and copied from there on every
// update, so drawing never decodes or scales.
//
// Messages: B_RESTORE_BACKGROUND_IMAGE ('Tbgr') re-reads the attribute and
// the colour and repaints; so does a change of the Desktop directory's
// attributes (a BackgroundWatcher's kSettingsChanged) when it changes what
// the painted workspace shows; the window calls WorkspaceActivated() on a
// switch;
// the display server's DS_DESKTOP_COLOR_CHANGED, caught by a filter the view
// adds to its window, repaints when it is the painted workspace's colour.
// After such a change of the painted workspace's background the view runs a
// B_WORKSPACE_ACTIVATED of that workspace through the window's own filters,
// as a switch to it would: the replicants' workspace filters then look at
// the desktop under them again, which is already repainted.
//
// Ownership and threading: as BView (the Desktop window's thread).
#ifndef POSE_VIEW_H
#define POSE_VIEW_H

#include "BackgroundPainter.h"
#include "BackgroundSettings.h"
#include "BackgroundWatcher.h"

#include <MessageFilter.h>
#include <String.h>
#include <View.h>

class BBitmap;

class PoseView : public BView {
public:
	// From the view's BackgroundWatcher.
	static const uint32 kSettingsChanged = 'Pbgw';

	// frame: the whole window.
	explicit PoseView(BRect frame);
	virtual ~PoseView();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void FrameResized(float width, float height);
	virtual void MessageReceived(BMessage* message);

	// The workspace (0 to 31) became the current one: paint its background.
	void WorkspaceActivated(int32 workspace);
	// Reads the attribute and the colour again, repaints and tells the
	// replicants.
	void ReloadBackground();
	// The desktop colour of workspace changed: repaints and tells the
	// replicants when it is the painted one.
	void DesktopColorChanged(int32 workspace);

	int32 PaintedWorkspace() const { return fWorkspace; }

private:
	static filter_result _ColorChangeArriving(BMessage* message, BHandler** target,
		BMessageFilter* filter);
	void _ReadSettings();
	void _SettingsChanged();
	void _Paint();
	void _TellReplicants();

	BackgroundSettings fSettings;
	BackgroundPainter fPainter;
	BBitmap* fBackground;
	int32 fWorkspace;
	// On the window while the view is attached; the view owns it.
	BMessageFilter* fColorFilter;
	BackgroundWatcher fWatcher;
	// The last problem reported on standard error, so a broken image is
	// reported once, not at every repaint.
	BString fLastProblem;
};

#endif  // POSE_VIEW_H

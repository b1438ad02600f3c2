// BDragger: the small handle by which the user takes a view (a replicant)
// away, and which opens the replicant's menu.
//
// The dragger is a view named "_dragger_" that draws an 8 x 8 handle of its
// own in the bottom-right corner of its bounds; its view colour and low
// colour are B_TRANSPARENT_COLOR, so only the handle shows. Its relation to
// its target is one of:
//   TARGET_IS_PARENT   the dragger is a child of the target (the usual
//                      case); a dragger that lies outside its parent's
//                      bounds when attached moves to the parent's
//                      bottom-right corner;
//   TARGET_IS_CHILD    the target is the dragger's (first) child;
//   TARGET_IS_SIBLING  both have the same parent.
// It is worked out when the dragger is attached; a dragger made without a
// target (or from an archive) takes its parent as the target, unless a
// shelf that adds it beside its replicant's view gives it that view.
//
// Mouse: a secondary click, in a shelf only, opens the menu at once; a
// primary press released before the pointer moves 4 pixels opens it too. A
// press that moves 4 pixels or more within the double-click interval drags
// the replicant away (BView::DragMessage): what is dragged is the target's
// deep archive (with the child relation, the dragger's, which holds the
// target; with the sibling relation, the target's with the dragger's as
// "__widget"), with what B_ARCHIVED_OBJECT and "be:actions" (int32)
// B_TRASH_TARGET, and a translucent image of it taken from the window's
// pixels, the pointer where it was pressed; the dragger is the return
// address. When the receiver answers B_TRASH_TARGET, a dragger in a shelf
// has its replicant removed (the delete command below); elsewhere an alert
// says the replicant cannot be deleted from its original application. A
// press that moves later opens the menu when released.
//
// The menu ("Shelf") has "About <target's name>…", which sends
// B_ABOUT_REQUESTED with "target" (string: the target's name) to the target
// view, a separator, and "Remove replicant", which sends the delete command
// BPrivate::kDeleteReplicant ('JAHA') with "_target" (pointer: the target
// view) to the target's shelf. Outside a shelf that item is disabled.
//
// A dragger is in a shelf when one of its target's ancestors is a shelf's
// container view: the view that a BShelf marks with
// BView::Private::SetShelf() (ViewPrivate.h). The shelf must be a handler of
// that view's window, which is where 'JAHA' goes.
//
// Visibility: ShowAllDraggers() and HideAllDraggers() show or hide every
// dragger of this team at once and record the choice in the settings file
// $XDG_CONFIG_HOME/desknote/draggers (a line "shown" or "hidden"); a team
// reads that file on its first AreDraggersDrawn(), so the setting reaches
// other teams when they start. Shown by default. Hidden draggers (of the
// parent and sibling relations) are Hide()n; with the child relation the
// dragger stays and only stops drawing the handle.
//
// Ownership: the target is not owned and must outlive the dragger (it does
// in the parent and child relations). Threading: as BView; the three static
// functions from any thread.
#ifndef _DRAGGER_H
#define _DRAGGER_H

#include <Messenger.h>
#include <View.h>

namespace BPrivate {
// The private delete command that a dragger's menu sends to its shelf.
const uint32 kDeleteReplicant = 'JAHA';
}  // namespace BPrivate

class _EXPORT BDragger : public BView {
public:
	enum relation {
		TARGET_UNKNOWN = 0,
		TARGET_IS_PARENT,
		TARGET_IS_CHILD,
		TARGET_IS_SIBLING
	};

	// frame: in the parent's coordinates, normally 8 x 8 ((0, 0, 7, 7)
	// moved to the target's bottom-right corner). target may be NULL: the
	// parent, once attached.
	BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE,
		uint32 flags = B_WILL_DRAW);
	// From an archive: the view's fields and "_rel" (int32, the relation).
	BDragger(BMessage* archive);
	virtual ~BDragger();

	static BArchivable* Instantiate(BMessage* archive);
	// The view's archive and "_rel".
	virtual status_t Archive(BMessage* archive, bool deep = true) const;

	static status_t ShowAllDraggers();
	static status_t HideAllDraggers();
	static bool AreDraggersDrawn();

	// NULL until the dragger knows it.
	BView* Target() const { return fTarget; }
	relation Relation() const { return fRelation; }
	// The shelf the target is in, NULL when none.
	BHandler* Shelf() const;
	bool InShelf() const { return Shelf() != NULL; }

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void MessageReceived(BMessage* message);

private:
	friend class BShelf;

	// A shelf gives an archived sibling dragger (which names no target) the
	// view it stands for, before the dragger is attached beside it.
	void _SetTarget(BView* target) { fTarget = target; }
	static status_t _SetDraggersShown(bool shown);
	void _ShowPopUp(BPoint screenWhere);
	void _ApplyVisibility(bool shown);
	bigtime_t _EventTime() const;
	void _Drag();
	BBitmap* _ImageOf(BRect frame) const;
	void _Trashed();

	BView* fTarget;
	relation fRelation;
	bool fHiddenBySetting;
	bool fTracking;
	// The press: on the screen, in the window, when, and the double-click
	// interval then.
	BPoint fPressPoint;
	BPoint fPressInWindow;
	bigtime_t fPressTime;
	bigtime_t fClickInterval;
};

#endif  // _DRAGGER_H

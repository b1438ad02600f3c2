// What the interface kit needs of a view beyond its public API: where it
// lies in its window's pixels, which of them it may draw, its drawing state,
// and the shelf of a container view.
//
// Threading: as the view's own functions (the window's thread, or with the
// window locked).
#ifndef _VIEW_PRIVATE_H
#define _VIEW_PRIVATE_H

#include <View.h>

#include "../render/DrawState.h"
#include "geometry/IntRect.h"
#include "geometry/Region.h"

class BView::Private {
public:
	explicit Private(const BView* view) : fView(const_cast<BView*>(view)) {}

	// The view's (0, 0) in window coordinates.
	BPoint OffsetInWindow() const;
	// Frame() in window coordinates.
	BRect FrameInWindow() const;
	// The window pixels inside the view's frame and every ancestor's (and
	// the window's bounds when attached), whether shown or not.
	BPrivate::IntRect ClipRect() const;
	// The pixels the view's own drawing may change: ClipRect() without its
	// shown children that have a view colour. Empty while the view is
	// hidden or in no window. withChildren keeps the children's pixels in
	// (DrawAfterChildren).
	BPrivate::Region VisibleRegion(bool withChildren = false) const;
	// Hidden by itself or an ancestor, the window's state aside.
	bool IsHiddenInTree() const;

	BPrivate::DrawState& State() const { return *fView->fState; }

	// A BShelf on this view answers its "Shelf" scripting property; NULL
	// for none. The shelf is not owned.
	void SetShelf(BHandler* shelf) { fView->fShelf = shelf; }
	BHandler* Shelf() const { return fView->fShelf; }

private:
	BView* fView;
};

#endif  // _VIEW_PRIVATE_H

// ShelfFilter: the filter a BShelf adds to its container view's window. A
// window's own filters see the messages sent to any of its handlers, so it
// catches archives and delete commands sent to any view of the container's
// subtree (a drop lands on the view under the pointer, which may be a
// replicant) and hands them to the shelf.
//
// Ownership: the window owns it once added (the shelf removes it before it
// goes). Threading: the window's thread.
#ifndef _SHELF_FILTER_H
#define _SHELF_FILTER_H

#include <MessageFilter.h>

class BShelf;

namespace BPrivate {

class ShelfFilter : public BMessageFilter {
public:
	explicit ShelfFilter(BShelf* shelf);

	virtual filter_result Filter(BMessage* message, BHandler** target);

private:
	// The target is the shelf's container view or one of its descendants.
	bool _InContainer(BHandler* target) const;

	BShelf* fShelf;
};

}  // namespace BPrivate

#endif  // _SHELF_FILTER_H

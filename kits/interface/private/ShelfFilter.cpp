// ShelfFilter: archives and delete commands for the shelf, from anywhere in
// its container's subtree.

#include "ShelfFilter.h"

#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <Shelf.h>
#include <View.h>

namespace BPrivate {

ShelfFilter::ShelfFilter(BShelf* shelf) :
	BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
	fShelf(shelf)
{
}

filter_result ShelfFilter::Filter(BMessage* message, BHandler** target)
{
	if (message->what == B_ARCHIVED_OBJECT) {
		if (*target != fShelf && !_InContainer(*target))
			return B_DISPATCH_MESSAGE;
		// A shelf that takes no drops lets them go on to their view.
		if (message->WasDropped() && !fShelf->AllowsDragging())
			return B_DISPATCH_MESSAGE;
		int32 id = -1;
		status_t status = fShelf->_HandleArchiveMessage(message, &id);
		fShelf->_ReplyToArchive(message, status, id);
		return B_SKIP_MESSAGE;
	}
	if (message->what == kDeleteReplicant && *target != fShelf && _InContainer(*target)) {
		int32 index = fShelf->_IndexOfHandler(*target);
		if (index < 0)
			return B_DISPATCH_MESSAGE;
		fShelf->DeleteReplicant(index);
		return B_SKIP_MESSAGE;
	}
	return B_DISPATCH_MESSAGE;
}

bool ShelfFilter::_InContainer(BHandler* target) const
{
	for (const BView* view = dynamic_cast<const BView*>(target); view != NULL;
		 view = view->Parent()) {
		if (view == fShelf->fContainer)
			return true;
	}
	return false;
}

}  // namespace BPrivate

// ShelfEntry: what a BShelf keeps for one replicant.
//
// Threading: as the shelf (its window's thread).
#ifndef _SHELF_ENTRY_H
#define _SHELF_ENTRY_H

#include <Message.h>
#include <Point.h>
#include <String.h>
#include <SupportDefs.h>
#include <View.h>

#include <vector>

class BHandler;

namespace BPrivate {

struct ShelfEntry {
	// The archive as it was accepted, without the drop fields; a zombie's
	// is saved back exactly as it is.
	BMessage archive;
	// The replicant's view, or a zombie's placeholder; NULL for a zombie
	// while zombies are not displayed. Owned by the container's tree while
	// it is there, by the shelf otherwise.
	BView* view = NULL;
	// What the container view holds for it: the view, or the dragger that
	// holds it (the child relation). NULL with view.
	BView* placed = NULL;
	// A dragger added beside the view (the archive's "__widget"), or NULL.
	BView* sibling = NULL;
	// Where it was put (container coordinates): what is saved for a zombie
	// that no view shows.
	BPoint position;
	int32 id = 0;
	bool zombie = false;
	// Why a zombie's code could not be had.
	BString reason;
	// The replicant's scripting handler, a handler of the shelf's looper;
	// owned by the shelf.
	BHandler* handler = NULL;

	// The replicant's name: its view's, or the archive's "_name" while no
	// view shows it. NULL when it has none; owned by the view or archive.
	const char* Name() const
	{
		if (view != NULL)
			return view->Name();
		const char* name = NULL;
		archive.FindString("_name", &name);
		return name;
	}
};

// The bytes of the archives that entries hold, as they flatten.
inline size_t ArchivedSize(const std::vector<ShelfEntry*>& entries)
{
	size_t size = 0;
	for (const ShelfEntry* entry : entries) {
		ssize_t entrySize = entry->archive.FlattenedSize();
		size += entrySize > 0 ? (size_t)entrySize : 0;
	}
	return size;
}

// Whether a point from an archive or a peer can place a view: finite and
// within a million pixels of the origin.
inline bool IsPlaceable(BPoint point)
{
	return point.x > -1e6f && point.x < 1e6f && point.y > -1e6f && point.y < 1e6f;
}

}  // namespace BPrivate

#endif  // _SHELF_ENTRY_H

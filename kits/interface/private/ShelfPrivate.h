// What the desktop host needs of a BShelf beyond its public API: restoring
// replicants with their saved IDs, the ID counter, the save message
// (ShelfArchive.h encodes and decodes it), and why an entry is a zombie.
//
// Threading: as the shelf's own functions (its window locked).
#ifndef _SHELF_PRIVATE_H
#define _SHELF_PRIVATE_H

#include <Shelf.h>

#include "ShelfContents.h"

#include <functional>

class BShelf::Private {
public:
	explicit Private(BShelf* shelf) : fShelf(shelf) {}

	// Adds a saved replicant at position with the ID it had (a fresh one
	// when it is taken; id must be 1 or more). The archive is read, not
	// kept (a copy is); whatever keeps it from coming back (its code
	// cannot be had, refuses it or gives no view, a hook refuses it), it
	// becomes a zombie. Fails only without a window (B_NO_INIT), or when no
	// ID is left. *_id (may be NULL) receives the ID given.
	status_t RestoreReplicant(BMessage* archive, BPoint position, int32 id, int32* _id = NULL);

	// Restores decoded contents (ShelfArchive::Decode) in their order:
	// the zombie policy, each replicant as RestoreReplicant does (its
	// archive is read, not kept), then the counter. The first failure's
	// status, or B_OK; failed (may be empty) hears of each one.
	status_t Restore(BPrivate::ShelfContents* contents,
		const std::function<void(int32 id, status_t status)>& failed = nullptr);

	// The ID the next replicant gets. SetNextID never moves the counter
	// back below an ID in use or one given already.
	int32 NextID() const { return fShelf->fNextID; }
	void SetNextID(int32 next);

	// The save message (see Shelf.h): fresh archives of the live
	// replicants, the zombies' as kept.
	status_t ArchiveContents(BMessage* into) const { return fShelf->_ArchiveContents(into); }

	// Whether the entry at index is a zombie, and why (NULL for a live
	// replicant or a bad index).
	const char* ZombieReason(int32 index) const;

private:
	BShelf* fShelf;
};

#endif  // _SHELF_PRIVATE_H

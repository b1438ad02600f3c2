// ShelfContents: what a shelf saves and restores, as plain data
// (ShelfArchive.h encodes and decodes it).
#ifndef _SHELF_CONTENTS_H
#define _SHELF_CONTENTS_H

#include <Message.h>
#include <Point.h>
#include <String.h>
#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

struct ShelfReplicant {
	int32 uniqueID = 0;  // the shelf's ID of the replicant, 1 or more
	BPoint position;  // its view's top-left in the container view
	BMessage archive;  // the archive it was added from, kept unchanged
};

struct ShelfContents {
	BString name;  // the shelf's name (the handler's "_name")
	bool displaysZombies = false;  // the shelf's defaults
	bool allowsZombies = true;
	int32 nextID = 1;  // the ID counter: above every uniqueID
	std::vector<ShelfReplicant> replicants;  // in shelf order
};

}  // namespace BPrivate

#endif  // _SHELF_CONTENTS_H

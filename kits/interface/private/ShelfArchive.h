// ShelfArchive: the shelf's save message, its one encoder and decoder. What
// BShelf writes to its save location and reads back, and what the desktop
// host's save file holds (the host's ShelfStore does the file's I/O):
//
// | Field       | Type          | Content                                     |
// |-------------|---------------|---------------------------------------------|
// | "class"     | string        | "BShelf"                                    |
// | "_name"     | string        | the shelf's name, when it has one           |
// | "_zom_dsp"  | bool          | displays zombies                            |
// | "_zom_alw"  | bool          | allows zombies                              |
// | "_sg_cnt"   | int32         | the ID counter (the next ID to give)        |
// | "replicant" | message array | one per replicant, in order, what 'ARCV':   |
// |  "uniqueid" | int32         |   its ID                                    |
// |  "message"  | message       |   its archive                               |
// |  "position" | BPoint        |   its top-left in the container view        |
//
// The field names are in ShelfSaveFields.h.
//
// Unlike the platform, which gives restored replicants fresh IDs, decoding
// gives back each stored "uniqueid" and the counter.
//
// Decoding is lenient, so that whatever can be used is kept:
// - a replicant entry without an archive is left out (it cannot be shown or
//   saved meaningfully) and counted as skipped;
// - an entry whose ID is missing, below 1 or already taken by an earlier
//   entry gets a fresh ID from the counter; a missing or non-finite position
//   becomes (0, 0); both count as mended;
// - the counter is mended to one above the highest ID when it is not above
//   every ID (ReplicantIdCounter::Restore);
// - missing flags take the shelf's defaults (ShelfContents.h).
// The structure is damaged when "_sg_cnt" is not an int32 or "replicant" is
// not a message array (nothing is then read from it).
//
// Bytes that do not unflatten (a file cut short, a damaged byte) are
// salvaged (ShelfSalvage.cpp): the shelf's name, flags and counter when
// they come whole before the damage, and every replicant entry that still
// reads whole wherever it lies; a replicant's archive that reads although
// its entry does not becomes an entry without an ID, placed at its frame.
//
// Threading: plain functions of their arguments; they need no window.
#ifndef _SHELF_ARCHIVE_H
#define _SHELF_ARCHIVE_H

#include "ShelfContents.h"

#include <String.h>
#include <SupportDefs.h>

class BMessage;

namespace BPrivate {

// What decoding had to leave out or mend, and what loading did with a
// damaged file.
struct ShelfLoadReport {
	int32 skippedEntries = 0;
	int32 mendedEntries = 0;
	bool counterMended = false;
	bool structureDamaged = false;
	BString setAside;  // where the host kept a damaged file; empty if not
	BString backup;  // the backup that a damaged file was merged with
	int32 fromBackup = 0;  // the replicants that came from it
};

class _SYSTEM_EXPORT ShelfArchive {
public:
	// The whole save message: EncodeShelf, then AddReplicant for each
	// replicant in order. B_BAD_VALUE for NULL; B_NO_MEMORY; into is empty
	// on error.
	static status_t Encode(const ShelfContents& contents, BMessage* into);
	// The save message's own fields (class, name, flags, counter) into an
	// emptied message; contents.replicants is not read.
	static status_t EncodeShelf(const ShelfContents& contents, BMessage* into);
	// Appends one replicant entry. B_BAD_VALUE for NULL; B_NO_MEMORY.
	static status_t AddReplicant(const ShelfReplicant& replicant, BMessage* into);
	// B_OK, or B_BAD_DATA when the structure is damaged or an entry was
	// skipped; in both cases contents holds everything that could be read.
	// report may be NULL.
	static status_t Decode(const BMessage& message, ShelfContents* contents,
		ShelfLoadReport* report);
	// The same from a flattened message of size bytes (Read, then Decode);
	// bytes that do not unflatten give what could be salvaged, with the
	// structure damaged and B_BAD_DATA.
	static status_t Decode(const void* data, size_t size, ShelfContents* contents,
		ShelfLoadReport* report);

	// The save message in the bytes: B_OK when they unflatten, else
	// B_BAD_DATA with what could be salvaged (see above); B_BAD_VALUE.
	static status_t Read(const void* data, size_t size, BMessage* message);
	// A damaged save message completed with its backup's: the current
	// entries in their order, with every backup entry whose ID none of them
	// has put before the first entry of a higher ID; the name and flags of
	// the current message, else the backup's; the higher counter.
	// *fromBackup (may be NULL) receives the number of entries taken from
	// the backup. B_BAD_VALUE, B_NO_MEMORY.
	static status_t Merge(const BMessage& current, const BMessage& backup, BMessage* into,
		int32* fromBackup);
};

}  // namespace BPrivate

#endif  // _SHELF_ARCHIVE_H

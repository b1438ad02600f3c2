// ReplicantIdCounter: the shelf's replicant IDs.
//
// IDs start at 1 and go up by one for each accepted replicant; an ID once
// given is never given again while the shelf exists. Unlike the platform's
// shelf, ours keeps the counter and every replicant's ID across restarts
// (through the save message, see ShelfArchive.h), so a replicant keeps its
// ID for as long as it lives on its shelf.
//
// Threading: not locked; one thread at a time.
#ifndef _REPLICANT_ID_COUNTER_H
#define _REPLICANT_ID_COUNTER_H

#include <SupportDefs.h>

namespace BPrivate {

class _SYSTEM_EXPORT ReplicantIdCounter {
public:
	// The first ID given will be 1.
	ReplicantIdCounter();

	// The ID the next accepted replicant gets (what the save file stores as
	// "_sg_cnt"); INT32_MAX + 1 cannot be stored, so after ID INT32_MAX
	// this stays at INT32_MAX and Take() fails.
	int32 Next() const { return fNext; }
	// Gives the next ID to a replicant. B_NOT_ALLOWED when every positive
	// int32 has been given.
	status_t Take(int32* id);

	// Restores a saved counter. The counter must lie above every ID in use:
	// a stored value that does not (damaged, or written by a shelf that
	// re-numbered) is mended to highestID + 1, and so is one below 1.
	// Returns true when it had to be mended.
	bool Restore(int32 stored, int32 highestID);

private:
	int32 fNext;
	bool fExhausted;
};

}  // namespace BPrivate

#endif  // _REPLICANT_ID_COUNTER_H

// ReplicantIdCounter: IDs from 1 up, never given twice.

#include "ReplicantIdCounter.h"

#include <Errors.h>

#include <stdint.h>

namespace BPrivate {

ReplicantIdCounter::ReplicantIdCounter() : fNext(1), fExhausted(false)
{
}

status_t ReplicantIdCounter::Take(int32* id)
{
	if (id == NULL)
		return B_BAD_VALUE;
	if (fExhausted)
		return B_NOT_ALLOWED;
	*id = fNext;
	// INT32_MAX itself is still given once; only then does the flag stop further calls, so fNext
	// never overflows.
	if (fNext == INT32_MAX)
		fExhausted = true;
	else
		fNext++;
	return B_OK;
}

bool ReplicantIdCounter::Restore(int32 stored, int32 highestID)
{
	fExhausted = false;
	if (highestID < 0)
		highestID = 0;
	// A stored 5 with highest ID 7 is mended to 8; a stored 8 is kept as it is.
	if (stored > highestID) {
		fNext = stored;
		return false;
	}
	if (highestID == INT32_MAX) {
		fNext = INT32_MAX;
		fExhausted = true;
	} else {
		fNext = highestID + 1;
	}
	return true;
}

}  // namespace BPrivate

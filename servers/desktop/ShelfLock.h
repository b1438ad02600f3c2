// ShelfLock: one desktop host's claim on its save file, so that two hosts
// that share a save file (hosts of two sessions of one user, whose runtime
// directories differ) never both restore and write it: the second would
// replace what the first saves, and the other way round.
//
// The claim is an advisory lock (flock) on "<save file>.lock" in the save
// file's directory (made, mode 0700, when missing); the holder writes its
// team id into it. The kernel drops the lock when the holder ends, however
// it ends, so a claim is never stale, and two hosts started at once cannot
// both get it.
//
// A host takes the claim before anything else, so that of hosts started
// at once the one that gets it is the one that runs.
//
// Threading: one object per claim, used from one thread.
#ifndef SHELF_LOCK_H
#define SHELF_LOCK_H

#include <OS.h>
#include <String.h>
#include <SupportDefs.h>

class ShelfStore;

class ShelfLock {
public:
	ShelfLock();
	// Releases the claim.
	~ShelfLock();

	ShelfLock(const ShelfLock&) = delete;
	ShelfLock& operator=(const ShelfLock&) = delete;

	// Claims the store's save file for as long as the object lives. B_OK;
	// B_BUSY when another process holds it, with its team id in *holder
	// (-1 when it has not written it within two seconds of taking the
	// claim, as long as this waits for it); B_NO_INIT for a store without
	// a path; the file system's status otherwise. holder may be NULL.
	status_t Acquire(const ShelfStore& store, team_id* holder);
	const char* Path() const { return fPath.String(); }

private:
	BString fPath;
	int fFD;
};

#endif  // SHELF_LOCK_H

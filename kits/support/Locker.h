// BLocker: a lock that the thread holding it may take again (each Lock()
// needs its Unlock()), with a timeout.
//
// Threading: any thread; only the holder unlocks.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <OS.h>
#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>

class _EXPORT BLocker {
public:
	// The name is kept for the platform's sake; benaphore style changes
	// nothing here.
	BLocker();
	BLocker(const char* name);
	BLocker(bool benaphoreStyle);
	BLocker(const char* name, bool benaphoreStyle);
	virtual ~BLocker();

	status_t InitCheck() const { return B_OK; }

	// Blocks until the lock is the caller's; true then.
	bool Lock();
	// B_OK, or B_TIMED_OUT (B_WOULD_BLOCK for a timeout of 0).
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	// The holder, or -1.
	thread_id LockingThread() const;
	// Whether the calling thread holds the lock.
	bool IsLocked() const;
	// How many times the holder has taken it.
	int32 CountLocks() const;

private:
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

	// Whether another thread holds it (fGuard held).
	bool _HeldByOther(thread_id me) const { return fOwner != -1 && fOwner != me; }
	void _Take(thread_id me);

	// fOwner and fCount change under fGuard; fOwner is also read without it
	// (atomically) to answer LockingThread() and IsLocked().
	std::mutex fGuard;
	std::condition_variable fReleased;
	thread_id fOwner;
	int32 fCount;
};

#endif  // _LOCKER_H

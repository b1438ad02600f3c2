// BAutolock: holds a BLocker or a BLooper for the life of a scope.
//
//	BAutolock lock(window);
//	if (lock.IsLocked()) { ... }
#ifndef _AUTOLOCK_H
#define _AUTOLOCK_H

#include <Locker.h>
#include <Looper.h>

class BAutolock {
public:
	BAutolock(BLocker* locker) : fLocker(locker), fLooper(NULL), fLocked(false)
	{
		fLocked = fLocker != NULL && fLocker->Lock();
	}
	BAutolock(BLocker& locker) : BAutolock(&locker) {}
	BAutolock(BLooper* looper) : fLocker(NULL), fLooper(looper), fLocked(false)
	{
		fLocked = fLooper != NULL && fLooper->Lock();
	}
	~BAutolock() { Unlock(); }

	bool IsLocked() const { return fLocked; }
	// Gives the lock back before the scope ends.
	void Unlock()
	{
		if (!fLocked)
			return;
		fLocked = false;
		if (fLocker != NULL)
			fLocker->Unlock();
		else
			fLooper->Unlock();
	}

private:
	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};

#endif  // _AUTOLOCK_H

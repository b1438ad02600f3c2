#include <Locker.h>

#include <chrono>

BLocker::BLocker()
	:
	fOwner(-1),
	fCount(0)
{
}

BLocker::BLocker(const char* name)
	:
	BLocker()
{
}

BLocker::BLocker(bool benaphoreStyle)
	:
	BLocker()
{
}

BLocker::BLocker(const char* name, bool benaphoreStyle)
	:
	BLocker()
{
}

BLocker::~BLocker()
{
}

bool BLocker::Lock()
{
	fMutex.lock();
	__atomic_store_n(&fOwner, find_thread(NULL), __ATOMIC_RELAXED);
	fCount++;
	return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	bool locked;
	if (timeout <= 0)
		locked = fMutex.try_lock();
	else if (timeout == B_INFINITE_TIMEOUT) {
		fMutex.lock();
		locked = true;
	} else
		locked = fMutex.try_lock_for(std::chrono::microseconds(timeout));
	if (!locked)
		return timeout <= 0 ? B_WOULD_BLOCK : B_TIMED_OUT;
	__atomic_store_n(&fOwner, find_thread(NULL), __ATOMIC_RELAXED);
	fCount++;
	return B_OK;
}

void BLocker::Unlock()
{
	if (!IsLocked())
		return;
	if (--fCount == 0)
		__atomic_store_n(&fOwner, -1, __ATOMIC_RELAXED);
	fMutex.unlock();
}

thread_id BLocker::LockingThread() const
{
	return __atomic_load_n(&fOwner, __ATOMIC_RELAXED);
}

bool BLocker::IsLocked() const
{
	return LockingThread() == find_thread(NULL);
}

int32 BLocker::CountLocks() const
{
	return IsLocked() ? fCount : 0;
}

#include <Locker.h>

#include <chrono>

BLocker::BLocker() : fOwner(-1), fCount(0)
{
}

BLocker::BLocker(const char* name) : BLocker()
{
}

BLocker::BLocker(bool benaphoreStyle) : BLocker()
{
}

BLocker::BLocker(const char* name, bool benaphoreStyle) : BLocker()
{
}

BLocker::~BLocker()
{
}

// The lock is an owner and a count kept under a plain mutex, with waiters
// on a condition variable: every wait, timed or not, is one the thread
// sanitizer and the C++ library both understand.
void BLocker::_Take(thread_id me)
{
	if (fOwner != me)
		__atomic_store_n(&fOwner, me, __ATOMIC_RELAXED);
	fCount++;
}

bool BLocker::Lock()
{
	thread_id me = find_thread(NULL);
	std::unique_lock<std::mutex> guard(fGuard);
	fReleased.wait(guard, [&] { return !_HeldByOther(me); });
	_Take(me);
	return true;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	if (timeout == B_INFINITE_TIMEOUT) {
		Lock();
		return B_OK;
	}
	thread_id me = find_thread(NULL);
	std::unique_lock<std::mutex> guard(fGuard);
	if (timeout <= 0) {
		if (_HeldByOther(me))
			return B_WOULD_BLOCK;
	} else if (!fReleased.wait_for(guard, std::chrono::microseconds(timeout),
				   [&] { return !_HeldByOther(me); }))
		return B_TIMED_OUT;
	_Take(me);
	return B_OK;
}

void BLocker::Unlock()
{
	thread_id me = find_thread(NULL);
	std::lock_guard<std::mutex> guard(fGuard);
	if (fOwner != me)
		return;
	if (--fCount == 0) {
		__atomic_store_n(&fOwner, -1, __ATOMIC_RELAXED);
		fReleased.notify_one();
	}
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

// SaveScheduler: one thread, one condition variable, a due time only while
// something is unsaved.

#include "SaveScheduler.h"

#include <Errors.h>

#include <algorithm>

constexpr std::chrono::milliseconds SaveScheduler::kDefaultInterval;
constexpr std::chrono::milliseconds SaveScheduler::kMaxRetryInterval;

SaveScheduler::SaveScheduler(SaveFunction save, std::chrono::milliseconds interval)
	:
	fSave(std::move(save)),
	fInterval(interval),
	fPending(false),
	fSaving(false),
	fQuitting(false),
	fLastSaveStart(Clock::now() - interval),
	fRetryInterval(interval),
	fLastStatus(B_OK)
{
	fThread = std::thread(&SaveScheduler::Run, this);
}

SaveScheduler::~SaveScheduler()
{
	{
		// As Flush(), but the thread is told to quit before it could start
		// another save.
		std::unique_lock<std::mutex> lock(fLock);
		fCondition.wait(lock, [this] { return !fSaving; });
		if (fPending)
			SaveLocked(lock);
		fQuitting = true;
	}
	fCondition.notify_all();
	fThread.join();
}

void SaveScheduler::Changed()
{
	std::lock_guard<std::mutex> lock(fLock);
	fRetryInterval = fInterval;
	if (fPending && fLastStatus == B_OK)
		return;
	// A change after a failed save is due on the normal schedule again.
	fPending = true;
	fDue = std::max(Clock::now(), fLastSaveStart + fInterval);
	fCondition.notify_all();
}

status_t SaveScheduler::Flush()
{
	std::unique_lock<std::mutex> lock(fLock);
	fCondition.wait(lock, [this] { return !fSaving; });
	if (!fPending)
		return B_OK;
	return SaveLocked(lock);
}

status_t SaveScheduler::LastStatus() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fLastStatus;
}

bool SaveScheduler::IsPending() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fPending;
}

void SaveScheduler::Run()
{
	std::unique_lock<std::mutex> lock(fLock);
	while (!fQuitting) {
		if (!fPending || fSaving) {
			fCondition.wait(lock);
			continue;
		}
		if (Clock::now() < fDue) {
			fCondition.wait_until(lock, fDue);
			continue;
		}
		SaveLocked(lock);
	}
}

status_t SaveScheduler::SaveLocked(std::unique_lock<std::mutex>& lock)
{
	fPending = false;
	fSaving = true;
	fLastSaveStart = Clock::now();
	lock.unlock();
	status_t status = fSave ? fSave() : B_NO_INIT;
	lock.lock();
	fSaving = false;
	fLastStatus = status;
	if (status != B_OK && !fPending) {
		// Nothing newer to save: try this state again later, backing off.
		fPending = true;
		fDue = Clock::now() + fRetryInterval;
		fRetryInterval = std::min(fRetryInterval * 2, kMaxRetryInterval);
	}
	fCondition.notify_all();
	return status;
}

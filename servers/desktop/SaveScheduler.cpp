// SaveScheduler: one thread, one condition variable, a due time only while
// something is unsaved.

#include "SaveScheduler.h"

#include <Errors.h>

#include <errno.h>
#include <stdio.h>

#include <algorithm>

constexpr std::chrono::milliseconds SaveScheduler::kDefaultInterval;
constexpr std::chrono::milliseconds SaveScheduler::kMaxRetryInterval;

namespace {

class SteadyClockImpl : public SaveScheduler::Clock {
public:
	SaveScheduler::TimePoint Now() override { return std::chrono::steady_clock::now(); }

	void Sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
		SaveScheduler::TimePoint deadline) override
	{
		if (deadline == SaveScheduler::TimePoint::max())
			condition.wait(lock);
		else
			condition.wait_until(lock, deadline);
	}
};

}  // namespace

SaveScheduler::Clock* SaveScheduler::SteadyClock()
{
	static SteadyClockImpl* clock = new SteadyClockImpl;
	return clock;
}

SaveScheduler::SaveScheduler(SaveFunction save, std::chrono::milliseconds interval,
	Clock* clock, const char* threadName) :
	fSave(std::move(save)),
	fInterval(interval),
	fClock(clock != NULL ? clock : SteadyClock()),
	fPending(false),
	fSaving(false),
	fQuitting(false),
	fLastSaveStart(fClock->Now() - interval),
	fRetryInterval(interval),
	fLastStatus(B_OK)
{
	// Without its thread, every save waits for Flush() or the destructor.
	fThread = spawn_thread(&SaveScheduler::_RunEntry, threadName, B_LOW_PRIORITY, this);
	if (fThread >= 0)
		resume_thread(fThread);
	else
		fprintf(stderr, "%s: the save scheduler has no thread: saves wait for the end\n",
			program_invocation_short_name);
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
	if (fThread >= 0) {
		status_t ignored;
		wait_for_thread(fThread, &ignored);
	}
}

void SaveScheduler::Changed()
{
	std::lock_guard<std::mutex> lock(fLock);
	fRetryInterval = fInterval;
	if (fPending && fLastStatus == B_OK)
		return;
	// A change after a failed save is due on the normal schedule again.
	fPending = true;
	fDue = std::max(fClock->Now(), fLastSaveStart + fInterval);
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

int32 SaveScheduler::_RunEntry(void* scheduler)
{
	static_cast<SaveScheduler*>(scheduler)->Run();
	return 0;
}

void SaveScheduler::Run()
{
	std::unique_lock<std::mutex> lock(fLock);
	while (!fQuitting) {
		if (!fPending || fSaving) {
			fClock->Sleep(lock, fCondition, TimePoint::max());
			continue;
		}
		if (fClock->Now() < fDue) {
			fClock->Sleep(lock, fCondition, fDue);
			continue;
		}
		SaveLocked(lock);
	}
}

status_t SaveScheduler::SaveLocked(std::unique_lock<std::mutex>& lock)
{
	fPending = false;
	fSaving = true;
	fLastSaveStart = fClock->Now();
	lock.unlock();
	status_t status = fSave ? fSave() : B_NO_INIT;
	lock.lock();
	fSaving = false;
	fLastStatus = status;
	if (status != B_OK && !fPending) {
		// Nothing newer to save: try this state again later, backing off.
		fPending = true;
		fDue = fClock->Now() + fRetryInterval;
		fRetryInterval = std::min(fRetryInterval * 2, kMaxRetryInterval);
	}
	fCondition.notify_all();
	return status;
}

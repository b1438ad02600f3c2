// A SaveScheduler::Clock that moves only when the test says, and tells
// when the scheduler has gone to sleep: so the tests of pacing read no real
// time and need no sleeps, and "nothing more was saved" is known the moment
// the scheduler sleeps with no deadline.
#ifndef MANUAL_CLOCK_H
#define MANUAL_CLOCK_H

#include <SaveScheduler.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

class ManualClock : public SaveScheduler::Clock {
public:
	typedef SaveScheduler::TimePoint TimePoint;

	TimePoint Now() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fNow;
	}

	void Sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
		TimePoint deadline) override
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fSchedulerLock = lock.mutex();
			fSchedulerCondition = &condition;
			fDeadline = deadline;
			fAsleep = true;
			fSleeps++;
		}
		fChanged.notify_all();
		// Woken by the scheduler's own calls, or by Advance().
		condition.wait(lock);
		std::lock_guard<std::mutex> guard(fLock);
		fAsleep = false;
	}

	// Moves the time on and wakes a sleeping scheduler to look at it.
	void Advance(std::chrono::milliseconds by)
	{
		std::mutex* schedulerLock;
		std::condition_variable* condition;
		{
			std::lock_guard<std::mutex> guard(fLock);
			fNow += by;
			schedulerLock = fSchedulerLock;
			condition = fSchedulerCondition;
		}
		if (condition == NULL)
			return;
		// A scheduler between reading the time and sleeping holds its lock:
		// the wake-up comes once it sleeps.
		{
			std::lock_guard<std::mutex> guard(*schedulerLock);
		}
		condition->notify_all();
	}

	// Waits (at most 10 s) until the scheduler sleeps, in a sleep that
	// began after the one the previous call saw; *deadline (may be NULL)
	// receives its deadline (TimePoint::max() for none). False when the
	// watchdog ran out.
	bool WaitForSleep(TimePoint* deadline = NULL) { return _Wait(false, deadline); }

	// The same for a sleep with no deadline: nothing is pending, and
	// nothing is saved until a call wakes the scheduler.
	bool WaitForIdle() { return _Wait(true, NULL); }

private:
	bool _Wait(bool idle, TimePoint* deadline)
	{
		std::unique_lock<std::mutex> guard(fLock);
		bool asleep = fChanged.wait_for(guard, std::chrono::seconds(10), [&] {
			return fAsleep && fSleeps > fSeen && (!idle || fDeadline == TimePoint::max());
		});
		fSeen = fSleeps;
		if (deadline != NULL)
			*deadline = fDeadline;
		return asleep;
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	TimePoint fNow;
	std::mutex* fSchedulerLock = NULL;
	std::condition_variable* fSchedulerCondition = NULL;
	TimePoint fDeadline;
	bool fAsleep = false;
	long fSleeps = 0;
	long fSeen = 0;
};

#endif  // MANUAL_CLOCK_H

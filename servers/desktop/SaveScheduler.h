// SaveScheduler: turns many "something changed" calls into few saves.
//
// Changed() marks the state unsaved. The save function then runs on the
// scheduler's own thread as soon as at least `interval` has passed since the
// last save began: a lone change after a quiet spell is saved at once, a
// burst of changes is saved at its start and then once per interval, the
// last save holding every change. So no change waits more than about one
// interval (plus a save's duration), and there is at most one save per
// interval. A save that fails is tried again after an interval that doubles
// each time, up to kMaxRetryInterval, until one succeeds or a new change
// comes.
//
// The thread sleeps on a condition variable: without an unsaved change it
// waits with no deadline, and it wakes only at a save's due time or when a
// call needs it, so an idle scheduler costs nothing. Time is read, and
// slept on, through a Clock: the steady clock, or one that a test moves by
// hand.
//
// Threading: Changed(), Flush() and LastStatus() may be called from any
// thread. The save function runs on the scheduler's thread, or on the
// caller's during Flush(), never twice at once; it must take whatever it
// saves from data that it owns or that is handed to it under its own lock
// (for the shelf: the bytes of a snapshot taken on the window's thread). It
// must not call Flush() or destroy the scheduler.
#ifndef SAVE_SCHEDULER_H
#define SAVE_SCHEDULER_H

#include <SupportDefs.h>

#include <OS.h>
#include <SupportDefs.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class SaveScheduler {
public:
	typedef std::function<status_t()> SaveFunction;
	typedef std::chrono::steady_clock::time_point TimePoint;

	// Where the scheduler reads the time and sleeps. Threading: called by
	// the scheduler with its lock held.
	class Clock {
	public:
		virtual ~Clock() = default;
		virtual TimePoint Now() = 0;
		// Sleeps on condition, lock held, until it is notified or, unless
		// deadline is TimePoint::max(), until this clock reaches deadline
		// (and may wake early: the scheduler looks again).
		virtual void Sleep(std::unique_lock<std::mutex>& lock,
			std::condition_variable& condition, TimePoint deadline) = 0;
	};
	// The steady clock; one for every scheduler.
	static Clock* SteadyClock();

	static constexpr std::chrono::milliseconds kDefaultInterval{1000};
	static constexpr std::chrono::milliseconds kMaxRetryInterval{60000};

	// Starts the thread (named threadName), which waits for the first
	// change. clock: not owned, outlives the scheduler; NULL for the
	// steady clock.
	explicit SaveScheduler(SaveFunction save,
		std::chrono::milliseconds interval = kDefaultInterval, Clock* clock = NULL,
		const char* threadName = "save scheduler");
	// Flush()es, then stops the thread.
	~SaveScheduler();

	SaveScheduler(const SaveScheduler&) = delete;
	SaveScheduler& operator=(const SaveScheduler&) = delete;

	// Marks the state unsaved. Never blocks on a save.
	void Changed();
	// Blocking: saves now, on the calling thread, if anything is unsaved
	// (after waiting for a save in progress to end), and returns that save's
	// status; B_OK when everything was saved already. For shutdown.
	status_t Flush();
	// The status of the last save (B_OK before the first).
	status_t LastStatus() const;
	// True while a change waits to be saved.
	bool IsPending() const;

private:
	static int32 _RunEntry(void* scheduler);
	void Run();
	// Runs the save with the lock released; lock is held on entry and exit.
	status_t SaveLocked(std::unique_lock<std::mutex>& lock);

	SaveFunction fSave;
	std::chrono::milliseconds fInterval;
	Clock* fClock;

	mutable std::mutex fLock;
	std::condition_variable fCondition;  // wakes the thread and Flush()
	bool fPending;
	bool fSaving;
	bool fQuitting;
	TimePoint fDue;  // when the pending save may run
	TimePoint fLastSaveStart;
	std::chrono::milliseconds fRetryInterval;
	status_t fLastStatus;

	thread_id fThread;
};

#endif  // SAVE_SCHEDULER_H

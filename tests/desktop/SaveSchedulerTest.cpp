// SaveScheduler: many changes become few saves, the last change is always
// saved within an interval, an idle scheduler does not save, Flush() and
// the destructor save what is pending, and a failed save is retried with
// a growing interval. Time is a ManualClock's: the tests read no real time
// and know when the scheduler sleeps.

#include "ManualClock.h"
#include "TestSession.h"

#include <SaveScheduler.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono;
using testing_support::WaitUntil;
typedef SaveScheduler::TimePoint TimePoint;

namespace {

// A save function that records what it saw of a version counter and when
// (by the clock).
class Recorder {
public:
	explicit Recorder(ManualClock* clock) : fClock(clock) {}

	std::atomic<int> version{0};

	SaveScheduler::SaveFunction Function()
	{
		return [this] {
			std::lock_guard<std::mutex> lock(fLock);
			fSaved.push_back(version.load());
			fTimes.push_back(fClock->Now());
			fThreads.push_back(std::this_thread::get_id());
			return fResults.empty() ? B_OK : TakeResult();
		};
	}

	// The next saves return these, in order; B_OK after them.
	void FailNext(std::vector<status_t> results)
	{
		std::lock_guard<std::mutex> lock(fLock);
		fResults = results;
	}

	int Saves() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return (int)fSaved.size();
	}
	int LastSaved() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fSaved.empty() ? -1 : fSaved.back();
	}
	std::vector<TimePoint> Times() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fTimes;
	}
	std::thread::id LastThread() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fThreads.back();
	}

private:
	status_t TakeResult()
	{
		status_t result = fResults.front();
		fResults.erase(fResults.begin());
		return result;
	}

	ManualClock* fClock;
	mutable std::mutex fLock;
	std::vector<int> fSaved;
	std::vector<TimePoint> fTimes;
	std::vector<std::thread::id> fThreads;
	std::vector<status_t> fResults;
};

class SaveSchedulerTest : public testing::Test {
protected:
	ManualClock clock;
	Recorder recorder{&clock};
};

}  // namespace

TEST_F(SaveSchedulerTest, ManyChangesBecomeFewSavesAndTheLastIsSaved)
{
	SaveScheduler scheduler(recorder.Function(), milliseconds(1000), &clock);
	ASSERT_TRUE(clock.WaitForIdle());

	// 1.5 s of changes, one a millisecond; the first is saved at once.
	for (int step = 0; step < 1500; step++) {
		recorder.version++;
		scheduler.Changed();
		if (step == 0) {
			ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }));
		}
		clock.Advance(milliseconds(1));
	}
	TimePoint lastChange = clock.Now() - milliseconds(1);
	int last = recorder.version.load();
	// The last change is due at most an interval after the previous save.
	clock.Advance(milliseconds(1000));
	ASSERT_TRUE(WaitUntil([&] { return recorder.LastSaved() == last; }))
		<< "the last change was never saved";
	ASSERT_TRUE(clock.WaitForIdle());
	std::vector<TimePoint> times = recorder.Times();
	EXPECT_LE(times.back() - lastChange, milliseconds(1001));

	// At most one save per interval: saves start at least an interval apart.
	for (size_t i = 1; i < times.size(); i++)
		EXPECT_GE(times[i] - times[i - 1], milliseconds(1000))
			<< "saves " << i - 1 << ", " << i;
	EXPECT_LE((int)times.size(), 3);
	EXPECT_GE((int)times.size(), 2);
	EXPECT_EQ(times.front(), TimePoint());
	EXPECT_FALSE(scheduler.IsPending());
	EXPECT_EQ(scheduler.LastStatus(), B_OK);
}

TEST_F(SaveSchedulerTest, ALoneChangeIsSavedAtOnceAndIdleCostsNoSaves)
{
	SaveScheduler scheduler(recorder.Function(), milliseconds(50), &clock);
	ASSERT_TRUE(clock.WaitForIdle());
	clock.Advance(hours(1));
	ASSERT_TRUE(clock.WaitForIdle());
	EXPECT_EQ(recorder.Saves(), 0) << "nothing changed";

	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }));
	EXPECT_EQ(recorder.Times().back(), clock.Now()) << "a lone change waits for nothing";
	ASSERT_TRUE(clock.WaitForIdle());
	clock.Advance(hours(1));
	ASSERT_TRUE(clock.WaitForIdle());
	EXPECT_EQ(recorder.Saves(), 1) << "saved again without a change";
}

TEST_F(SaveSchedulerTest, FlushSavesThePendingChangeOnTheCaller)
{
	SaveScheduler scheduler(recorder.Function(), hours(1), &clock);
	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }));

	// The next save is an hour away; Flush does not wait for it.
	recorder.version = 2;
	scheduler.Changed();
	EXPECT_TRUE(scheduler.IsPending());
	recorder.FailNext({B_DEVICE_FULL});
	EXPECT_EQ(scheduler.Flush(), B_DEVICE_FULL);
	EXPECT_EQ(recorder.Saves(), 2);
	EXPECT_EQ(recorder.LastThread(), std::this_thread::get_id());
	EXPECT_EQ(scheduler.LastStatus(), B_DEVICE_FULL);
	EXPECT_TRUE(scheduler.IsPending()) << "a failed save stays pending";

	EXPECT_EQ(scheduler.Flush(), B_OK);
	EXPECT_EQ(recorder.LastSaved(), 2);
	EXPECT_FALSE(scheduler.IsPending());
	EXPECT_EQ(scheduler.Flush(), B_OK) << "nothing left to save";
	EXPECT_EQ(recorder.Saves(), 3);
}

TEST_F(SaveSchedulerTest, DestructionSavesWhatIsPending)
{
	{
		SaveScheduler scheduler(recorder.Function(), hours(1), &clock);
		recorder.version = 1;
		scheduler.Changed();
		ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }));
		recorder.version = 2;
		scheduler.Changed();
	}
	EXPECT_EQ(recorder.Saves(), 2);
	EXPECT_EQ(recorder.LastSaved(), 2);
}

// A failed save is tried again after the interval, then after twice as
// long, until one succeeds; then nothing more.
TEST_F(SaveSchedulerTest, FailedSavesAreRetried)
{
	recorder.FailNext({B_IO_ERROR, B_IO_ERROR});
	SaveScheduler scheduler(recorder.Function(), milliseconds(20), &clock);
	ASSERT_TRUE(clock.WaitForIdle());
	recorder.version = 1;
	scheduler.Changed();
	TimePoint deadline;
	ASSERT_TRUE(clock.WaitForSleep(&deadline));
	EXPECT_EQ(1, recorder.Saves());
	EXPECT_EQ(TimePoint() + milliseconds(20), deadline);
	clock.Advance(milliseconds(20));
	ASSERT_TRUE(clock.WaitForSleep(&deadline));
	EXPECT_EQ(2, recorder.Saves());
	EXPECT_EQ(TimePoint() + milliseconds(60), deadline);
	clock.Advance(milliseconds(40));
	ASSERT_TRUE(clock.WaitForIdle());
	EXPECT_EQ(3, recorder.Saves());
	EXPECT_EQ((std::vector<TimePoint>{TimePoint(), TimePoint() + milliseconds(20),
				  TimePoint() + milliseconds(60)}),
		recorder.Times());
	EXPECT_EQ(scheduler.LastStatus(), B_OK);
	EXPECT_FALSE(scheduler.IsPending());
	clock.Advance(hours(1));
	ASSERT_TRUE(clock.WaitForIdle());
	EXPECT_EQ(recorder.Saves(), 3) << "no saves after the one that succeeded";
}

// The scheduler's own thread is named, as every thread of the kits.
TEST_F(SaveSchedulerTest, SavesRunOnANamedThread)
{
	SaveScheduler scheduler(recorder.Function(), milliseconds(20), &clock, "shelf writer");
	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }));
	EXPECT_NE(recorder.LastThread(), std::this_thread::get_id());
	EXPECT_NE(B_NAME_NOT_FOUND, find_thread("shelf writer"));
}

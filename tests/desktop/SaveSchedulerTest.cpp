// SaveScheduler: many changes become few saves, the last change is always
// saved within about an interval, an idle scheduler does not save, Flush()
// and the destructor save what is pending, and a failed save is retried.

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

namespace {

// A save function that records what it saw of a version counter and when.
class Recorder {
public:
	std::atomic<int> version{0};

	SaveScheduler::SaveFunction Function()
	{
		return [this] {
			std::lock_guard<std::mutex> lock(fLock);
			fSaved.push_back(version.load());
			fTimes.push_back(steady_clock::now());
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
	steady_clock::time_point LastTime() const
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fTimes.back();
	}
	std::vector<steady_clock::time_point> Times() const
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

	mutable std::mutex fLock;
	std::vector<int> fSaved;
	std::vector<steady_clock::time_point> fTimes;
	std::vector<std::thread::id> fThreads;
	std::vector<status_t> fResults;
};

TEST(SaveSchedulerTest, ManyChangesBecomeFewSavesAndTheLastIsSaved)
{
	Recorder recorder;
	SaveScheduler scheduler(recorder.Function());

	// About 1.5 s of changes, one every millisecond or so.
	auto start = steady_clock::now();
	int changes = 0;
	while (steady_clock::now() - start < milliseconds(1500)) {
		recorder.version++;
		scheduler.Changed();
		changes++;
		std::this_thread::sleep_for(microseconds(500));
	}
	auto lastChange = steady_clock::now();
	int last = recorder.version.load();

	ASSERT_TRUE(WaitUntil([&] { return recorder.LastSaved() == last; }, seconds(10)))
		<< "the last change was never saved";
	// Due at most one interval after the previous save: generous bound.
	EXPECT_LT(recorder.LastTime() - lastChange, milliseconds(3000));

	// At most one save per interval: saves start at least an interval apart.
	std::vector<steady_clock::time_point> times = recorder.Times();
	for (size_t i = 1; i < times.size(); i++)
		EXPECT_GE(times[i] - times[i - 1], milliseconds(900)) << "saves " << i - 1 << ", " << i;
	EXPECT_LE((int)times.size(), 4) << changes << " changes";
	EXPECT_GE((int)times.size(), 2);
	EXPECT_FALSE(scheduler.IsPending());
	EXPECT_EQ(scheduler.LastStatus(), B_OK);
}

TEST(SaveSchedulerTest, ALoneChangeIsSavedAtOnceAndIdleCostsNoSaves)
{
	Recorder recorder;
	SaveScheduler scheduler(recorder.Function(), milliseconds(50));
	std::this_thread::sleep_for(milliseconds(200));
	EXPECT_EQ(recorder.Saves(), 0) << "nothing changed";

	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }, seconds(10)));
	std::this_thread::sleep_for(milliseconds(300));
	EXPECT_EQ(recorder.Saves(), 1) << "saved again without a change";
}

TEST(SaveSchedulerTest, FlushSavesThePendingChangeOnTheCaller)
{
	Recorder recorder;
	SaveScheduler scheduler(recorder.Function(), hours(1));
	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }, seconds(10)));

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

TEST(SaveSchedulerTest, DestructionSavesWhatIsPending)
{
	Recorder recorder;
	{
		SaveScheduler scheduler(recorder.Function(), hours(1));
		recorder.version = 1;
		scheduler.Changed();
		ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 1; }, seconds(10)));
		recorder.version = 2;
		scheduler.Changed();
	}
	EXPECT_EQ(recorder.Saves(), 2);
	EXPECT_EQ(recorder.LastSaved(), 2);
}

TEST(SaveSchedulerTest, FailedSavesAreRetried)
{
	Recorder recorder;
	recorder.FailNext({B_IO_ERROR, B_IO_ERROR});
	SaveScheduler scheduler(recorder.Function(), milliseconds(20));
	recorder.version = 1;
	scheduler.Changed();
	ASSERT_TRUE(WaitUntil([&] { return recorder.Saves() == 3; }, seconds(10)))
		<< "saves: " << recorder.Saves();
	ASSERT_TRUE(WaitUntil([&] { return !scheduler.IsPending(); }, seconds(10)));
	EXPECT_EQ(scheduler.LastStatus(), B_OK);
	std::this_thread::sleep_for(milliseconds(200));
	EXPECT_EQ(recorder.Saves(), 3) << "no saves after the one that succeeded";
}

}  // namespace

// Threads and time of the kernel kit.

#include <OS.h>

#include "TestSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs small entry functions in threads of the kit and checks when they start, what they return
// and when their ids stop being known. A spawned thread stays suspended until resume_thread() or
// wait_for_thread() starts it, and the first successful wait takes its exit value and its id.
// Names serve to find threads that nobody waits for. sRuns is shared by the tests that use
// CountRun(), so the test that reads it sets it to zero first.
std::atomic<int> sRuns{0};

int32 CountRun(void* data)
{
	sRuns++;
	// Read in the new thread, so the caller's variable must live until the thread is done.
	return *static_cast<int32*>(data) * 2;
}

int32 ReportOwnId(void* data)
{
	*static_cast<thread_id*>(data) = find_thread(NULL);
	return 0;
}

int32 ExitEarly(void*)
{
	// Doesn't return, so an exit value of 77 rather than 1 shows that the thread ended here.
	exit_thread(77);
	return 1;
}

}  // namespace

TEST(ThreadTest, SpawnedThreadWaitsForResume)
{
	sRuns = 0;
	int32 input = 21;
	thread_id thread = spawn_thread(CountRun, "counting", B_NORMAL_PRIORITY, &input);
	ASSERT_GT(thread, 0);
	// The new thread comes as far as its gate and waits there.
	ASSERT_TRUE(testing_support::WaitUntil(
		[&] { return testing_support::ThreadAsleep(getpid(), thread); }));
	// Means something only after the wait above: a thread that hadn't got going yet would show 0
	// as well.
	EXPECT_EQ(sRuns.load(), 0) << "ran before resume_thread()";
	EXPECT_EQ(find_thread("counting"), thread);

	EXPECT_EQ(resume_thread(thread), B_OK);
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 42);
	EXPECT_EQ(sRuns.load(), 1);
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_BAD_THREAD_ID);
}

TEST(ThreadTest, WaitStartsASuspendedThreadAndIdsMatch)
{
	thread_id seen = -1;
	thread_id thread = spawn_thread(ReportOwnId, "reporter", B_LOW_PRIORITY, &seen);
	status_t exitValue = -1;
	// No resume_thread() before this: the wait itself has to start the thread, or it would never
	// end.
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(seen, thread);
	EXPECT_NE(find_thread(NULL), thread);
}

TEST(ThreadTest, ExitThreadAndErrors)
{
	thread_id thread = spawn_thread(ExitEarly, "leaver", B_NORMAL_PRIORITY, nullptr);
	resume_thread(thread);
	status_t exitValue = 0;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 77);

	EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
	EXPECT_EQ(resume_thread(999999), B_BAD_THREAD_ID);
	EXPECT_EQ(find_thread("no such thread"), B_NAME_NOT_FOUND);
}

TEST(ThreadTest, UnwaitedThreadsReleaseThemselves)
{
	// Declared outside the loop because the threads aren't waited for and may read it after their
	// round is over.
	int32 input = 1;
	for (int i = 0; i < 200; i++) {
		thread_id thread = spawn_thread(CountRun, "short lived", B_NORMAL_PRIORITY, &input);
		ASSERT_GT(thread, 0);
		resume_thread(thread);
	}
	bigtime_t deadline = system_time() + 5000000;
	while (find_thread("short lived") >= 0 && system_time() < deadline)
		snooze(1000);
	EXPECT_LT(find_thread("short lived"), 0);
}

// Many callers at once: every spawn_thread() returns while its new thread
// goes on, so nothing the caller owned may be touched after it returns
// (ThreadSanitizer sees it in its tree).
TEST(ThreadTest, ThreadsSpawnedFromManyThreadsAtOnceRunAndEnd)
{
	std::atomic<int> wrong{0};
	std::vector<std::thread> callers;
	for (int caller = 0; caller < 4; caller++) {
		callers.emplace_back([&] {
			for (int32 i = 0; i < 1000; i++) {
				// Lives for one round only, which is enough because the wait ends before it goes.
				// Each round expects its own i * 2, so a mixed-up exit value is noticed.
				int32 input = i;
				thread_id thread = spawn_thread(CountRun, "spawned at once", B_NORMAL_PRIORITY,
					&input);
				status_t exitValue = -1;
				if (thread < 0 || wait_for_thread(thread, &exitValue) != B_OK
					|| exitValue != i * 2)
					wrong++;
			}
		});
	}
	for (std::thread& caller : callers)
		caller.join();
	EXPECT_EQ(0, wrong.load());
}

// Whether a thread ends before or after the caller gets to wait for it, the
// wait gives its exit value.
TEST(ThreadTest, AThreadThatEndedUnwaitedStillGivesItsExitValue)
{
	int32 input = 21;
	thread_id thread = spawn_thread(CountRun, "ends unwaited", B_NORMAL_PRIORITY, &input);
	ASSERT_GT(thread, 0);
	ASSERT_EQ(B_OK, resume_thread(thread));
	bigtime_t deadline = system_time() + 10000000;
	while (find_thread("ends unwaited") >= 0 && system_time() < deadline)
		snooze(1000);
	ASSERT_LT(find_thread("ends unwaited"), 0) << "the thread never ended";
	char name[B_OS_NAME_LENGTH];
	// An ended thread has no name any more, but its id is kept for the wait: resuming it gives a
	// wrong state, not an unknown id.
	EXPECT_EQ(B_BAD_THREAD_ID, get_thread_name(thread, name));
	EXPECT_EQ(B_BAD_THREAD_STATE, resume_thread(thread));

	status_t exitValue = 0;
	EXPECT_EQ(B_OK, wait_for_thread(thread, &exitValue));
	EXPECT_EQ(42, exitValue);
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(thread, &exitValue));

	thread = spawn_thread(ExitEarly, "leaves unwaited", B_NORMAL_PRIORITY, nullptr);
	ASSERT_EQ(B_OK, resume_thread(thread));
	while (find_thread("leaves unwaited") >= 0 && system_time() < deadline)
		snooze(1000);
	EXPECT_EQ(B_OK, wait_for_thread(thread, &exitValue));
	EXPECT_EQ(77, exitValue);
}

TEST(TimeTest, SnoozeSleepsAtLeastTheTimeAsked)
{
	bigtime_t start = system_time();
	EXPECT_EQ(snooze(30000), B_OK);
	// 30000 microseconds. There is no upper bound, as a busy system may wake the thread late.
	EXPECT_GE(system_time() - start, 30000);
	EXPECT_EQ(snooze(-1), B_BAD_VALUE);
}

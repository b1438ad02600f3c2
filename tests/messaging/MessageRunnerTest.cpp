// BMessageRunner: how many messages go, when they stop, and that the one
// sending thread sleeps while nothing is due.

#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <OS.h>

#include <gtest/gtest.h>

#include "TestSession.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <fstream>
#include <string>

namespace {

const uint32 kTick = 'tick';
const uint32 kOther = 'othr';

// Counts what arrives, by what.
class CountingLooper : public BLooper {
public:
	CountingLooper() : BLooper("runner test") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kTick)
			ticks++;
		else if (message->what == kOther)
			others++;
		else
			BLooper::MessageReceived(message);
	}

	std::atomic<int> ticks{0};
	std::atomic<int> others{0};
};

class MessageRunnerTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new CountingLooper;
		fLooper->Run();
		fTarget = BMessenger(fLooper);
	}

	void TearDown() override
	{
		if (fLooper->Lock())
			fLooper->Quit();
	}

	// Returns once the looper has handled everything queued before.
	void Settle()
	{
		BMessage reply;
		ASSERT_EQ(B_OK, fTarget.SendMessage('sync', &reply));
	}

	int32 Remaining(const BMessageRunner& runner)
	{
		int32 count = -2;
		EXPECT_EQ(B_OK, runner.GetInfo(NULL, &count));
		return count;
	}

	CountingLooper* fLooper = NULL;
	BMessenger fTarget;
};

// The voluntary context switches of the team's "message runner" thread,
// or -1 when there is none.
long RunnerThreadSwitches()
{
	DIR* tasks = opendir("/proc/self/task");
	long switches = -1;
	while (struct dirent* entry = tasks != NULL ? readdir(tasks) : NULL) {
		std::string task = std::string("/proc/self/task/") + entry->d_name;
		std::ifstream comm(task + "/comm");
		std::string name;
		std::getline(comm, name);
		if (name != "message runner")
			continue;
		std::ifstream status(task + "/status");
		std::string line;
		while (std::getline(status, line)) {
			if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
				switches = atol(line.c_str() + line.find(':') + 1);
		}
	}
	if (tasks != NULL)
		closedir(tasks);
	return switches;
}

}  // namespace

TEST_F(MessageRunnerTest, SendsTheCountAndThenNoMore)
{
	BMessage tick(kTick);
	BMessageRunner runner(fTarget, &tick, 5000, 3);
	ASSERT_EQ(B_OK, runner.InitCheck());
	bigtime_t interval = 0;
	ASSERT_EQ(B_OK, runner.GetInfo(&interval, NULL));
	EXPECT_EQ(5000, interval);
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(runner) == 0; }));
	Settle();
	EXPECT_EQ(3, fLooper->ticks.load());

	// Done, it starts again with a new count.
	ASSERT_EQ(B_OK, runner.SetCount(2));
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(runner) == 0; }));
	Settle();
	EXPECT_EQ(5, fLooper->ticks.load());

	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(0));
	EXPECT_EQ(B_BAD_VALUE, runner.SetInterval(0));
	EXPECT_EQ(B_BAD_VALUE, BMessageRunner(fTarget, &tick, 0, 1).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BMessageRunner(fTarget, NULL, 1000, 1).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BMessageRunner(fTarget, &tick, 1000, -2).InitCheck());
	EXPECT_EQ(B_NO_INIT, BMessageRunner(fTarget, &tick, 0, 1).SetCount(1));
}

// Once deleted, a runner sends nothing more: another runner, on the same
// sending thread, goes on past several of its due times.
TEST_F(MessageRunnerTest, ADeletedRunnerSendsNothingMore)
{
	BMessage tick(kTick);
	BMessageRunner* runner = new BMessageRunner(fTarget, &tick, 2000);
	ASSERT_EQ(B_OK, runner->InitCheck());
	ASSERT_TRUE(testing_support::WaitUntil([&] { return fLooper->ticks >= 2; }));
	delete runner;
	Settle();
	int ticks = fLooper->ticks;

	BMessage other(kOther);
	BMessageRunner witness(fTarget, &other, 2000, 5);
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(witness) == 0; }));
	Settle();
	EXPECT_EQ(5, fLooper->others.load());
	EXPECT_EQ(ticks, fLooper->ticks.load());
}

TEST_F(MessageRunnerTest, StartSendingNeedsNoRunnerToKeep)
{
	BMessage tick(kTick);
	EXPECT_EQ(B_BAD_VALUE, BMessageRunner::StartSending(fTarget, &tick, 1000, -1));
	ASSERT_EQ(B_OK, BMessageRunner::StartSending(fTarget, &tick, 1000, 4));
	ASSERT_TRUE(testing_support::WaitUntil([&] { return fLooper->ticks >= 4; }));
	// The witness is due after the last of the four.
	BMessage other(kOther);
	BMessageRunner witness(fTarget, &other, 10000, 2);
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(witness) == 0; }));
	Settle();
	EXPECT_EQ(4, fLooper->ticks.load());
}

// A target that is gone ends the runner.
TEST_F(MessageRunnerTest, ATargetThatIsGoneEndsTheRunner)
{
	CountingLooper* gone = new CountingLooper;
	gone->Run();
	BMessenger target(gone);
	ASSERT_TRUE(gone->Lock());
	gone->Quit();
	BMessage tick(kTick);
	BMessageRunner runner(target, &tick, 1000);
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(runner) == 0; }));
}

// Between messages, and with nothing due, the sending thread sleeps.
TEST_F(MessageRunnerTest, TheSendingThreadSleepsWhileNothingIsDue)
{
	BMessage tick(kTick);
	BMessageRunner runner(fTarget, &tick, 1000, 1);
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(runner) == 0; }));
	long before = RunnerThreadSwitches();
	ASSERT_GE(before, 0) << "the thread is named \"message runner\"";
	snooze(200000);
	EXPECT_EQ(before, RunnerThreadSwitches());
	// ... and wakes when something is due again.
	ASSERT_EQ(B_OK, runner.SetCount(1));
	ASSERT_TRUE(testing_support::WaitUntil([&] { return Remaining(runner) == 0; }));
	EXPECT_GT(RunnerThreadSwitches(), before);
}

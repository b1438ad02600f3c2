// Loopers, handlers, filters and replies inside one team.

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>
#include <OS.h>

#include <gtest/gtest.h>

#include "LooperPrivate.h"
#include "TestSession.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what reaches it, in order, and wakes a waiting test.
class Journal {
public:
	// The lock is released before the notify, so a woken waiter does not run straight into a mutex
	// still held here.
	void Add(const std::string& entry)
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fEntries.push_back(entry);
		}
		fChanged.notify_all();
	}
	// Waits (at most 5 s) until count entries are there.
	std::vector<std::string> WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		// The predicate is checked before sleeping, so entries already there count. A timeout is
		// not reported: the caller gets what has arrived so far and must check the size.
		fChanged.wait_for(guard, std::chrono::seconds(5),
			[&] { return fEntries.size() >= count; });
		return fEntries;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<std::string> fEntries;
};

class RecordingHandler : public BHandler {
public:
	RecordingHandler(const char* name, Journal* journal) : BHandler(name), fJournal(journal) {}

	void MessageReceived(BMessage* message) override
	{
		// The answer leaves before the journal entry is added, so a synchronous sender may return
		// before its message shows up in the journal.
		if (message->what == 'ASK ') {
			BMessage reply(B_REPLY);
			reply.AddString("from", Name());
			message->SendReply(&reply);
		}
		// Detaching takes the message from the looper, which would otherwise delete it after this
		// call. Storing it before the Add() below lets a test that has seen the entry read fKept.
		if (message->what == 'KEEP')
			fKept = Looper()->DetachCurrentMessage();
		// The code is written as a decimal number: 'one ' is 0x6F6E6520, so "first" records
		// "first:1869505824". Tests build the expected text with the same std::to_string.
		fJournal->Add(std::string(Name()) + ":" + std::to_string(message->what));
	}

	BMessage* fKept = NULL;

private:
	Journal* fJournal;
};

class RecordingFilter : public BMessageFilter {
public:
	RecordingFilter(const char* name, Journal* journal, filter_result result) :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
		fName(name),
		fJournal(journal),
		fResult(result)
	{
	}

	// Leaves message and target alone; the entry shows when the filter ran, the fixed result
	// decides whether the message goes on.
	filter_result Filter(BMessage* message, BHandler** target) override
	{
		fJournal->Add("filter " + fName);
		return fResult;
	}

private:
	std::string fName;
	Journal* fJournal;
	filter_result fResult;
};

class WindowLikeLooper : public BLooper {
public:
	// With this set, the looper's own filters also run for messages addressed to another of its
	// handlers, which the order test relies on.
	WindowLikeLooper() : BLooper("window-like") { SetOwnFiltersSeeAllTargets(true); }
};

}  // namespace

TEST(LooperTest, PostedMessagesReachTheirHandlersInOrder)
{
	Journal journal;
	BLooper* looper = new BLooper("test looper");
	RecordingHandler* first = new RecordingHandler("first", &journal);
	RecordingHandler* second = new RecordingHandler("second", &journal);
	looper->AddHandler(first);
	looper->AddHandler(second);
	looper->Run();

	EXPECT_EQ(looper->PostMessage('one ', first), B_OK);
	EXPECT_EQ(looper->PostMessage('two ', second), B_OK);
	BMessenger(first).SendMessage('thre');
	// One looper thread takes the messages from one queue, so the journal order is the order of
	// sending, whether by PostMessage() or through a messenger.
	auto entries = journal.WaitFor(3);
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[0], "first:" + std::to_string('one '));
	EXPECT_EQ(entries[1], "second:" + std::to_string('two '));
	EXPECT_EQ(entries[2], "first:" + std::to_string('thre'));

	// Never added to the looper, so it is refused at posting and nothing is queued.
	BHandler stranger("stranger");
	EXPECT_EQ(looper->PostMessage('four', &stranger), B_BAD_HANDLER);

	// Quit() must be called with the lock held and deletes the looper, so the pointer is dead
	// afterwards. The handlers survive it and are deleted by the test, after the checks that still
	// need first.
	looper->Lock();
	looper->Quit();
	EXPECT_FALSE(BMessenger(first).IsValid());
	EXPECT_EQ(BMessenger(first).SendMessage('late'), B_BAD_PORT_ID);
	delete first;
	delete second;
}

TEST(LooperTest, FiltersRunInThePlatformsOrder)
{
	Journal journal;
	WindowLikeLooper* looper = new WindowLikeLooper();
	RecordingHandler* target = new RecordingHandler("target", &journal);
	looper->AddHandler(target);
	// The filters now belong to the looper and the handler they are added to; the test must not
	// delete them.
	looper->AddCommonFilter(new RecordingFilter("common", &journal, B_DISPATCH_MESSAGE));
	looper->AddFilter(new RecordingFilter("looper's own", &journal, B_DISPATCH_MESSAGE));
	target->AddFilter(new RecordingFilter("handler's", &journal, B_DISPATCH_MESSAGE));
	looper->Run();

	looper->PostMessage('msg1', target);
	auto entries = journal.WaitFor(4);
	ASSERT_EQ(entries.size(), 4u);
	EXPECT_EQ(entries[0], "filter common");
	EXPECT_EQ(entries[1], "filter looper's own");
	EXPECT_EQ(entries[2], "filter handler's");
	EXPECT_EQ(entries[3], "target:" + std::to_string('msg1'));

	looper->Lock();
	looper->Quit();
	delete target;
}

TEST(LooperTest, SkippingFilterConsumesTheMessage)
{
	Journal journal;
	BLooper* looper = new BLooper("skipping");
	RecordingHandler* target = new RecordingHandler("target", &journal);
	looper->AddHandler(target);
	// Only 'skip' is consumed; everything else passes.
	target->AddFilter(new BMessageFilter('skip',
		[](BMessage*, BHandler**, BMessageFilter*) { return B_SKIP_MESSAGE; }));
	looper->Run();

	looper->PostMessage('skip', target);
	looper->PostMessage('pass', target);
	// One entry is enough to wait for: 'skip' was posted first, so had it passed the filter it
	// would be entries[0].
	auto entries = journal.WaitFor(1);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0], "target:" + std::to_string('pass'));

	looper->Lock();
	looper->Quit();
	delete target;
}

TEST(LooperTest, SynchronousRepliesAndNoReply)
{
	Journal journal;
	BLooper* looper = new BLooper("replying");
	RecordingHandler* target = new RecordingHandler("target", &journal);
	looper->AddHandler(target);
	looper->Run();

	BMessenger messenger(target);
	BMessage reply;
	BMessage question('ASK ');
	ASSERT_EQ(messenger.SendMessage(&question, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
	EXPECT_STREQ(reply.FindString("from"), "target");
	EXPECT_TRUE(reply.IsReply());

	// A message its handler does not answer comes back as B_NO_REPLY.
	BMessage ignored('none');
	ASSERT_EQ(messenger.SendMessage(&ignored, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);

	// A kept message is answered when it is deleted unanswered.
	BMessage kept('KEEP');
	pid_t sendingThread = gettid();
	// Three entries mean that 'ASK ', 'none' and 'KEEP' have all reached the handler, so fKept is
	// set by then. This thread has to start before the send below, which blocks the test's own
	// thread.
	std::thread release([&] {
		// Deleted while the sender waits for its answer.
		journal.WaitFor(3);
		// The 'KEEP' entry can appear before the sender has gone to sleep, hence this second wait.
		testing_support::WaitUntil(
			[&] { return testing_support::ThreadAsleep(getpid(), sendingThread); });
		looper->Lock();
		delete target->fKept;
		looper->Unlock();
	});
	ASSERT_EQ(messenger.SendMessage(&kept, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
	release.join();

	looper->Lock();
	looper->Quit();
	delete target;
}

TEST(LooperTest, LockIsRecursiveAndOwnedByAThread)
{
	BLooper* looper = new BLooper("locking");
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountLocks(), 2);
	EXPECT_EQ(looper->LockingThread(), find_thread(NULL));

	status_t other = B_OK;
	// Needs a thread of its own, since the lock is recursive and the owner would simply get it
	// again. It gives up after 20 ms.
	std::thread contender([&] { other = looper->LockWithTimeout(20000); });
	contender.join();
	EXPECT_EQ(other, B_TIMED_OUT);

	// Two Lock() calls need two Unlock() calls: the count goes from 2 to 1, still locked, then to
	// 0.
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());

	std::thread taker([&] {
		other = looper->LockWithTimeout(1000000);
		if (other == B_OK)
			looper->Unlock();
	});
	taker.join();
	EXPECT_EQ(other, B_OK);

	looper->Lock();
	looper->Quit();
}

TEST(LooperTest, SendingToItselfSynchronouslyFailsInsteadOfDeadlocking)
{
	struct SelfAsking : BHandler {
		status_t result = B_OK;
		Journal* journal;
		void MessageReceived(BMessage* message) override
		{
			BMessage reply;
			// This runs in the looper's thread, the only one that could answer, so waiting for the
			// reply would never end.
			result = BMessenger(this).SendMessage('self', &reply);
			// Added after result is stored, so the test may read result once it sees the entry.
			journal->Add("done");
		}
	};
	Journal journal;
	BLooper* looper = new BLooper("self");
	SelfAsking* handler = new SelfAsking();
	handler->journal = &journal;
	looper->AddHandler(handler);
	looper->Run();
	looper->PostMessage('go  ', handler);
	ASSERT_EQ(journal.WaitFor(1).size(), 1u);
	EXPECT_EQ(handler->result, B_MESSAGE_TO_SELF);
	looper->Lock();
	looper->Quit();
	delete handler;
}

TEST(LooperTest, QuitRequestedIsAsked)
{
	struct Reluctant : BLooper {
		bool agree = false;
		bool QuitRequested() override { return agree; }
	};
	Reluctant* looper = new Reluctant();
	looper->Run();
	BMessenger messenger(NULL, looper);
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_FALSE(reply.FindBool("result"));
	EXPECT_TRUE(messenger.IsValid());

	// QuitRequested() reads agree in the looper's thread with the looper locked, so the change is
	// made under the lock too.
	looper->Lock();
	looper->agree = true;
	looper->Unlock();
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_TRUE(reply.FindBool("result"));
	// The reply can arrive before the looper is gone, hence the polling. The looper deletes itself
	// here, so no Quit() follows.
	EXPECT_TRUE(testing_support::WaitUntil([&] { return !messenger.IsValid(); }));
}

TEST(LooperTest, ALooperThatGoesAwayIsNeverLockedAfterwards)
{
	for (int round = 0; round < 50; round++) {
		BLooper* looper = new BLooper("doomed");
		looper->Run();
		// Fetched while the looper surely exists; the waiter uses only this number, never the
		// pointer, which Quit() leaves dangling.
		port_id port = BLooper::Private(looper).Port();
		ASSERT_TRUE(looper->Lock());

		status_t result = B_OK;
		bool locked = false;
		std::thread waiter([&] {
			BLooper* found = BLooper::Private::LockLooperOfPort(port, B_INFINITE_TIMEOUT,
				&result);
			if (found != NULL) {
				// Holding the lock keeps the looper alive.
				locked = found->IsLocked();
				found->Unlock();
			}
		});
		// Shifts the quit against the waiter by 0, 200, 400, 600 or 800 microseconds in turn;
		// round 7 gives 2 * 200 = 400.
		snooze(round % 5 * 200);
		looper->Quit();
		waiter.join();
		// Either outcome is allowed: the waiter got the lock before the looper went, or it got
		// NULL with one of these errors.
		if (!locked) {
			EXPECT_TRUE(result == B_BAD_VALUE || result == B_BAD_PORT_ID) << result;
		}

		status_t after = B_OK;
		EXPECT_TRUE(testing_support::WaitUntil([&] {
			return BLooper::Private::LockLooperOfPort(port, 0, &after) == NULL
				&& after == B_BAD_PORT_ID;
		}));
	}
}

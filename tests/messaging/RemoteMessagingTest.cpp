// Messaging between teams: lookup by signature, synchronous and asynchronous
// sends, B_NO_REPLY, scripting forwarded between loopers, dead and hostile
// peers.

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Roster.h>

#include "Connection.h"
#include "DesktopShelf.h"
#include "MessageRouter.h"
#include "PeerFixture.h"
#include "RuntimeDirectory.h"
#include "TestSession.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <thread>

using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::WaitUntil;

using testing_support::kPeerSignature;

namespace {

class RemoteMessagingTest : public testing_support::PeerFixture {};

}  // namespace

TEST_F(RemoteMessagingTest, FindsTheApplicationAndGetsItsReplies)
{
	BMessenger peer = Peer();
	ASSERT_TRUE(peer.IsValid());
	EXPECT_EQ(peer.Team(), fPeer.Pid());
	EXPECT_FALSE(peer.IsTargetLocal());
	EXPECT_TRUE(be_roster->IsRunning(kPeerSignature));
	// Signatures compare without case.
	EXPECT_TRUE(BMessenger("application/X-VND.desknote-TEST-peer").IsValid());

	BMessage echo('ECHO');
	echo.AddString("text", "hello");
	echo.AddInt32("number", 42);
	BMessage reply;
	ASSERT_EQ(peer.SendMessage(&echo, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
	EXPECT_STREQ(reply.FindString("text"), "hello");
	EXPECT_EQ(reply.FindInt32("number"), 42);
	EXPECT_EQ(reply.FindInt32("team"), (int32)fPeer.Pid());

	// Many round trips reuse one connection and stay in order.
	for (int32 i = 0; i < 200; i++) {
		BMessage numbered('ECHO');
		numbered.AddInt32("i", i);
		ASSERT_EQ(peer.SendMessage(&numbered, &reply), B_OK);
		ASSERT_EQ(reply.FindInt32("i"), i);
	}

	// The application database knows the peer's executable.
	BString executable;
	ASSERT_EQ(be_roster->FindApp(kPeerSignature, &executable), B_OK);
	EXPECT_NE(executable.FindFirst("messaging_peer"), B_ERROR);
}

TEST_F(RemoteMessagingTest, UnansweredMessagesComeBackAsNoReply)
{
	BMessage ignored('IGNR');
	BMessage reply;
	ASSERT_EQ(Peer().SendMessage(&ignored, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);

	BMessage late('LATE');
	ASSERT_EQ(Peer().SendMessage(&late, &reply), B_OK);
	EXPECT_STREQ(reply.FindString("answer"), "late");
}

TEST_F(RemoteMessagingTest, ReplyTimeoutEndsTheWait)
{
	BMessage hang('HANG');
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(Peer().SendMessage(&hang, &reply, B_INFINITE_TIMEOUT, 100000), B_TIMED_OUT);
	EXPECT_LT(system_time() - start, 5000000);
}

TEST_F(RemoteMessagingTest, ADeadPeerEndsAnInfiniteWaitAtOnce)
{
	BMessenger peer = Peer();
	std::atomic<status_t> result{B_OK};
	std::atomic<bool> done{false};
	std::atomic<pid_t> waiterThread{0};
	std::thread waiter([&] {
		waiterThread = gettid();
		BMessage hang('HANG');
		BMessage reply;
		result = peer.SendMessage(&hang, &reply);
		done = true;
	});
	// The sender waits for the reply.
	ASSERT_TRUE(WaitUntil([&] {
		return waiterThread != 0 && testing_support::ThreadAsleep(getpid(), waiterThread);
	}));
	EXPECT_FALSE(done.load());
	fPeer.Kill();
	bool ended = WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(5000));
	if (!ended)
		waiter.detach();
	else
		waiter.join();
	ASSERT_TRUE(ended) << "the sender still waits for a dead peer";
	EXPECT_EQ(result.load(), B_BAD_PORT_ID);

	// Once it is gone the messenger is invalid and a new lookup fails.
	EXPECT_FALSE(peer.IsValid());
	status_t status;
	BMessenger again(kPeerSignature, -1, &status);
	EXPECT_FALSE(again.IsValid());
	EXPECT_EQ(status, B_NAME_NOT_FOUND);
	BMessage reply;
	EXPECT_EQ(again.SendMessage('ECHO', &reply), B_BAD_PORT_ID);
	EXPECT_STREQ(strerror(B_BAD_PORT_ID), "Bad port ID");
}

TEST_F(RemoteMessagingTest, AsynchronousRepliesReachTheReplyHandler)
{
	struct Catcher : BHandler {
		std::atomic<int32> team{0};
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'BACK')
				team = message->FindInt32("team");
		}
	};
	BLooper* looper = new BLooper("catcher");
	Catcher* catcher = new Catcher();
	looper->AddHandler(catcher);
	looper->Run();

	BMessage bounce('BNCE');
	ASSERT_EQ(Peer().SendMessage(&bounce, catcher), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return catcher->team.load() != 0; }));
	EXPECT_EQ(catcher->team.load(), (int32)fPeer.Pid());

	looper->Lock();
	looper->Quit();
	delete catcher;
}

TEST_F(RemoteMessagingTest, ScriptingIsForwardedToTheNamedWindow)
{
	BMessage query = testing_support::ShelfMessengerQuery();
	BMessage reply;
	ASSERT_EQ(Peer().SendMessage(&query, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
	EXPECT_EQ(reply.FindInt32("error"), B_OK);
	BMessenger shelf;
	ASSERT_EQ(reply.FindMessenger("result", &shelf), B_OK);
	EXPECT_EQ(shelf.Team(), fPeer.Pid());

	// The messenger reaches the shelf handler itself.
	BMessage name(B_GET_PROPERTY);
	name.AddSpecifier("InternalName");
	ASSERT_EQ(shelf.SendMessage(&name, &reply), B_OK);
	EXPECT_STREQ(reply.FindString("result"), "shelf");

	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Window");
	ASSERT_EQ(Peer().SendMessage(&count, &reply), B_OK);
	EXPECT_EQ(reply.FindInt32("result"), 2);

	BMessage byIndex(B_GET_PROPERTY);
	byIndex.AddSpecifier("InternalName");
	byIndex.AddSpecifier("Window", 1);
	ASSERT_EQ(Peer().SendMessage(&byIndex, &reply), B_OK);
	EXPECT_STREQ(reply.FindString("result"), "Desktop");
}

TEST_F(RemoteMessagingTest, AMessageForALooperThatQuitFailsAtOnce)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Window", "Other");
	BMessage reply;
	ASSERT_EQ(Peer().SendMessage(&query, &reply), B_OK);
	BMessenger window;
	ASSERT_EQ(reply.FindMessenger("result", &window), B_OK);
	ASSERT_EQ(window.SendMessage(B_QUIT_REQUESTED), B_OK);

	// Whether a message reaches the looper as it quits or after it is gone,
	// the peer answers it (B_NO_REPLY, or failure for the port it no longer
	// has); no wait lasts until the timeout.
	status_t result = B_OK;
	bigtime_t longest = 0;
	EXPECT_TRUE(WaitUntil([&] {
		bigtime_t start = system_time();
		BMessage echo('ECHO');
		result = window.SendMessage(&echo, &reply, B_INFINITE_TIMEOUT, 20000000);
		longest = std::max(longest, system_time() - start);
		return result != B_OK;
	}));
	EXPECT_EQ(result, B_BAD_PORT_ID);
	EXPECT_LT(longest, 10000000);
	// The team itself still answers.
	ASSERT_EQ(Peer().SendMessage('ECHO', &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
}

TEST_F(RemoteMessagingTest, ALooperNeverWaitsForAPeerThatStopsReading)
{
	// This team runs the I/O thread, as every application does.
	BPrivate::MessageRouter::Default().StartIOThread();
	// The peer's application hangs: its team reads no more than its budget
	// for that looper, so what we send piles up on our side.
	BMessenger peer = Peer();
	ASSERT_EQ(peer.SendMessage('HANG'), B_OK);

	// Meanwhile a thread waits for an answer from that team.
	std::atomic<status_t> waited{B_OK};
	std::atomic<bool> answered{false};
	std::thread waiter([&] {
		BMessage ignored('IGNR');
		BMessage reply;
		waited = peer.SendMessage(&ignored, &reply);
		answered = true;
	});

	// A looper sends far more than the peer takes, without a timeout.
	struct Sender : BLooper {
		BMessenger to;
		std::atomic<int32> sent{0};
		std::atomic<status_t> last{B_OK};
		std::atomic<bool> done{false};
		void MessageReceived(BMessage* message) override
		{
			if (message->what != 'SEND') {
				BLooper::MessageReceived(message);
				return;
			}
			BMessage big('ECHO');
			big.AddString("text", std::string(200000, 'z').c_str());
			for (int32 i = 0; i < 200; i++) {
				last = to.SendMessage(&big, (BHandler*)NULL, B_INFINITE_TIMEOUT);
				if (last != B_OK)
					break;
				sent++;
			}
			done = true;
		}
	};
	Sender* sender = new Sender();
	sender->to = peer;
	sender->Run();
	ASSERT_EQ(sender->PostMessage('SEND'), B_OK);

	// The looper gives up on the peer instead of waiting for it: the peer is
	// cut off, and whoever waits on it learns it at once.
	bool done = WaitUntil([&] { return sender->done.load(); },
		std::chrono::milliseconds(20000));
	EXPECT_TRUE(done) << "the looper waits for the peer, after " << sender->sent.load();
	EXPECT_EQ(sender->last.load(), B_BAD_PORT_ID) << "sent " << sender->sent.load();
	EXPECT_LT(sender->sent.load(), 200);
	bool ended = WaitUntil([&] { return answered.load(); }, std::chrono::milliseconds(5000));
	if (ended)
		waiter.join();
	else
		waiter.detach();
	EXPECT_TRUE(ended) << "the thread still waits for the peer that was cut off";
	EXPECT_EQ(waited.load(), B_BAD_PORT_ID);

	if (done) {
		sender->Lock();
		sender->Quit();
	}
}

TEST_F(RemoteMessagingTest, AnotherTeamCannotEndALooperWithTheInternalQuit)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Window", "Other");
	BMessage reply;
	ASSERT_EQ(Peer().SendMessage(&query, &reply), B_OK);
	BMessenger window;
	ASSERT_EQ(reply.FindMessenger("result", &window), B_OK);

	// The kits' own message that ends a loop at once, without asking.
	ASSERT_EQ(window.SendMessage(_QUIT_), B_OK);
	BMessage echo('ECHO');
	ASSERT_EQ(window.SendMessage(&echo, &reply, 5000000, 5000000), B_OK);
	EXPECT_STREQ(reply.FindString("looper"), "Other");
}

TEST_F(RemoteMessagingTest, ScriptingErrorsAreAnswered)
{
	struct Case {
		const char* what;
		BMessage query;
		int32 error;
	};
	BMessage pastTheEnd(B_GET_PROPERTY);
	pastTheEnd.AddSpecifier("InternalName");
	pastTheEnd.AddSpecifier("Window", 7);
	BMessage noSuchWindow(B_GET_PROPERTY);
	noSuchWindow.AddSpecifier("InternalName");
	noSuchWindow.AddSpecifier("Window", "Nowhere");
	BMessage unknownProperty(B_GET_PROPERTY);
	unknownProperty.AddSpecifier("Colour");
	Case cases[] = {
		{"window index past the end", pastTheEnd, B_BAD_INDEX},
		{"window name unknown", noSuchWindow, B_NAME_NOT_FOUND},
		{"unknown property", unknownProperty, B_BAD_SCRIPT_SYNTAX},
	};
	for (Case& c : cases) {
		BMessage reply;
		ASSERT_EQ(Peer().SendMessage(&c.query, &reply), B_OK) << c.what;
		EXPECT_EQ(reply.what, (uint32)B_MESSAGE_NOT_UNDERSTOOD) << c.what;
		EXPECT_EQ(reply.FindInt32("error"), c.error) << c.what;
		EXPECT_FALSE(reply.HasInt32("result")) << c.what;
	}
}

TEST_F(RemoteMessagingTest, HostileFramesCloseOnlyTheirConnection)
{
	std::string socketPath = fSession.RuntimeDir() + "/teams/" + std::to_string(fPeer.Pid());
	auto rawConnect = [&] {
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		strcpy(address.sun_path, socketPath.c_str());
		EXPECT_EQ(connect(fd, (struct sockaddr*)&address, sizeof(address)), 0);
		return fd;
	};

	// Garbage after a valid-looking header, and a frame far over the limit.
	int garbage = rawConnect();
	const char bytes[] = "\x10\0\0\0\x01\0\0\0\0\0\0\0this is no message!";
	ASSERT_EQ(write(garbage, bytes, sizeof(bytes) - 1), (ssize_t)(sizeof(bytes) - 1));
	int oversized = rawConnect();
	const char huge[] = "\xff\xff\xff\x7f\x01\0\0\0\0\0\0\0";
	ASSERT_EQ(write(oversized, huge, 12), 12);

	auto closedByPeer = [](int fd) {
		return WaitUntil([fd] {
			char buffer[16];
			return recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) == 0;
		});
	};
	EXPECT_TRUE(closedByPeer(garbage));
	EXPECT_TRUE(closedByPeer(oversized));
	close(garbage);
	close(oversized);
	EXPECT_NE(testing_support::ReadFile(fErrors).find("bad frame"), std::string::npos);

	// Everyone else is still served.
	BMessage echo('ECHO');
	BMessage reply;
	ASSERT_EQ(Peer().SendMessage(&echo, &reply), B_OK);
	EXPECT_EQ(reply.FindInt32("team"), (int32)fPeer.Pid());
}

TEST_F(RemoteMessagingTest, StaleEntriesAreSkippedAndCleaned)
{
	fPeer.Kill();
	// The killed peer left its entry and socket behind.
	std::string entries = fSession.RuntimeDir() + "/apps/"
		+ BPrivate::EscapeSignature(kPeerSignature);
	EXPECT_FALSE(BMessenger(kPeerSignature).IsValid());
	EXPECT_FALSE(be_roster->IsRunning(kPeerSignature));
	EXPECT_EQ(testing_support::ReadFile(entries + "/" + std::to_string(fPeer.Pid())), "");

	ChildProcess second;
	std::string output = fSession.Root() + "/second.out";
	ASSERT_TRUE(second.Start(testing_support::BuiltProgram("messaging_peer"), {kPeerSignature},
		output));
	ASSERT_TRUE(WaitUntil(
		[&] { return testing_support::ReadFile(output).find("ready") != std::string::npos; }));
	EXPECT_EQ(BMessenger(kPeerSignature).Team(), second.Pid());
}

TEST(RuntimeDirectoryTest, RefusesADirectoryOthersCanWrite)
{
	PrivateSession session;
	std::string path;
	ASSERT_EQ(BPrivate::RuntimeDirectory(&path), B_OK);
	chmod(path.c_str(), 0777);
	EXPECT_EQ(BPrivate::RuntimeDirectory(&path), B_PERMISSION_DENIED);
	EXPECT_FALSE(BMessenger(kPeerSignature).IsValid());
	chmod(path.c_str(), 0700);
	EXPECT_EQ(BPrivate::RuntimeDirectory(&path), B_OK);
}

// Sending does not change the message sent: one message sent by several
// threads at once reaches the peer with each sender's own return address,
// and every sender gets its own answer.
TEST_F(RemoteMessagingTest, OneMessageSentFromManyThreadsAtOnceIsAnsweredToEach)
{
	BMessenger peer = Peer();
	ASSERT_TRUE(peer.IsValid());
	BMessage echo('ECHO');
	echo.AddString("text", "shared");
	std::atomic<int> answered{0};
	std::atomic<int> failed{0};
	std::vector<std::thread> senders;
	for (int t = 0; t < 4; t++) {
		senders.emplace_back([&] {
			for (int i = 0; i < 200 && failed == 0; i++) {
				BMessage reply;
				if (peer.SendMessage(&echo, &reply, 5000000, 5000000) == B_OK
					&& reply.what == B_REPLY && reply.FindString("text") != NULL)
					answered++;
				else
					failed++;
			}
		});
	}
	for (std::thread& sender : senders)
		sender.join();
	EXPECT_EQ(0, failed.load());
	EXPECT_EQ(800, answered.load());
	EXPECT_FALSE(echo.IsSourceWaiting());
	EXPECT_FALSE(echo.WasDelivered());
	EXPECT_EQ(nullptr, echo.ReturnAddress().Target(NULL));
}

// A looper that reads its team's connection itself (the one that last
// answered over it) must never hold up frames for other loopers of its
// team, nor keep its team busy once the conversation ends.

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "DesktopShelf.h"
#include "PeerFixture.h"
#include "TestSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class LinkReadingTest : public testing_support::PeerFixture {
protected:
	// A messenger to the shelf handler of the peer's "Desktop" window,
	// which the window itself answers with.
	BMessenger Shelf()
	{
		BMessage query = testing_support::ShelfMessengerQuery();
		BMessage reply;
		BMessenger shelf;
		EXPECT_EQ(Peer().SendMessage(&query, &reply), B_OK);
		EXPECT_EQ(reply.FindMessenger("result", &shelf), B_OK);
		return shelf;
	}

	void Echo()
	{
		BMessage echo('ECHO');
		BMessage reply;
		ASSERT_EQ(Peer().SendMessage(&echo, &reply), B_OK);
		ASSERT_EQ(reply.FindInt32("team"), (int32)fPeer.Pid());
	}
};

}  // namespace

TEST_F(LinkReadingTest, ALooperBusyInAHandlerDoesNotHoldUpOthersMessages)
{
	// The window answers first, then the application: the application now
	// reads this team's connection itself.
	BMessenger shelf = Shelf();
	ASSERT_TRUE(shelf.IsValid());
	// The window hands the connection over as soon as it sees who answered
	// last, and the idle application takes it: its thread (the peer's main
	// one) then waits on the connection itself. (The window's favour can
	// come after the application's answer and win; the next answer settles
	// it.)
	ASSERT_TRUE(testing_support::WaitUntil([&] {
		Echo();
		return testing_support::WaitUntil(
			[&] { return testing_support::ThreadWaitsInEpoll(fPeer.Pid(), fPeer.Pid()); },
			std::chrono::milliseconds(500));
	})) << "the application never read the connection itself";

	// It takes the next message itself and holds its thread for a minute.
	BMessage hang('HANG');
	ASSERT_EQ(Peer().SendMessage(&hang), B_OK);

	// The window's question still comes through, and so does every next one.
	for (int i = 0; i < 3; i++) {
		BMessage name(B_GET_PROPERTY);
		name.AddSpecifier("InternalName");
		BMessage reply;
		ASSERT_EQ(shelf.SendMessage(&name, &reply, 5000000, 5000000), B_OK) << "question " << i;
		EXPECT_STREQ(reply.FindString("result"), "shelf");
	}
}

TEST_F(LinkReadingTest, ALooperThatAsksBackWhileAnsweringGetsItsAnswer)
{
	struct Answerer : BHandler {
		void MessageReceived(BMessage* message) override
		{
			if (message->what != 'ASKD') {
				BHandler::MessageReceived(message);
				return;
			}
			BMessage reply(B_REPLY);
			reply.AddString("answer", "from the asked team");
			message->SendReply(&reply);
		}
	};
	BLooper* looper = new BLooper("asked");
	Answerer* answerer = new Answerer();
	looper->AddHandler(answerer);
	looper->Run();

	Echo();
	for (int i = 0; i < 3; i++) {
		BMessage ask('ASKB');
		ask.AddMessenger("whom", BMessenger(answerer, looper));
		BMessage reply;
		ASSERT_EQ(Peer().SendMessage(&ask, &reply, 5000000, 10000000), B_OK) << "round " << i;
		EXPECT_EQ(reply.FindInt32("error"), B_OK) << "round " << i;
		EXPECT_STREQ(reply.FindString("answer"), "from the asked team") << "round " << i;
	}

	looper->Lock();
	looper->Quit();
	delete answerer;
}

TEST_F(LinkReadingTest, ThePeerIsQuietOnceTheConversationEnds)
{
	for (int i = 0; i < 200; i++)
		Echo();
	ASSERT_TRUE(Shelf().IsValid());

	// What watches a looper that reads the connection stops soon after the
	// last message; from then on no thread of the peer wakes up.
	ASSERT_TRUE(testing_support::WaitUntilQuiet(fPeer.Pid(), std::chrono::milliseconds(200)))
		<< "the peer never settled";
	EXPECT_TRUE(testing_support::StaysQuiet(fPeer.Pid(), std::chrono::milliseconds(500)));
}

TEST_F(LinkReadingTest, ALooperThatQuitsAfterAnsweringLeavesTheConnectionToOthers)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Window", "Desktop");
	BMessage reply;
	BMessenger window;
	ASSERT_EQ(Peer().SendMessage(&query, &reply), B_OK);
	ASSERT_EQ(reply.FindMessenger("result", &window), B_OK);

	// The window answers last, so it reads this team's connection; then it
	// quits, answering that too.
	BMessage quit(B_QUIT_REQUESTED);
	ASSERT_EQ(window.SendMessage(&quit, &reply, 5000000, 5000000), B_OK);
	EXPECT_TRUE(reply.FindBool("result"));
	// Its thread ends, and the looper goes, before the next messages.
	ASSERT_TRUE(testing_support::WaitUntil([&] {
		std::vector<std::string> threads = testing_support::ThreadNames(fPeer.Pid());
		return !threads.empty()
			&& std::find(threads.begin(), threads.end(), "Desktop") == threads.end();
	})) << "the window's thread did not end";

	for (int i = 0; i < 3; i++) {
		BMessage echo('ECHO');
		ASSERT_EQ(Peer().SendMessage(&echo, &reply, 5000000, 5000000), B_OK) << "echo " << i;
		EXPECT_EQ(reply.FindInt32("team"), (int32)fPeer.Pid());
	}
}

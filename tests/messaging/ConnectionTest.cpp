// Frames over one connection when the socket fills up: whatever part of a
// frame the socket took, the rest follows it, and no frame overtakes another;
// a sender waits for a peer only as long as it said, or until the end.

#include <Message.h>

#include "Connection.h"
#include "TestSession.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using BPrivate::Connection;

namespace {

// Mostly small frames, and now and then one that the socket takes in
// several pieces.
std::string TextOf(int32 index)
{
	return std::string(index % 50 == 0 ? 250000
			: index % 7 == 0           ? 3000
									   : 100,
		'a' + index % 26);
}

BMessage Numbered(int32 index)
{
	BMessage message('NUMB');
	message.AddInt32("index", index);
	message.AddString("text", TextOf(index).c_str());
	return message;
}

void ExpectNumbered(const BMessage& message, int32 index)
{
	int32 found = -1;
	ASSERT_EQ(B_OK, message.FindInt32("index", &found));
	ASSERT_EQ(index, found);
	const char* text = NULL;
	ASSERT_EQ(B_OK, message.FindString("text", &text));
	EXPECT_EQ(TextOf(index), text);
}

struct Pair {
	std::unique_ptr<Connection> writer;
	std::unique_ptr<Connection> reader;
};

Pair Connected()
{
	int fds[2];
	EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
	// A small send buffer, so that the large frames leave in pieces.
	int size = 16384;
	EXPECT_EQ(0, setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)));
	return {std::make_unique<Connection>(fds[0]), std::make_unique<Connection>(fds[1])};
}

const int32 kFrames = 3000;

}  // namespace

TEST(ConnectionTest, FramesQueuedBehindAFullSocketArriveWholeAndInOrder)
{
	// A server's way: frames are queued without waiting and flushed later.
	Pair pair = Connected();
	pair.writer->SetHasFlusher(true);
	pair.writer->SetQueueLimit(64 * 1024 * 1024);
	for (int32 i = 0; i < kFrames; i++)
		ASSERT_EQ(B_OK, pair.writer->QueueFrame(Numbered(i), 7)) << i;
	ASSERT_TRUE(pair.writer->WantsWrite()) << "the socket should have filled up";

	int32 next = 0;
	for (int32 idle = 0; next < kFrames && idle < 1000; idle++) {
		ASSERT_EQ(B_OK, pair.writer->Flush());
		ASSERT_EQ(B_OK, pair.reader->ReadAvailable());
		BMessage message;
		int32 port = -1;
		status_t status;
		while ((status = pair.reader->NextFrame(&message, &port)) == B_OK) {
			ASSERT_EQ(7, port);
			ExpectNumbered(message, next++);
			idle = 0;
		}
		ASSERT_EQ(B_WOULD_BLOCK, status) << "after frame " << next;
	}
	ASSERT_EQ(kFrames, next);
	EXPECT_FALSE(pair.writer->WantsWrite());
}

TEST(ConnectionTest, ASenderWithoutFlusherWaitsUntilItsFramesLeft)
{
	// A client's way: SendFrame returns once its frame is out, however
	// little the socket takes at a time.
	Pair pair = Connected();
	std::thread sender([&] {
		for (int32 i = 0; i < kFrames; i++) {
			if (pair.writer->SendFrame(Numbered(i), 3, B_INFINITE_TIMEOUT) != B_OK)
				break;
		}
	});
	int32 next = 0;
	for (; next < kFrames; next++) {
		BMessage message;
		int32 port = -1;
		status_t status = pair.reader->WaitForFrame(&message, &port, NULL, 10000000);
		EXPECT_EQ(B_OK, status) << "frame " << next;
		if (status != B_OK)
			break;
		EXPECT_EQ(3, port);
		ExpectNumbered(message, next);
	}
	// Closing the reading end ends a sender still waiting for room.
	pair.reader.reset();
	sender.join();
	ASSERT_EQ(kFrames, next);
	EXPECT_EQ(0u, pair.writer->QueuedBytes());
}

TEST(ConnectionTest, ASendToAPeerThatReadsNothingEndsWithinItsTimeout)
{
	// Without a flusher the sender writes itself; a peer that never reads
	// leaves it waiting only as long as it said.
	Pair pair = Connected();
	std::atomic<status_t> last{B_OK};
	std::atomic<int32> sent{0};
	std::atomic<bool> done{false};
	std::thread sender([&] {
		for (int32 i = 0; i < kFrames && last == B_OK; i++) {
			last = pair.writer->SendFrame(Numbered(i * 50), 3, 100000);
			if (last == B_OK)
				sent++;
		}
		done = true;
	});
	bool ended = testing_support::WaitUntil([&] { return done.load(); },
		std::chrono::milliseconds(20000));
	if (!ended)
		pair.reader.reset();
	sender.join();
	ASSERT_TRUE(ended) << "the sender waits for ever";
	EXPECT_EQ(B_TIMED_OUT, last.load());

	// The frame that timed out was taken back; one that had started to
	// leave follows whole once the writer writes again.
	int32 next = 0;
	for (int32 idle = 0; idle < 100; idle++) {
		ASSERT_EQ(B_OK, pair.writer->Flush());
		ASSERT_EQ(B_OK, pair.reader->ReadAvailable());
		BMessage message;
		while (pair.reader->NextFrame(&message, NULL) == B_OK) {
			ExpectNumbered(message, next++ * 50);
			idle = 0;
		}
	}
	EXPECT_EQ(sent.load(), next);
	EXPECT_EQ(0u, pair.writer->QueuedBytes());
}

TEST(ConnectionTest, ShutdownEndsASenderWaitingForRoomAtOnce)
{
	// A server's queue, full, with a sender that waits for room without a
	// timeout: a shutdown from another thread ends that wait.
	Pair pair = Connected();
	pair.writer->SetHasFlusher(true);
	pair.writer->SetQueueLimit(300000);
	std::atomic<status_t> last{B_OK};
	std::atomic<bool> done{false};
	std::atomic<pid_t> senderThread{0};
	std::thread sender([&] {
		senderThread = gettid();
		for (int32 i = 0; i < kFrames && last == B_OK; i++)
			last = pair.writer->SendFrame(Numbered(i * 50), 3, B_INFINITE_TIMEOUT);
		done = true;
	});
	// The sender has filled the queue and waits for room.
	ASSERT_TRUE(testing_support::WaitUntil([&] {
		return pair.writer->QueuedBytes() > 0 && senderThread != 0
			&& testing_support::ThreadAsleep(getpid(), senderThread);
	}));
	EXPECT_FALSE(done.load());
	pair.writer->Shutdown();
	bool ended = testing_support::WaitUntil([&] { return done.load(); },
		std::chrono::milliseconds(5000));
	if (!ended)
		pair.reader.reset();
	sender.join();
	ASSERT_TRUE(ended);
	EXPECT_EQ(B_BUSTED_PIPE, last.load());
	// The peer reads what had left, then the end.
	status_t status;
	BMessage message;
	while ((status = pair.reader->WaitForFrame(&message, NULL, NULL, 1000000)) == B_OK) {
	}
	EXPECT_EQ(B_BUSTED_PIPE, status);
}

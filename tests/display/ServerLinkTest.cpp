// ServerLink, the kit's end of the protocol: events to handlers or the
// queue, and errors instead of hangs when the server fails.
#include "ServerFixture.h"

#include <AppDefs.h>
#include <OS.h>
#include <RuntimeDirectory.h>
#include <ServerProtocol.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

using BPrivate::ServerLink;

// Drives ServerLink against the fixture's server, against a listener that never answers and
// against a path where nobody listens. OpenWindow sends a new buffer's descriptor along with the
// create request, gives up its own hold on the buffer and returns the window id from the reply.
// Events then go to the window's handler if it has one, or else wait in the queue that NextEvent
// reads. Failures must come back as status codes, so the tests check which code each state of the
// link gives.
static int32 OpenWindow(ServerLink& link, BRect frame)
{
	ServerLink::Buffer buffer;
	// A BRect includes its right and bottom edges: 10 to 109 has an IntegerWidth of 99 but needs
	// 100 pixels.
	EXPECT_EQ(B_OK,
		ServerLink::CreateBuffer(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1, &buffer));
	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, frame);
	request.AddInt32(DS_STRIDE, buffer.stride);
	BMessage reply;
	EXPECT_EQ(B_OK, link.Request(request, &reply, &buffer.fd, 1));
	ServerLink::ReleaseBuffer(&buffer);
	return reply.FindInt32(DS_WINDOW);
}

TEST_F(ServerFixture, LinkEventsGoToTheWindowsHandlerOrToTheQueue)
{
	ServerLink link;
	ASSERT_EQ(B_OK, link.Connect());
	EXPECT_EQ(B_BUSY, link.Connect());
	int32 handled = OpenWindow(link, BRect(10, 30, 109, 79));
	int32 queued = OpenWindow(link, BRect(200, 30, 299, 79));

	// The handler also gets what came before it was set: the window was
	// activated when it opened, and deactivated when the second one did.
	std::atomic<int32> downs(0);
	// The test polls the counters without pumping the link, so the handler runs on another thread
	// and they must be atomic.
	std::atomic<int32> activations(0);
	std::atomic<bool> wrongWindow(false);
	link.SetEventHandler(handled, [&](BMessage& event) {
		if (event.FindInt32(DS_WINDOW) != handled)
			wrongWindow = true;
		if (event.what == B_MOUSE_DOWN)
			downs++;
		if (event.what == B_WINDOW_ACTIVATED)
			activations++;
	});
	// Checked without waiting, so SetEventHandler must deliver the earlier events before it
	// returns. Both the activation and the deactivation arrive as B_WINDOW_ACTIVATED.
	EXPECT_EQ(2, activations);
	ASSERT_EQ(B_OK, control.Click(BPoint(20, 40)));
	ASSERT_EQ(B_OK, control.Click(BPoint(210, 40)));
	EXPECT_TRUE(WaitUntil([&] { return downs == 1; }));
	EXPECT_FALSE(wrongWindow);

	// The queue holds only the other window's events.
	int32 queuedDowns = 0;
	BMessage event;
	while (link.NextEvent(&event, 5000000) == B_OK) {
		// The what code packs four characters and the shift picks the third, so '_MDN' is printed
		// as D.
		EXPECT_EQ(queued, event.FindInt32(DS_WINDOW)) << (char)(event.what >> 8);
		queuedDowns += event.what == B_MOUSE_DOWN;
		if (event.what == B_MOUSE_UP)
			break;
	}
	EXPECT_EQ(1, queuedDowns);
	EXPECT_EQ((uint32)B_MOUSE_UP, event.what);
	EXPECT_EQ(B_TIMED_OUT, link.NextEvent(&event, 1000)) << "the click's up came last";
}

TEST_F(ServerFixture, LinkWaitsEndWhenTheServerGoes)
{
	ServerLink link;
	ASSERT_EQ(B_OK, link.Connect());
	OpenWindow(link, BRect(10, 30, 109, 79));
	Server().Kill();
	BMessage event;
	status_t status;
	// Events sent before the end are still read; then the end shows.
	while ((status = link.NextEvent(&event, 10000000)) == B_OK) {
	}
	EXPECT_EQ(B_BUSTED_PIPE, status);
	BMessage request(DS_GET_SCREEN);
	EXPECT_EQ(B_BUSTED_PIPE, link.Request(request, NULL));
	EXPECT_EQ(B_BUSTED_PIPE, link.InitCheck());
	link.Disconnect();
	// Disconnect clears the broken state: the link is now like one that never connected.
	EXPECT_EQ(B_NO_INIT, link.InitCheck());
}

TEST(ServerLinkTest, ARequestToAServerThatNeverAnswersTimesOut)
{
	PrivateSession session;
	std::string path = session.RuntimeDir() + "/silent";
	int listener = -1;
	// Nobody accepts or reads on this socket. Connect still succeeds, so the silence shows only in
	// the request.
	ASSERT_EQ(B_OK, BPrivate::ListenAt(path, &listener));
	ServerLink link;
	ASSERT_EQ(B_OK, link.Connect(path.c_str()));
	BMessage request(DS_GET_SCREEN);
	bigtime_t start = system_time();
	EXPECT_EQ(B_TIMED_OUT, link.Request(request, NULL, NULL, 0, NULL, 200000));
	// The time is in microseconds; giving up before the full 0.2 s would be an error too.
	EXPECT_GE(system_time() - start, 200000);
	link.Disconnect();
	close(listener);

	ServerLink nowhere;
	EXPECT_NE(B_OK, nowhere.Connect((session.RuntimeDir() + "/none").c_str()));
	EXPECT_EQ(B_NO_INIT, nowhere.Request(request, NULL));
}

TEST(ServerLinkTest, BuffersAreSealedAndSized)
{
	ServerLink::Buffer buffer;
	ASSERT_EQ(B_OK, ServerLink::CreateBuffer(30, 20, &buffer));
	// The stride is in bytes, 30 pixels of 4 bytes each, while bits is indexed by pixel: 599 below
	// is the last one.
	EXPECT_EQ(120, buffer.stride);
	EXPECT_NE(0, ftruncate(buffer.fd, 10)) << "sealed against shrinking";
	buffer.bits[30 * 20 - 1] = 0x123456;
	ServerLink::ReleaseBuffer(&buffer);
	EXPECT_EQ(-1, buffer.fd);
	EXPECT_EQ(B_BAD_VALUE, ServerLink::CreateBuffer(0, 20, &buffer));
	EXPECT_EQ(B_BAD_VALUE, ServerLink::CreateBuffer(8193, 20, &buffer));
}

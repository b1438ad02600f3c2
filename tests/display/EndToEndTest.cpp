// A real headless server with client processes: what they see and what the
// screen shows.
#include "ServerFixture.h"

#include <AppDefs.h>
#include <Connection.h>
#include <Message.h>
#include <ServerProtocol.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Runs client processes against a real server and drives it through `control`, which injects input
// and sends requests. The evidence is of two kinds: pixels of captured screens, and the lines that
// the clients print for the events they receive. Clients run on their own time, so a test waits
// for an expected line before it counts lines or compares their order. Frames are given in screen
// pixels with inclusive right and bottom edges, and border and tab lie outside them. Some tests
// speak the socket protocol directly, to send what an ordinary client would not.
static const uint32 kDesktop = 0x336698;
static const uint32 kTab = 0xffcb00;
static const uint32 kFrame = 0xd8d8d8;

TEST_F(ServerFixture, AWindowShowsItsPixelsFrameAndTabWhereItWasPut)
{
	// Both edges are inclusive, so this content is 299 - 100 + 1 = 200 pixels wide and 219 - 120 +
	// 1 = 100 high.
	TestClient& client = OpenClient("100,120,299,219", 0x3080c0);
	Capture screen = Screen();
	ASSERT_EQ(kWidth, screen.width);
	ASSERT_EQ(kHeight, screen.height);
	// The marker covers 4 by 4 pixels, (100, 120) to (103, 123). Its colour is the content colour
	// inverted: 0xff - 0x30 = 0xcf, 0xff - 0x80 = 0x7f, 0xff - 0xc0 = 0x3f.
	EXPECT_EQ(0xcf7f3fu, screen.PixelAt(100, 120)) << "the marker at the content's corner";
	EXPECT_EQ(0xcf7f3fu, screen.PixelAt(103, 123));
	EXPECT_EQ(0x3080c0u, screen.PixelAt(104, 124));
	EXPECT_EQ(0x3080c0u, screen.PixelAt(299, 219));
	EXPECT_EQ(kFrame, screen.PixelAt(97, 170)) << "the border";
	// The border takes the 5 pixels above the content and the tab sits on top of it. The point is
	// (98, 97), while the close box begins further right, at x = 101.
	EXPECT_EQ(kTab, screen.PixelAt(98, 120 - 5 - 18)) << "the tab, left of the close box";
	EXPECT_EQ(kDesktop, screen.PixelAt(10, 10));
	EXPECT_EQ(kDesktop, screen.PixelAt(320, 120 - 5 - 10))
		<< "the tab is not the window's width";
	// The title is written in the tab, right of the close box, in dark text.
	int darkPixels = 0;
	for (int32 y = 120 - 5 - 20; y < 120 - 5; y++) {
		for (int32 x = 95 + 26; x < 95 + 100; x++)
			darkPixels += (screen.PixelAt(x, y) & 0xff) < 0x60;
	}
	EXPECT_GT(darkPixels, 20) << "no title text in the tab";

	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, control.ListWindows(&windows));
	ASSERT_EQ(1u, windows.size());
	EXPECT_EQ(client.window, windows[0].id);
	EXPECT_EQ(client.process->Pid(), windows[0].team);
	EXPECT_EQ("test client", windows[0].title);
	EXPECT_TRUE(windows[0].frame == BRect(100, 120, 299, 219));
	EXPECT_TRUE(windows[0].active);

	// A rectangle of the screen, and one that leaves it.
	Capture part;
	// Inclusive edges again: 102 - 99 + 1 = 4 columns and 121 - 119 + 1 = 3 rows. Pixel (1, 1) of
	// the part is (100, 120) on the screen, the first pixel of the marker.
	BRect rect(99, 119, 102, 121);
	ASSERT_EQ(B_OK, control.CaptureScreen(&rect, &part));
	EXPECT_EQ(4, part.width);
	EXPECT_EQ(3, part.height);
	EXPECT_EQ(0xcf7f3fu, part.PixelAt(1, 1));
	// A rectangle that leaves the screen is refused as a whole, not clipped to the part that could
	// be captured.
	BRect outside(600, 400, 640, 479);
	EXPECT_EQ(B_BAD_VALUE, control.CaptureScreen(&outside, &part));
}

TEST_F(ServerFixture, AClickReachesTheWindowUnderItAtThePointInItsContent)
{
	TestClient& left = OpenClient("50,50,249,249", 0x802020);
	TestClient& right = OpenClient("300,50,499,249", 0x208020);
	ASSERT_EQ(B_OK, control.Click(BPoint(70, 80)));
	char expected[64];
	// The client gets the point relative to its content: 70 - 50 = 20 and 80 - 50 = 30.
	snprintf(expected, sizeof(expected), "_MDN window=%d where=20,30 buttons=1 clicks=1",
		(int)left.window);
	EXPECT_TRUE(left.WaitFor(expected)) << left.Output();
	EXPECT_TRUE(left.WaitFor("_MUP")) << left.Output();
	EXPECT_TRUE(left.Printed("_ACT window=" + std::to_string(left.window) + " active=1"));

	// A count of 2 sends two full presses, the second with clicks=2. The right window therefore
	// prints two _MDN lines, and the left one stays at the single press it had before.
	ASSERT_EQ(B_OK, control.Click(BPoint(310, 60), DS_PRIMARY_MOUSE_BUTTON, 2));
	EXPECT_TRUE(right.WaitFor("where=10,10 buttons=1 clicks=2")) << right.Output();
	EXPECT_EQ(2, right.Count("_MDN"));
	EXPECT_EQ(1, left.Count("_MDN"));
}

TEST_F(ServerFixture, TypedTextAndKeysArriveInTheActiveWindow)
{
	OpenClient("50,50,249,249", 0x802020);
	// The window opened last is the active one, so the keys below go here without a click first.
	TestClient& typist = OpenClient("300,50,499,249", 0x208020);
	// Ill-formed text is refused before anything is typed: a surrogate, an
	// overlong form, a code point past U+10FFFF.
	for (const char* bad : {"a\xed\xa0\x80", "\xe0\x80\xaf", "\xf4\x90\x80\x80", "\xff"})
		EXPECT_EQ(B_BAD_VALUE, control.TypeText(bad)) << bad;
	// Six bytes but three characters: h is one byte, é is c3 a9 and the euro sign is e2 82 ac.
	// Each becomes one key press, which with Enter and shift+Left gives the five _KYU lines
	// counted at the end.
	ASSERT_EQ(B_OK, control.TypeText("h\xc3\xa9\xe2\x82\xac"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	ASSERT_EQ(B_OK, control.PressKey("shift+Left"));
	// This is the last event of the sequence. Once it is printed the earlier ones are too, so the
	// output can be searched for their order.
	EXPECT_TRUE(typist.WaitFor("_KYU window=" + std::to_string(typist.window)
		+ " key=97 "
		  "bytes=1c modifiers=257"))
		<< typist.Output();
	std::string output = typist.Output();
	size_t h = output.find("_KYD window=" + std::to_string(typist.window) + " key=65 bytes=68");
	size_t e = output.find("bytes=c3a9");
	size_t euro = output.find("bytes=e282ac");
	size_t enter = output.find("key=71 bytes=0a");
	// A search that fails gives npos, the largest size_t. A missing é or euro sign is thus not
	// less than its successor and fails the comparison, while the h needs this check of its own.
	EXPECT_NE(std::string::npos, h) << output;
	EXPECT_LT(h, e);
	EXPECT_LT(e, euro);
	EXPECT_LT(euro, enter);
	EXPECT_EQ(5, typist.Count("_KYU"));
}

TEST_F(ServerFixture, AWorkspaceSwitchReachesEveryWindowItConcerns)
{
	// Bit n of the mask puts a window on workspace n: 0x2 is workspace 1 and 0x20 is workspace 5.
	// Without the option a window belongs to the current workspace, here 0. The frames are
	// identical, so one pixel later tells which window is in front.
	TestClient& first = OpenClient("10,30,109,79", 0x111111);
	TestClient& second = OpenClient("10,30,109,79", 0x222222, {"--workspaces", "0x2"});
	TestClient& everywhere = OpenClient("10,30,109,79", 0x333333,
		{"--workspaces", "0xffffffff"});
	TestClient& far = OpenClient("10,30,109,79", 0x444444, {"--workspaces", "0x20"});

	ASSERT_EQ(B_OK, control.ActivateWorkspace(1));
	EXPECT_TRUE(
		first.WaitFor("_WAC window=" + std::to_string(first.window) + " workspace=0 active=0"));
	EXPECT_TRUE(second.WaitFor("workspace=1 active=1"));
	EXPECT_TRUE(everywhere.WaitFor("workspace=1 active=1"));
	std::string output = everywhere.Output();
	// A window on both workspaces hears of the one being left before the one being entered. Both
	// lines are present by now, because the second has been waited for.
	EXPECT_LT(output.find("workspace=0 active=0"), output.find("workspace=1 active=1"));

	// The far window hears only its own workspace's switch, later.
	ASSERT_EQ(B_OK, control.ActivateWorkspace(5));
	EXPECT_TRUE(
		far.WaitFor("_WAC window=" + std::to_string(far.window) + " workspace=5 active=1"));
	// The switch from 0 to 1 touched neither end of this window's mask, so the switch to 5 is the
	// only one it hears.
	EXPECT_EQ(1, far.Count("_WAC"));
	EXPECT_EQ(1, first.Count("_WAC"));
	EXPECT_TRUE(second.WaitFor("workspace=1 active=0"));
	// One line for entering workspace 1 and one for leaving it.
	EXPECT_EQ(2, second.Count("_WAC"));

	int32 current;
	ASSERT_EQ(B_OK, control.CurrentWorkspace(&current));
	EXPECT_EQ(5, current);
	// The window that is on each workspace shows here as well, but the far one was opened after it
	// and lies on top.
	EXPECT_EQ(0x444444u, Screen().PixelAt(50, 50));
	// The shortcut goes one workspace to the left, from 5 to 4.
	ASSERT_EQ(B_OK, control.PressKey("ctrl+alt+Left"));
	ASSERT_EQ(B_OK, control.CurrentWorkspace(&current));
	EXPECT_EQ(4, current);
}

TEST_F(ServerFixture, DesktopColoursAreKeptInTheSettingsFile)
{
	// With false the colour applies to the running server but is not written. It is set before the
	// saved colour on purpose of order: the save for workspace 0 then happens while this unsaved
	// colour is in memory and must leave it out.
	ASSERT_EQ(B_OK, control.SetDesktopColor(3, make_color(1, 2, 3), false));
	ASSERT_EQ(B_OK, control.SetDesktopColor(0, make_color(10, 200, 30)));
	// 10, 200 and 30 are 0x0a, 0xc8 and 0x1e.
	EXPECT_EQ(0x0ac81eu, Screen().PixelAt(5, 5));
	rgb_color color;
	ASSERT_EQ(B_OK, control.DesktopColor(3, &color));
	EXPECT_TRUE(color == make_color(1, 2, 3));

	// A new server in the same session reads them back.
	Server().Signal(SIGTERM);
	// The old server must have ended before the next one starts in the same session, where both
	// use the same settings.
	EXPECT_NE(-1, Server().Wait());
	// The link still belongs to the server that has ended. The requests below need a connection to
	// the new one.
	control.Link().Disconnect();
	testing_support::DesktopOptions smaller;
	smaller.width = 320;
	smaller.height = 200;
	ASSERT_TRUE(fDesktop.Start(smaller));
	ASSERT_EQ(B_OK, control.DesktopColor(0, &color));
	EXPECT_TRUE(color == make_color(10, 200, 30));
	ASSERT_EQ(B_OK, control.DesktopColor(3, &color));
	// Workspace 3 is back at the default: 51, 102, 152 is 0x33, 0x66, 0x98, the value of kDesktop.
	EXPECT_TRUE(color == make_color(51, 102, 152))
		<< "set for the session only, and not saved by the later save";
}

TEST_F(ServerFixture, AKilledClientsWindowsVanishAndTheOthersAreStillServed)
{
	TestClient& victim = OpenClient("50,50,249,249", 0x802020);
	TestClient& survivor = OpenClient("300,50,499,249", 0x208020);
	EXPECT_EQ(0x802020u, Screen().PixelAt(100, 100));
	// A killed process cannot close its window, so the server has to notice the loss by itself.
	// That takes a moment, hence the wait for the list to shrink to one.
	victim.process->Kill();
	ASSERT_TRUE(WaitUntil([this] {
		std::vector<WindowInfo> windows;
		return control.ListWindows(&windows) == B_OK && windows.size() == 1;
	}));
	Capture screen = Screen();
	EXPECT_EQ(kDesktop, screen.PixelAt(100, 100));
	EXPECT_EQ(kDesktop, screen.PixelAt(60, 40)) << "the tab went too";
	ASSERT_EQ(B_OK, control.Click(BPoint(350, 100)));
	EXPECT_TRUE(survivor.WaitFor("where=50,50 buttons=1"));
}

// A raw connection to the server, for misbehaving on purpose.
static int RawConnect(const std::string& path)
{
	// The caller owns the returned descriptor and closes it. A failed connect closes it here and
	// gives -1.
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// The structure starts zeroed and the copy leaves its last byte alone, so the path stays
	// terminated; a longer one would be cut.
	strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
	if (connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

// True when the server closes the socket within 10 s.
static bool ClosedByPeer(int fd)
{
	return WaitUntil([fd] {
		struct pollfd descriptor = {fd, POLLIN, 0};
		// With a timeout of 0 poll returns at once, and WaitUntil does the repeating.
		if (poll(&descriptor, 1, 0) <= 0)
			return false;
		char byte;
		// On a stream socket 0 means that the peer has closed. Bytes it sent earlier are taken off
		// one per attempt, so they delay the answer but do not hide it.
		return recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
	});
}

TEST_F(ServerFixture, GarbageAndOversizedFramesDisconnectOnlyTheirSender)
{
	TestClient& good = OpenClient("50,50,249,249", 0x208020);
	std::string socketPath = Session().RuntimeDir() + "/display";

	// Each frame starts with a 12-byte header. Its first four bytes are the payload length, low
	// byte first: 0x7fffffff in the first case, 16 for the sixteen characters of the second. The
	// last four count the descriptors sent along; the third case promises 3 and sends none.
	struct {
		const char* what;
		std::vector<uint8> bytes;
	} offences[] = {
		{"oversized", {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0}},
		{"garbage",
			{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's',
				's', 'a', 'g', 'e', '!', '!', '!'}},
		{"descriptors promised", {4, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4}},
	};
	for (const auto& offence : offences) {
		// The server drops the connection after an offence, so each one needs a new socket.
		int fd = RawConnect(socketPath);
		ASSERT_GE(fd, 0);
		// With MSG_NOSIGNAL a socket already closed by the server gives an error here instead of a
		// SIGPIPE that would end the test program.
		ASSERT_EQ((ssize_t)offence.bytes.size(),
			send(fd, offence.bytes.data(), offence.bytes.size(), MSG_NOSIGNAL));
		EXPECT_TRUE(ClosedByPeer(fd)) << offence.what;
		close(fd);
	}
	EXPECT_TRUE(WaitUntil([this] {
		return ReadFile(ServerLog()).find("oversized or does not decode") != std::string::npos;
	}));

	ASSERT_EQ(B_OK, control.Click(BPoint(60, 60)));
	EXPECT_TRUE(good.WaitFor("where=10,10 buttons=1"));
	EXPECT_EQ(0x208020u, Screen().PixelAt(100, 100));
}

TEST_F(ServerFixture, AClientThatStopsReadingIsCutOffWithoutStallingTheOthers)
{
	// This window lies right of the stalled client's, which ends at x = 219, so the moves below
	// never cross it.
	TestClient& good = OpenClient("300,50,499,249", 0x208020);
	BPrivate::Connection* stalled = NULL;
	ASSERT_EQ(B_OK,
		BPrivate::Connection::Connect((Session().RuntimeDir() + "/display").c_str(), &stalled));
	// Takes ownership at once, so that a failed assertion, which returns from the test, still
	// closes the connection.
	std::unique_ptr<BPrivate::Connection> owned(stalled);
	BMessage create(DS_CREATE_WINDOW);
	create.AddRect(DS_FRAME, BRect(20, 40, 219, 239));
	create.AddInt32(DS_SERIAL, 1);
	create.AddInt32(DS_FLAGS, DS_AVOID_FOCUS);
	ASSERT_EQ(B_OK, stalled->SendFrame(create, 0, 5000000));
	BMessage reply;
	// The reply is the last thing read from this connection. Reading it proves that the window
	// exists before events are aimed at it.
	ASSERT_EQ(B_OK, stalled->WaitForFrame(&reply, NULL, NULL, 5000000));
	ASSERT_EQ(B_OK, reply.FindInt32(DS_STATUS));

	// Every move over its window is an event it never reads.
	bool gone = false;
	// How much the sockets and the server hold back is not known here, so the test keeps sending
	// until the window disappears, with 400 * 500 = 200000 moves as the limit.
	for (int32 round = 0; round < 400 && !gone; round++) {
		for (int32 i = 0; i < 500; i++) {
			BMessage move(DS_INJECT_INPUT);
			move.AddInt32(DS_INPUT, B_MOUSE_MOVED);
			// x runs from 30 to 129 at y = 60, which stays inside the stalled window and changes
			// the position with each move.
			move.AddPoint(DS_WHERE, BPoint(30 + (i % 100), 60));
			ASSERT_EQ(B_OK, control.Link().Send(move));
		}
		ASSERT_EQ(B_OK, control.Sync()) << "the server answers meanwhile";
		std::vector<WindowInfo> windows;
		ASSERT_EQ(B_OK, control.ListWindows(&windows));
		// One window left means that the stalled client's is gone and the good client's remains.
		gone = windows.size() == 1;
	}
	EXPECT_TRUE(gone);
	EXPECT_NE(std::string::npos, ReadFile(ServerLog()).find("stopped reading"));
	ASSERT_EQ(B_OK, control.Click(BPoint(310, 60)));
	EXPECT_TRUE(good.WaitFor("where=10,10 buttons=1"));
}

TEST_F(ServerFixture, DraggingTheFrameMovesAndResizesAndTheClientRedraws)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0);
	// The tab from (95, 74): drag it by (+50, +30).
	ASSERT_EQ(B_OK, control.Drag(BPoint(130, 85), BPoint(180, 115), 5));
	// The content moves by the same distance as the pointer: 100 + 50 = 150 and 100 + 30 = 130.
	EXPECT_TRUE(
		client.WaitFor("_WMV window=" + std::to_string(client.window) + " where=150,130"));
	EXPECT_EQ(0x3080c0u, Screen().PixelAt(160, 140));

	// The resize corner is at the border's bottom-right: (254, 184).
	ASSERT_EQ(B_OK, control.Drag(BPoint(252, 182), BPoint(302, 202), 4));
	// The drag adds 50 and 20 pixels, from 100 by 50 to 150 by 70. The event gives right minus
	// left and bottom minus top, one less than the pixel counts.
	EXPECT_TRUE(client.WaitFor("width=149 height=69")) << client.Output();
	// The client prints this line with its new pixel size. Capturing before it could still show
	// the old drawing.
	EXPECT_TRUE(client.WaitFor("resized 150 70")) << client.Output();
	Capture screen = Screen();
	// The old content ended at (249, 179), so this pixel can only come from the enlarged drawing.
	EXPECT_EQ(0x3080c0u, screen.PixelAt(295, 195)) << "drawn by the client at its new size";
	EXPECT_EQ(0xcf7f3fu, screen.PixelAt(150, 130));
}

TEST_F(ServerFixture, TheCloseBoxAsksTheClientToQuit)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0);
	// The close box sits 6 pixels into the tab: (101, 78) to (114, 91).
	ASSERT_EQ(B_OK, control.Click(BPoint(107, 84)));
	EXPECT_TRUE(client.WaitFor("_QRQ window=" + std::to_string(client.window)));
	// The client ends of its own accord after the request; the server does not remove the window
	// in its place.
	EXPECT_NE(-1, client.process->Wait());
	std::vector<WindowInfo> windows;
	ASSERT_TRUE(
		WaitUntil([&] { return control.ListWindows(&windows) == B_OK && windows.empty(); }));
}

TEST_F(ServerFixture, BuffersThatDoNotFitAreRefused)
{
	BPrivate::ServerLink::Buffer buffer;
	// The buffer has 50 rows, while the frame below asks for 100 by 60 pixels.
	ASSERT_EQ(B_OK, BPrivate::ServerLink::CreateBuffer(100, 50, &buffer));
	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, BRect(0, 0, 99, 59));
	request.AddInt32(DS_STRIDE, buffer.stride);
	EXPECT_EQ(B_MISMATCHED_VALUES, control.Link().Request(request, NULL, &buffer.fd, 1));

	// The size is exactly right, 400 bytes for each of 50 rows, which leaves the missing seal as
	// the reason for the refusal.
	int unsealed = memfd_create("unsealed", MFD_CLOEXEC);
	ASSERT_EQ(0, ftruncate(unsealed, 100 * 4 * 50));
	BMessage second(DS_CREATE_WINDOW);
	second.AddRect(DS_FRAME, BRect(0, 0, 99, 49));
	second.AddInt32(DS_STRIDE, 400);
	EXPECT_EQ(B_NOT_ALLOWED, control.Link().Request(second, NULL, &unsealed, 1));
	// The request does not take the descriptor from the caller, who still has to close it.
	close(unsealed);

	BMessage huge(DS_CREATE_WINDOW);
	// 10000 pixels wide is beyond the largest side a buffer may have, and this is refused although
	// no buffer comes with it.
	huge.AddRect(DS_FRAME, BRect(0, 0, 9999, 10));
	EXPECT_EQ(B_BAD_VALUE, control.Link().Request(huge, NULL));
	BMessage unknown('what');
	EXPECT_EQ(B_BAD_VALUE, control.Link().Request(unknown, NULL));
	BPrivate::ServerLink::ReleaseBuffer(&buffer);

	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, control.ListWindows(&windows));
	// A refused request must not leave a half-made window in the list.
	EXPECT_TRUE(windows.empty());
}

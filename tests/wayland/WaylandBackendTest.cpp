// The wayland backend on a real compositor (headless sway): in desktop mode
// the Desktop window is the output's background and every other window a
// toplevel of the compositor with the server's frame; the pointer reaches
// the window under it in its own coordinates, a tab drag is the
// compositor's move, the compositor's close request and its keyboard reach
// the client, and an idle session does not wake.
#include "ServerFixture.h"
#include "SwaySession.h"

#include <Region.h>

#include <gtest/gtest.h>

#include <climits>

using testing_support::SwaySession;

namespace {

const int32 kOutputWidth = 640;
const int32 kOutputHeight = 480;
const uint32 kDesktopColor = 0x20a040;
const uint32 kWindowColor = 0xc04040;
const uint32 kActiveTab = 0xffcb00;

// The bounding box of the pixels of a colour in a screenshot; empty when
// there is none.
IntRect FindColor(const PngImage& shot, uint32 color)
{
	IntRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	for (int32 y = 0; y < shot.height; y++) {
		for (int32 x = 0; x < shot.width; x++) {
			if ((shot.PixelAt(x, y) & 0xffffff) != color)
				continue;
			box.left = std::min(box.left, x);
			box.top = std::min(box.top, y);
			box.right = std::max(box.right, x + 1);
			box.bottom = std::max(box.bottom, y + 1);
		}
	}
	return box.IsEmpty() ? IntRect{0, 0, 0, 0} : box;
}

class WaylandBackendTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string missing = SwaySession::MissingTools();
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fSway.reset(new SwaySession(fSession.Root()));
		ASSERT_TRUE(fSway->Start(kOutputWidth, kOutputHeight)) << fSway->Error();
		ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"),
			{"--backend", "wayland", "--mode", "desktop"}, fSession.Root() + "/server.out",
			ServerLog()));
		ASSERT_TRUE(WaitUntil([this] { return fControl.Connect() == B_OK; }))
			<< ReadFile(ServerLog());
	}

	void TearDown() override
	{
		for (TestClient& client : fClients)
			client.process->Kill();
		fServer.Kill();
	}

	std::string ServerLog() const { return fSession.Root() + "/server.log"; }

	TestClient& OpenClient(const std::vector<std::string>& arguments)
	{
		TestClient client;
		client.process.reset(new ChildProcess);
		std::string base = fSession.Root() + "/client" + std::to_string(fClients.size());
		client.log = base + ".log";
		EXPECT_TRUE(client.process->Start(BuiltProgram("display_test_client"), arguments,
			client.log, base + ".err"));
		EXPECT_TRUE(client.WaitFor("window ")) << client.Output();
		sscanf(client.Output().c_str(), "window %d", &client.window);
		fClients.push_back(std::move(client));
		return fClients.back();
	}

	TestClient& OpenDesktop()
	{
		char frame[64];
		snprintf(frame, sizeof(frame), "0,0,%d,%d", (int)kOutputWidth - 1,
			(int)kOutputHeight - 1);
		char color[16];
		snprintf(color, sizeof(color), "%06x", (unsigned)kDesktopColor);
		return OpenClient({"--frame", frame, "--color", color, "--look", "19", "--feel", "1024",
			"--title", "Desktop"});
	}

	// A titled window of 200 x 150 whose content the compositor shows.
	TestClient& OpenWindow()
	{
		char color[16];
		snprintf(color, sizeof(color), "%06x", (unsigned)kWindowColor);
		return OpenClient({"--frame", "50,60,249,209", "--color", color, "--title", "Window"});
	}

	// Waits until the screenshot satisfies the condition; the last one.
	bool WaitForShot(const std::function<bool(const PngImage&)>& condition, PngImage* shot,
		std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
	{
		return WaitUntil([&] { return fSway->Screenshot(shot) && condition(*shot); }, limit);
	}

	// Where the compositor shows the window's content (its colour, without
	// the client's 4 x 4 marker at the top-left).
	IntRect WindowContent(PngImage* shot)
	{
		IntRect box{0, 0, 0, 0};
		WaitForShot(
			[&](const PngImage& image) {
			box = FindColor(image, kWindowColor);
			return box.Width() == 200 && box.Height() == 150;
			},
			shot);
		return box;
	}

	PrivateSession fSession;
	std::unique_ptr<SwaySession> fSway;
	ChildProcess fServer;
	DeskControl fControl;
	std::deque<TestClient> fClients;
};

}  // namespace

TEST_F(WaylandBackendTest, DesktopIsTheBackgroundAndWindowsAreToplevelsWithTheirFrame)
{
	OpenDesktop();
	PngImage shot;
	ASSERT_TRUE(WaitForShot(
		[](const PngImage& image) {
		return (image.PixelAt(320, 240) & 0xffffff) == kDesktopColor
			&& (image.PixelAt(639, 479) & 0xffffff) == kDesktopColor;
		},
		&shot))
		<< ReadFile(ServerLog());
	EXPECT_EQ(kOutputWidth, shot.width);

	OpenWindow();
	IntRect content = WindowContent(&shot);
	ASSERT_EQ(200, content.Width()) << ReadFile(ServerLog());
	ASSERT_EQ(150, content.Height());
	// The server's frame: the active window's yellow tab above its border.
	IntRect tab = FindColor(shot, kActiveTab);
	EXPECT_FALSE(tab.IsEmpty());
	EXPECT_LT(tab.bottom, content.top);
	EXPECT_GE(tab.left, content.left - 10);
	// The desktop shows around the window.
	EXPECT_EQ(kDesktopColor, shot.PixelAt(content.left - 20, content.top) & 0xffffff);

	// A window that goes leaves the compositor's screen.
	fClients.back().process->Kill();
	EXPECT_TRUE(WaitForShot(
		[](const PngImage& image) { return FindColor(image, kWindowColor).IsEmpty(); }, &shot));
}

TEST_F(WaylandBackendTest, PointerReachesTheWindowUnderItInItsOwnCoordinates)
{
	TestClient& desktop = OpenDesktop();
	TestClient& window = OpenWindow();
	PngImage shot;
	IntRect content = WindowContent(&shot);
	ASSERT_FALSE(content.IsEmpty()) << ReadFile(ServerLog());
	auto* pointer = fSway->Pointer();
	ASSERT_NE(nullptr, pointer);

	// The press follows once the desktop has the pointer, as a hand's would.
	ASSERT_TRUE(pointer->Command("move 300 20"));
	ASSERT_TRUE(
		desktop.WaitFor("_MMV window=" + std::to_string(desktop.window) + " where=300,20"))
		<< desktop.Output();
	ASSERT_TRUE(pointer->Command("down"));
	ASSERT_TRUE(pointer->Command("up"));
	EXPECT_TRUE(
		desktop.WaitFor("_MDN window=" + std::to_string(desktop.window) + " where=300,20"))
		<< desktop.Output() << "\n"
		<< window.Output();

	ASSERT_TRUE(pointer->Command(
		"click " + std::to_string(content.left + 10) + " " + std::to_string(content.top + 20)));
	// sway centres a floating window, possibly at a half pixel: the point
	// is the compositor's, within half a pixel of the one shown.
	std::string press = "_MDN window=" + std::to_string(window.window) + " where=";
	ASSERT_TRUE(window.WaitFor(press)) << window.Output();
	float x = -1, y = -1;
	std::string output = window.Output();
	sscanf(output.c_str() + output.find(press) + press.size(), "%f,%f", &x, &y);
	EXPECT_NEAR(10, x, 0.5) << output;
	EXPECT_NEAR(20, y, 0.5) << output;
	EXPECT_TRUE(window.WaitFor("_MUP window=" + std::to_string(window.window)))
		<< window.Output();
}

TEST_F(WaylandBackendTest, TabDragIsTheCompositorsMove)
{
	OpenDesktop();
	TestClient& window = OpenWindow();
	PngImage shot;
	IntRect content = WindowContent(&shot);
	ASSERT_FALSE(content.IsEmpty()) << ReadFile(ServerLog());
	IntRect tab = FindColor(shot, kActiveTab);
	ASSERT_FALSE(tab.IsEmpty());
	auto* pointer = fSway->Pointer();
	ASSERT_NE(nullptr, pointer);

	// Press on the tab's title (right of the close box) and drag. The
	// compositor's move starts when it has the server's request, which
	// follows the press by however long the server takes: pointer motion
	// before that moves nothing. So the drag goes on step by step until the
	// window follows, and from then on it must follow every step exactly.
	int32 x = tab.right - 5;
	int32 y = (tab.top + tab.bottom) / 2;
	ASSERT_TRUE(pointer->Command("move " + std::to_string(x) + " " + std::to_string(y)));
	ASSERT_TRUE(pointer->Command("down"));
	auto step = [&] {
		x += 10;
		y += 6;
		return pointer->Command("move " + std::to_string(x) + " " + std::to_string(y));
	};
	IntRect followed;
	bool following = false;
	for (int attempt = 0; attempt < 20 && !following; attempt++) {
		ASSERT_TRUE(step());
		following = WaitForShot(
			[&](const PngImage& image) {
			followed = FindColor(image, kWindowColor);
			return !followed.IsEmpty() && followed.left != content.left;
			},
			&shot, std::chrono::milliseconds(300));
	}
	ASSERT_TRUE(following) << "the window never followed the drag of its tab";
	for (int i = 0; i < 3; i++)
		ASSERT_TRUE(step());
	ASSERT_TRUE(pointer->Command("up"));
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		IntRect moved = FindColor(image, kWindowColor);
		return moved.left == followed.left + 30 && moved.top == followed.top + 18;
		},
		&shot))
		<< "the window is at " << FindColor(shot, kWindowColor).left << ","
		<< FindColor(shot, kWindowColor).top << ", it followed from " << followed.left << ","
		<< followed.top;
	EXPECT_EQ(followed.top - content.top, (followed.left - content.left) * 6 / 10)
		<< "it moves with the pointer";
	// The press went to the compositor, not to the window.
	EXPECT_FALSE(window.Printed("_MDN")) << window.Output();
}

TEST_F(WaylandBackendTest, CloseRequestAndKeysReachTheClient)
{
	OpenDesktop();
	TestClient& window = OpenWindow();
	PngImage shot;
	ASSERT_FALSE(WindowContent(&shot).IsEmpty()) << ReadFile(ServerLog());

	// The new window is the active one, and keys go there. The seat gets
	// its keyboard with the input client's; its keys reach the window once
	// the server holds that keyboard (keys typed before are the
	// compositor's to drop).
	auto* input = fSway->Pointer();
	ASSERT_NE(nullptr, input);
	ASSERT_TRUE(WaitUntil([&] {
		return input->Command("key 45")
			&& WaitUntil([&] { return window.Printed("bytes=78"); },
				std::chrono::milliseconds(200));
	})) << window.Output();
	if (!testing_support::FindProgram("wtype").empty()) {
		ASSERT_TRUE(fSway->Type("hi"));
		EXPECT_TRUE(window.WaitFor("bytes=68")) << window.Output();
		EXPECT_TRUE(window.WaitFor("bytes=69")) << window.Output();
	}

	// The compositor's own close (here: sway's kill) asks the window to quit.
	ASSERT_EQ(0, fSway->Swaymsg({"[app_id=desknote] kill"}));
	EXPECT_TRUE(window.WaitFor("_QRQ window=" + std::to_string(window.window)))
		<< window.Output();
	EXPECT_TRUE(WaitForShot(
		[](const PngImage& image) { return FindColor(image, kWindowColor).IsEmpty(); }, &shot));
}

TEST_F(WaylandBackendTest, AnIdleSessionDoesNotWake)
{
	OpenDesktop();
	OpenWindow();
	PngImage shot;
	ASSERT_FALSE(WindowContent(&shot).IsEmpty()) << ReadFile(ServerLog());
	// Everything is drawn once the screenshot shows it; from then on the
	// server sleeps (no frame callback keeps it going).
	long before = testing_support::ContextSwitches(fServer.Pid());
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));
	long after = testing_support::ContextSwitches(fServer.Pid());
	EXPECT_GE(before, 0);
	EXPECT_EQ(before, after);
}

TEST_F(WaylandBackendTest, CapturesShowTheDesktopNotTheWindowsOverIt)
{
	OpenDesktop();
	OpenWindow();
	PngImage shot;
	ASSERT_FALSE(WindowContent(&shot).IsEmpty()) << ReadFile(ServerLog());
	// The window lies at (50, 60) in the server's model, wherever the
	// compositor shows it: a capture there holds the Desktop, as a note
	// there would see it.
	Capture capture;
	BRect rect(50, 60, 249, 209);
	ASSERT_EQ(B_OK, fControl.CaptureScreen(&rect, &capture));
	EXPECT_EQ(kDesktopColor, capture.PixelAt(0, 0));
	EXPECT_EQ(kDesktopColor, capture.PixelAt(100, 75));
	EXPECT_EQ(kDesktopColor, capture.PixelAt(199, 149));
}

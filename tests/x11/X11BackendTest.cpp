// The x11 backend on a real X11 desktop (Xvfb with Openbox) in desktop
// mode: the Desktop window is one desktop-type window over the screen on
// every desktop, every other window an ordinary managed window with the
// server's frame, at the server's place; the pointer reaches the window
// under it in its own coordinates, a tab drag is the window manager's move
// and the server follows it, the window manager's close and the keyboard
// reach the client, and an idle session does not wake.
#include "X11Fixture.h"

#include <ServerProtocol.h>

using namespace x11_test;

namespace {

const uint32 kDesktopColor = 0x20a040;
const uint32 kWindowColor = 0xc04040;
const uint32 kActiveTab = 0xffcb00;

class X11BackendTest : public X11Fixture {};

}  // namespace

TEST_F(X11BackendTest, DesktopIsADesktopWindowAndWindowsAreManagedWithTheServersFrame)
{
	X11_START_DESKTOP();
	BMessage info;
	ASSERT_EQ(B_OK, fControl.Info(&info));
	EXPECT_STREQ("x11", info.FindString(DS_BACKEND));
	BRect screen;
	ASSERT_EQ(B_OK, fControl.ScreenFrame(&screen));
	EXPECT_EQ(BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1), screen);

	OpenDesktop(kDesktopColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kDesktopColor, IntRect{0, 0, kScreenWidth, kScreenHeight}, &image))
		<< ReadFile(ServerLog());
	xcb_window_t desktop = fX11->FindWindow("Desktop");
	ASSERT_NE(XCB_NONE, desktop);
	EXPECT_EQ(std::vector<uint32_t>{fX11->Atom("_NET_WM_WINDOW_TYPE_DESKTOP")},
		fX11->Property(desktop, "_NET_WM_WINDOW_TYPE"));
	EXPECT_EQ(std::vector<uint32_t>{0xffffffff}, fX11->Property(desktop, "_NET_WM_DESKTOP"));

	OpenWindow("50,60,249,209", kWindowColor);
	// At the server's place, the content exactly where the server has it.
	ASSERT_TRUE(WaitForScreen(
		[](const RootImage& shot) {
		return FindColor(shot, kWindowColor) == IntRect{50, 60, 250, 210};
		},
		&image))
		<< ReadFile(ServerLog());
	// The marker of the client at the content's top-left.
	EXPECT_EQ(~kWindowColor & 0xffffff, image.PixelAt(50, 60));
	// The server's frame: the active window's yellow tab above its border,
	// and the desktop beside the tab (the window's shape leaves it out).
	IntRect tab = FindColor(image, kActiveTab);
	ASSERT_FALSE(tab.IsEmpty());
	EXPECT_LT(tab.bottom, 60);
	EXPECT_LT(tab.right, 240);
	EXPECT_EQ(kDesktopColor, image.PixelAt(245, tab.top + 2));

	// Openbox manages it, without decorations of its own.
	xcb_window_t window = fX11->FindWindow("Window");
	ASSERT_NE(XCB_NONE, window);
	std::vector<uint32_t> clients = fX11->Property(fX11->Root(), "_NET_CLIENT_LIST");
	EXPECT_NE(clients.end(), std::find(clients.begin(), clients.end(), window));
	std::vector<uint32_t> motif = fX11->Property(window, "_MOTIF_WM_HINTS");
	ASSERT_EQ(5u, motif.size());
	EXPECT_EQ(2u, motif[0]);
	EXPECT_EQ(0u, motif[2]);
	EXPECT_EQ(std::vector<uint32_t>{fX11->Atom("_NET_WM_WINDOW_TYPE_NORMAL")},
		fX11->Property(window, "_NET_WM_WINDOW_TYPE"));

	// A window that goes leaves the screen.
	fClients.back().process->Kill();
	EXPECT_TRUE(WaitForScreen(
		[](const RootImage& shot) { return FindColor(shot, kWindowColor).IsEmpty(); }, &image));
}

TEST_F(X11BackendTest, AnXServerReachedOverTcpGetsThePixelsInRequests)
{
	X11_START_DESKTOP(X11Session::NO_COMPOSITOR, {"--mode", "desktop"},
		X11Session::kNoRootColor, true);
	// Shared memory needs a local X server.
	EXPECT_TRUE(WaitUntil([&] {
		return ReadFile(ServerLog()).find("no shared memory") != std::string::npos;
	})) << ReadFile(ServerLog());
	OpenDesktop(kDesktopColor);
	OpenWindow("50,60,249,209", kWindowColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());
	EXPECT_EQ(kDesktopColor, image.PixelAt(10, 10));
	EXPECT_EQ(kDesktopColor, image.PixelAt(kScreenWidth - 1, kScreenHeight - 1));
	EXPECT_EQ(~kWindowColor & 0xffffff, image.PixelAt(50, 60));
}

TEST_F(X11BackendTest, PointerReachesTheWindowUnderItInItsOwnCoordinates)
{
	X11_START_DESKTOP();
	TestClient& desktop = OpenDesktop(kDesktopColor);
	TestClient& window = OpenWindow("50,60,249,209", kWindowColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());

	ASSERT_TRUE(fX11->Xdotool({"mousemove", "400", "300", "click", "1"}));
	EXPECT_TRUE(
		desktop.WaitFor("_MDN window=" + std::to_string(desktop.window) + " where=400,300"))
		<< desktop.Output();

	ASSERT_TRUE(fX11->Xdotool({"mousemove", "60", "80", "click", "1"}));
	EXPECT_TRUE(window.WaitFor("_MDN window=" + std::to_string(window.window) + " where=10,20"))
		<< window.Output();
	EXPECT_TRUE(window.WaitFor("_MUP window=" + std::to_string(window.window) + " where=10,20"))
		<< window.Output();
	// The wheel, and the secondary button.
	ASSERT_TRUE(fX11->Xdotool({"click", "5"}));
	EXPECT_TRUE(window.WaitFor("_MWC window=" + std::to_string(window.window)))
		<< window.Output();
	ASSERT_TRUE(fX11->Xdotool({"click", "3"}));
	EXPECT_TRUE(window.WaitFor("where=10,20 buttons=2")) << window.Output();
}

TEST_F(X11BackendTest, TabDragIsTheWindowManagersMoveAndTheServerFollows)
{
	X11_START_DESKTOP();
	OpenDesktop(kDesktopColor);
	TestClient& window = OpenWindow("50,60,249,209", kWindowColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());
	IntRect tab = FindColor(image, kActiveTab);
	ASSERT_FALSE(tab.IsEmpty());

	// Press on the tab's title (right of the close box) and drag. The window
	// manager takes the pointer once it has read the server's request, which
	// a busy machine may delay: the pointer moves a pixel at a time until
	// the window follows, then to where it is let go.
	int32 x = tab.right - 5;
	int32 y = (tab.top + tab.bottom) / 2;
	xcb_window_t shown = fX11->FindWindow("Window");
	ASSERT_TRUE(
		fX11->Xdotool({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}));
	int32 left = 0, top = 0;
	ASSERT_TRUE(fX11->Geometry(shown, &left, &top));
	int32 startLeft = left;
	bool moving = false;
	for (int32 step = 1; step <= 20 && !moving; step++) {
		ASSERT_TRUE(fX11->Xdotool({"mousemove", std::to_string(x + step), std::to_string(y)}));
		moving = WaitUntil(
			[&] { return fX11->Geometry(shown, &left, &top) && left != startLeft; },
			std::chrono::milliseconds(500));
	}
	EXPECT_TRUE(moving) << "the window manager did not move the window";
	ASSERT_TRUE(fX11->Xdotool({"mousemove", std::to_string(x + 50), std::to_string(y + 30),
		"sleep", "0.05", "mouseup", "1"}));
	EXPECT_TRUE(WaitForBox(kWindowColor, IntRect{100, 90, 300, 240}, &image))
		<< "the window is at " << FindColor(image, kWindowColor).left << ","
		<< FindColor(image, kWindowColor).top;
	// The server and the client follow: the window is where it shows.
	EXPECT_TRUE(
		window.WaitFor("_WMV window=" + std::to_string(window.window) + " where=100,90"))
		<< window.Output();
	EXPECT_EQ(BRect(100, 90, 299, 239), ServerFrame("Window"));
	// The press went to the window manager, not to the window; the next
	// click reaches the window again, press and release.
	EXPECT_FALSE(window.Printed("_MDN")) << window.Output();
	ASSERT_TRUE(fX11->Xdotool({"mousemove", "150", "150", "click", "1"}));
	EXPECT_TRUE(window.WaitFor("_MUP window=" + std::to_string(window.window) + " where=50,60"))
		<< window.Output();

	// A move the server makes itself (here: a drag of the tab through the
	// server's own input) moves the X window.
	ASSERT_EQ(B_OK, fControl.Drag(BPoint(x + 50, y + 30), BPoint(x + 10, y + 50)));
	EXPECT_TRUE(WaitForBox(kWindowColor, IntRect{60, 110, 260, 260}, &image))
		<< "the window is at " << FindColor(image, kWindowColor).left << ","
		<< FindColor(image, kWindowColor).top;
	// The window manager lays its frame out after the window moved: the
	// frame's left border comes to lie 5 pixels left of the content.
	EXPECT_TRUE(WaitUntil([&] { return fX11->Geometry(shown, &left, &top) && left == 60 - 5; }))
		<< "the frame is at " << left;
}

TEST_F(X11BackendTest, WindowManagersCloseAndKeysReachTheClient)
{
	X11_START_DESKTOP();
	OpenDesktop(kDesktopColor);
	TestClient& window = OpenWindow("50,60,249,209", kWindowColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());
	xcb_window_t shown = fX11->FindWindow("Window");
	ASSERT_NE(XCB_NONE, shown);

	// The new window has the keyboard (Openbox focuses new windows), and
	// the server gives its keys to the window it made active.
	ASSERT_TRUE(WaitUntil([&] {
		return fX11->Property(fX11->Root(), "_NET_ACTIVE_WINDOW")
			== std::vector<uint32_t>{shown};
	}));
	ASSERT_TRUE(fX11->Xdotool({"type", "hi"}));
	EXPECT_TRUE(
		window.WaitFor("_KYD window=" + std::to_string(window.window) + " key=65 bytes=68"))
		<< window.Output();
	EXPECT_TRUE(window.WaitFor("bytes=69")) << window.Output();
	ASSERT_TRUE(fX11->Xdotool({"key", "ctrl+a"}));
	EXPECT_TRUE(window.WaitFor("bytes=01 modifiers=4100")) << window.Output();
	ASSERT_TRUE(fX11->Xdotool({"key", "Return"}));
	EXPECT_TRUE(window.WaitFor("bytes=0a")) << window.Output();

	// The window manager's close (a task bar's) asks the window to quit.
	fX11->CloseWindow(shown);
	EXPECT_TRUE(window.WaitFor("_QRQ window=" + std::to_string(window.window)))
		<< window.Output();
	EXPECT_TRUE(WaitForScreen(
		[](const RootImage& shot) { return FindColor(shot, kWindowColor).IsEmpty(); }, &image));
}

TEST_F(X11BackendTest, AnIdleSessionDoesNotWake)
{
	X11_START_DESKTOP();
	OpenDesktop(kDesktopColor);
	OpenWindow("50,60,249,209", kWindowColor);
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());
	// Once the window manager has done what a new window makes it do
	// (focus, stacking, the properties of the root window, each of which
	// the server hears), the server sleeps: a whole second without waking.
	EXPECT_TRUE(WaitUntil(
		[&] {
		long before = testing_support::ContextSwitches(fServer.Pid());
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		return before >= 0 && testing_support::ContextSwitches(fServer.Pid()) == before;
		},
		std::chrono::milliseconds(15000)));
}

TEST_F(X11BackendTest, TheKeyboardFollowsTheWindowManagersFocusAndTheServersActivation)
{
	X11_START_DESKTOP();
	OpenDesktop(kDesktopColor);
	TestClient& first = OpenWindow("50,60,249,209", kWindowColor, "First");
	TestClient& second = OpenWindow("300,60,499,209", 0x4080c0, "Second");
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{50, 60, 250, 210}, &image))
		<< ReadFile(ServerLog());
	xcb_window_t shownFirst = fX11->FindWindow("First");
	xcb_window_t shownSecond = fX11->FindWindow("Second");
	auto focused = [&] {
		std::vector<uint32_t> active = fX11->Property(fX11->Root(), "_NET_ACTIVE_WINDOW");
		return active.empty() ? XCB_NONE : active[0];
	};
	ASSERT_TRUE(WaitUntil([&] { return focused() == shownSecond; }));

	// A task bar (or Alt+Tab) gives the first window the keyboard: the
	// server makes it the active one, and its keys go there.
	fX11->SendToRoot(shownFirst, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, shownSecond});
	EXPECT_TRUE(first.WaitFor("_ACT window=" + std::to_string(first.window) + " active=1"))
		<< first.Output();
	ASSERT_TRUE(WaitUntil([&] { return focused() == shownFirst; }));
	ASSERT_TRUE(fX11->Xdotool({"type", "q"}));
	EXPECT_TRUE(first.WaitFor("bytes=71")) << first.Output();
	EXPECT_FALSE(second.Printed("bytes=71")) << second.Output();

	// The server activates the second one (a click it was given, not X's):
	// the window manager gives it the keyboard.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(350, 100)));
	EXPECT_TRUE(WaitUntil([&] { return focused() == shownSecond; }));
	ASSERT_TRUE(fX11->Xdotool({"type", "w"}));
	EXPECT_TRUE(second.WaitFor("bytes=77")) << second.Output();
}

// On an X11 session (DISPLAY alone) auto takes the x11 backend in notes
// mode, the default, and says so; where WAYLAND_DISPLAY is set as well (a
// Wayland session whose compositor has no layer shell, here none at all)
// it keeps to the one-window session; DESKNOTE_BACKEND, the session's
// own choice, comes first.
TEST_F(X11BackendTest, AutoTakesTheX11BackendOnAnX11Session)
{
	std::string missing = X11Session::MissingTools();
	if (!missing.empty())
		GTEST_SKIP() << missing;
	fX11.reset(new X11Session(fSession.Root()));
	ASSERT_TRUE(fX11->Start(kScreenWidth, kScreenHeight)) << fX11->Error();
	struct Case {
		const char* wayland;
		const char* chosen;
		const char* backend;
		const char* said;
	};
	const Case kCases[] = {
		{NULL, NULL, "x11",
			"display_server: an X11 desktop: x11 backend in notes mode "
			"(--backend sdl for the one-window session)\n"},
		{"wayland-none", NULL, "sdl", "display_server: sdl backend"},
		{NULL, "headless", "headless",
			"display_server: headless backend, as "
			"DESKNOTE_BACKEND asks\n"},
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.backend);
		if (test.wayland != NULL)
			setenv("WAYLAND_DISPLAY", test.wayland, 1);
		else
			unsetenv("WAYLAND_DISPLAY");
		if (test.chosen != NULL)
			setenv("DESKNOTE_BACKEND", test.chosen, 1);
		else
			unsetenv("DESKNOTE_BACKEND");
		DeskControl control;
		ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"), {},
			fSession.Root() + "/server.out", ServerLog()));
		ASSERT_TRUE(WaitUntil([&] { return control.Connect() == B_OK; }))
			<< ReadFile(ServerLog());
		BMessage info;
		ASSERT_EQ(B_OK, control.Info(&info));
		EXPECT_STREQ(test.backend, info.FindString(DS_BACKEND)) << ReadFile(ServerLog());
		EXPECT_NE(std::string::npos, ReadFile(ServerLog()).find(test.said))
			<< ReadFile(ServerLog());
		fServer.Kill();
	}
	unsetenv("WAYLAND_DISPLAY");
	unsetenv("DESKNOTE_BACKEND");
}

// The sdl backend under Xvfb: what X shows in the server's window is what
// the server composed, without a GL driver. Skipped when Xvfb is not
// installed.
#include "PngImage.h"
#include "ServerFixture.h"

#include <Message.h>
#include <ServerProtocol.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdlib.h>

static const int32 kScreenWidth = 320;
static const int32 kScreenHeight = 240;

// The first window, depth first, whose name is the one given.
static Window FindWindow(Display* display, Window parent, const char* name)
{
	char* windowName = NULL;
	if (XFetchName(display, parent, &windowName) != 0 && windowName != NULL) {
		bool match = strcmp(windowName, name) == 0;
		XFree(windowName);
		if (match)
			return parent;
	}
	Window root, ignored;
	Window* children = NULL;
	unsigned int count = 0;
	if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0)
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++)
		found = FindWindow(display, children[i], name);
	if (children != NULL)
		XFree(children);
	return found;
}

// What X holds in the window, as B_RGB32 without the unused byte.
static bool GrabWindow(Display* display, Window window, std::vector<uint32>* pixels)
{
	XImage* image = XGetImage(display, window, 0, 0, kScreenWidth, kScreenHeight, AllPlanes,
		ZPixmap);
	if (image == NULL)
		return false;
	pixels->resize((size_t)kScreenWidth * kScreenHeight);
	for (int32 y = 0; y < kScreenHeight; y++) {
		for (int32 x = 0; x < kScreenWidth; x++) {
			unsigned long pixel = XGetPixel(image, x, y);
			uint32 red = (pixel & image->red_mask) >> __builtin_ctzl(image->red_mask);
			uint32 green = (pixel & image->green_mask) >> __builtin_ctzl(image->green_mask);
			uint32 blue = (pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
			(*pixels)[(size_t)y * kScreenWidth + x] = (red << 16) | (green << 8) | blue;
		}
	}
	XDestroyImage(image);
	return true;
}

class SdlSmokeTest : public ::testing::Test {
protected:
	PrivateSession fSession;
	ChildProcess fXvfb;
	ChildProcess fServer;
	ChildProcess fClient;
	DeskControl fControl;
};

TEST_F(SdlSmokeTest, TheXWindowShowsWhatTheServerComposed)
{
	std::string xvfb = testing_support::FindProgram("Xvfb");
	if (xvfb.empty())
		GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs xvfb)";

	std::string displayFile = fSession.Root() + "/display-number";
	ASSERT_TRUE(fXvfb.Start(xvfb,
		{"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
		displayFile, fSession.Root() + "/xvfb.log"));
	ASSERT_TRUE(WaitUntil([&] {
		return ReadFile(displayFile).find('\n') != std::string::npos;
	})) << ReadFile(fSession.Root() + "/xvfb.log");
	std::string display = ":"
		+ ReadFile(displayFile).substr(0, ReadFile(displayFile).find('\n'));
	setenv("DISPLAY", display.c_str(), 1);
	unsetenv("WAYLAND_DISPLAY");
	setenv("SDL_VIDEODRIVER", "x11", 1);

	std::string serverLog = fSession.Root() + "/server.log";
	// (On an X11 session auto takes the x11 backend: tests/x11.)
	ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"),
		{"--backend", "sdl", "--size", "320x240"}, fSession.Root() + "/server.out", serverLog));
	ASSERT_TRUE(WaitUntil([&] { return fControl.Connect() == B_OK; })) << ReadFile(serverLog);
	BMessage info;
	ASSERT_EQ(B_OK, fControl.Info(&info));
	ASSERT_STREQ("sdl", info.FindString(DS_BACKEND)) << ReadFile(serverLog);

	ASSERT_TRUE(fClient.Start(BuiltProgram("display_test_client"),
		{"--frame", "40,50,199,149", "--color", "c04020"}, fSession.Root() + "/client.log"));
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.size() == 1;
	}));
	ASSERT_EQ(B_OK, fControl.Sync());
	Capture capture;
	ASSERT_EQ(B_OK, fControl.CaptureScreen(NULL, &capture));
	ASSERT_EQ(kScreenWidth, capture.width);
	EXPECT_EQ(0xc04020u, capture.PixelAt(100, 100));

	Display* x = XOpenDisplay(display.c_str());
	ASSERT_NE(nullptr, x);
	Window window = 0;
	ASSERT_TRUE(WaitUntil([&] {
		window = FindWindow(x, DefaultRootWindow(x), "desknote");
		return window != 0;
	}));
	// The outer desktop groups and shows it as desknote, with desknote's
	// icon from its resources (32 x 32, the note's yellow in its middle).
	XClassHint hint = {};
	ASSERT_NE(0, XGetClassHint(x, window, &hint));
	EXPECT_STREQ("desknote", hint.res_name);
	EXPECT_STREQ("desknote", hint.res_class);
	XFree(hint.res_name);
	XFree(hint.res_class);
	Atom iconAtom = XInternAtom(x, "_NET_WM_ICON", False);
	Atom type;
	int format;
	unsigned long count, left;
	unsigned char* data = NULL;
	ASSERT_EQ(Success,
		XGetWindowProperty(x, window, iconAtom, 0, 2 + 32 * 32, False, AnyPropertyType, &type,
			&format, &count, &left, &data));
	ASSERT_EQ(2u + 32 * 32, count);
	const unsigned long* icon = (const unsigned long*)data;
	EXPECT_EQ(32u, icon[0]);
	EXPECT_EQ(32u, icon[1]);
	EXPECT_EQ(0u, icon[2] >> 24) << "the corner is transparent";
	EXPECT_EQ(0xffu, (icon[2 + 10 * 32 + 5] >> 24) & 0xff);
	XFree(data);

	// Presenting runs on the backend's own thread: wait for the frame.
	std::vector<uint32> shown;
	bool same = WaitUntil(
		[&] { return GrabWindow(x, window, &shown) && shown == capture.pixels; });

	// A click that X delivers to the window reaches the client through
	// SDL's thread, in the client's coordinates.
	for (int type : {MotionNotify, ButtonPress, ButtonRelease}) {
		XEvent event = {};
		event.type = type;
		event.xany.window = window;
		if (type == MotionNotify) {
			event.xmotion.x = 60;
			event.xmotion.y = 70;
			event.xmotion.same_screen = True;
		} else {
			event.xbutton.x = 60;
			event.xbutton.y = 70;
			event.xbutton.button = Button1;
			event.xbutton.same_screen = True;
			event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
		}
		XSendEvent(x, window, False,
			type == MotionNotify      ? PointerMotionMask
				: type == ButtonPress ? ButtonPressMask
									  : ButtonReleaseMask,
			&event);
	}
	XFlush(x);
	EXPECT_TRUE(WaitUntil([&] {
		return ReadFile(fSession.Root() + "/client.log").find("_MDN window=1 where=20,20")
			!= std::string::npos;
	})) << ReadFile(fSession.Root() + "/client.log");

	// A 2D frame takes no GL driver (Mesa's software one would bring its
	// threads and tens of megabytes): none is mapped into the server.
	std::string maps = ReadFile("/proc/" + std::to_string(fServer.Pid()) + "/maps");
	for (const char* driver : {"libGLX_mesa", "libEGL_mesa", "swrast", "libgallium", "libLLVM"})
		EXPECT_EQ(std::string::npos, maps.find(driver)) << driver << " is loaded";
	// The window grows: the screen stays at its top left pixel for pixel
	// (the pointer's pixels are the screen's), also in the frames after.
	XResizeWindow(x, window, kScreenWidth + 80, kScreenHeight + 60);
	XFlush(x);
	ASSERT_TRUE(WaitUntil([&] {
		XWindowAttributes attributes;
		return XGetWindowAttributes(x, window, &attributes) != 0
			&& attributes.width == kScreenWidth + 80;
	}));
	ChildProcess second;
	ASSERT_TRUE(second.Start(BuiltProgram("display_test_client"),
		{"--frame", "150,120,299,219", "--color", "30a050"}, fSession.Root() + "/second.log"));
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.size() == 2;
	}));
	ASSERT_EQ(B_OK, fControl.Sync());
	Capture after;
	ASSERT_EQ(B_OK, fControl.CaptureScreen(NULL, &after));
	ASSERT_EQ(0x30a050u, after.PixelAt(200, 150));
	std::vector<uint32> grown;
	EXPECT_TRUE(WaitUntil([&] {
		return GrabWindow(x, window, &grown) && grown == after.pixels;
	})) << "the grown window does not show the screen at its top left";
	XCloseDisplay(x);
	if (!same) {
		WritePng("/tmp/sdl-smoke-expected.png", kScreenWidth, kScreenHeight,
			capture.pixels.data(), kScreenWidth * 4);
		if (shown.size() == capture.pixels.size()) {
			WritePng("/tmp/sdl-smoke-actual.png", kScreenWidth, kScreenHeight, shown.data(),
				kScreenWidth * 4);
		}
	}
	EXPECT_TRUE(same) << "X shows another picture; see /tmp/sdl-smoke-expected.png and "
						 "/tmp/sdl-smoke-actual.png";
}

TEST_F(SdlSmokeTest, AutoRunsHeadlessWithoutADisplay)
{
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	std::string serverLog = fSession.Root() + "/server.log";
	ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"), {"--size", "200x100"},
		fSession.Root() + "/server.out", serverLog));
	ASSERT_TRUE(WaitUntil([&] { return fControl.Connect() == B_OK; })) << ReadFile(serverLog);
	BMessage info;
	ASSERT_EQ(B_OK, fControl.Info(&info));
	EXPECT_STREQ("headless", info.FindString(DS_BACKEND));
	EXPECT_NE(std::string::npos, ReadFile(serverLog).find("headless backend, 200x100"));
}

// DISPLAY names a display that nobody serves: SDL would come up on its
// offscreen driver, in a window nobody sees. auto says so and runs headless,
// saying how to look; sdl refuses; SDL_VIDEODRIVER=offscreen still has it.
TEST_F(SdlSmokeTest, AnUnreachableDisplayIsSaidAndAutoRunsHeadless)
{
	const char* kNobody = ":4093";
	if (access("/tmp/.X11-unix/X4093", F_OK) == 0)
		GTEST_SKIP() << "display " << kNobody << " is served here";
	setenv("DISPLAY", kNobody, 1);
	unsetenv("WAYLAND_DISPLAY");
	unsetenv("SDL_VIDEODRIVER");
	std::string serverLog = fSession.Root() + "/server.log";

	ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"),
		{"--backend", "sdl", "--size", "200x100"}, fSession.Root() + "/server.out", serverLog));
	int status = fServer.Wait();
	EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
		<< ReadFile(serverLog);
	EXPECT_NE(std::string::npos,
		ReadFile(serverLog).find("display_server: the sdl backend "
								 "cannot start: no display was reachable (DISPLAY=:4093)\n"))
		<< ReadFile(serverLog);

	ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"), {"--size", "200x100"},
		fSession.Root() + "/server.out", serverLog));
	ASSERT_TRUE(WaitUntil([&] { return fControl.Connect() == B_OK; })) << ReadFile(serverLog);
	BMessage info;
	ASSERT_EQ(B_OK, fControl.Info(&info));
	EXPECT_STREQ("headless", info.FindString(DS_BACKEND)) << ReadFile(serverLog);
	std::string said = ReadFile(serverLog);
	EXPECT_NE(std::string::npos,
		said.find("display_server: no display was reachable "
				  "(DISPLAY=:4093); running headless\n"))
		<< said;
	EXPECT_NE(std::string::npos, said.find("deskctl screenshot FILE.png")) << said;
	fServer.Signal(SIGTERM);
	fServer.Wait();

	// Asked for by name, the offscreen driver is what the user wants.
	setenv("SDL_VIDEODRIVER", "offscreen", 1);
	ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"),
		{"--backend", "sdl", "--size", "200x100"}, fSession.Root() + "/server.out", serverLog));
	DeskControl control;
	ASSERT_TRUE(WaitUntil([&] { return control.Connect() == B_OK; })) << ReadFile(serverLog);
	ASSERT_EQ(B_OK, control.Info(&info));
	EXPECT_STREQ("sdl", info.FindString(DS_BACKEND)) << ReadFile(serverLog);
}

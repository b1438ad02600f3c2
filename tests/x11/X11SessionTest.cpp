// The whole story on a real X11 desktop (Xvfb with Openbox), as a user meets
// it: the display server on the x11 backend in desktop mode, the desktop
// host and the creator in a private session; the user types a line into the
// creator, drags the note from its window onto the desktop with the mouse
// (xdotool), the shell client lists and changes it, the change shows on the
// X screen, the session starts again with the note at the same place, and
// the session idles without waking.
#include "X11Fixture.h"

#include <DesktopShelf.h>
#include <Font.h>
#include <Messenger.h>

#include <math.h>

using namespace x11_test;

namespace {

class X11SessionTest : public X11Fixture {
protected:
	std::string Path(const char* name) { return fSession.Root() + "/" + name; }

	void StartHost()
	{
		ASSERT_TRUE(fHost.Start(BuiltProgram("desktop_host"), {}, Path("host.out"),
			Path("host.err")));
		ASSERT_TRUE(WaitUntil([&] {
			BMessenger shelf;
			return testing_support::FindDesktopShelf(&shelf, 2000000) == B_OK;
		})) << ReadFile(Path("host.err"));
	}

	void StopSession()
	{
		fHost.Signal(SIGTERM);
		EXPECT_NE(-1, fHost.Wait());
		fServer.Signal(SIGTERM);
		EXPECT_NE(-1, fServer.Wait());
	}

	// Runs the shell client to its end; what it printed.
	std::string Client(const std::vector<std::string>& arguments)
	{
		ChildProcess client;
		EXPECT_TRUE(client.Start(BuiltProgram("desknote"), arguments, Path("client.out")));
		if (client.Wait() == -1)
			return "<hung>";
		return ReadFile(Path("client.out"));
	}

	bool Xdotool(const std::vector<std::string>& arguments)
	{
		return fX11->Xdotool(arguments);
	}

	// The desktop colour of the first workspace, 0xRRGGBB.
	uint32 DesktopColor()
	{
		rgb_color color;
		EXPECT_EQ(B_OK, fControl.DesktopColor(0, &color));
		return ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
	}

	// A note's box over a colour, and its border over that (the note's own
	// blending: white at 100, then black at 200 of 255).
	static uint32 Box(uint32 under) { return _Blend(under, 0xffffff, 100); }
	static uint32 Border(uint32 under) { return _Blend(Box(under), 0, 200); }

	static uint32 _Blend(uint32 under, uint32 over, int32 alpha)
	{
		uint32 result = 0;
		for (int shift = 0; shift <= 16; shift += 8) {
			int32 one = (under >> shift) & 0xff;
			int32 other = (over >> shift) & 0xff;
			result |= (uint32)((other * alpha + one * (255 - alpha)) / 255) << shift;
		}
		return result;
	}

	// Whether a note's border has its top-left corner within a pixel of
	// (x, y) on the X screen.
	bool NoteCornerNear(const RootImage& image, int32 x, int32 y, uint32 desktop)
	{
		for (int32 dy = -1; dy <= 1; dy++) {
			for (int32 dx = -1; dx <= 1; dx++) {
				if (Near(image.PixelAt(x + dx, y + dy), Border(desktop), 3)
					&& Near(image.PixelAt(x + dx - 1, y + dy - 1), desktop, 3)
					&& Near(image.PixelAt(x + dx + 2, y + dy + 1), Box(desktop), 3))
					return true;
			}
		}
		return false;
	}

	ChildProcess fCreator;
	ChildProcess fHost;
};

}  // namespace


TEST_F(X11SessionTest, ANoteDraggedFromTheCreatorLandsOnTheDesktopAndStays)
{
	X11_START_DESKTOP();
	ASSERT_TRUE(fCreator.Start(BuiltProgram("desknote"), {}, Path("creator.out"),
		Path("creator.err")));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	ASSERT_TRUE(WaitUntil([&] {
		return fX11->FindWindow("desknote") != XCB_NONE && fX11->FindWindow("Desktop") != XCB_NONE;
	})) << ReadFile(ServerLog());
	uint32 desktop = DesktopColor();
	RootImage image;
	ASSERT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return Near(shot.PixelAt(600, 20), desktop, 1);
	}, &image)) << std::hex << image.PixelAt(600, 20) << " " << desktop;

	// The creator's window is where the server put it (content at 70, 70):
	// a click into its field, a line typed, Enter.
	ASSERT_TRUE(Xdotool({"mousemove", "100", "108", "click", "1"}));
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		fControl.ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == "desknote" && window.active)
				return true;
		}
		return false;
	}));
	ASSERT_TRUE(Xdotool({"type", "--delay", "20", "drag me"}));
	ASSERT_TRUE(Xdotool({"key", "Return"}));
	ASSERT_TRUE(WaitUntil([&] { return fX11->FindWindow("Replicant!") != XCB_NONE; }))
		<< ReadFile(Path("creator.err"));
	// The note in its window: its border at (10, 10) of the content.
	ASSERT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return Near(shot.PixelAt(80, 80), 0x323232, 3);
	}, &image)) << std::hex << image.PixelAt(80, 80);

	// A drag of the dragger (the note's bottom-right corner) onto the
	// desktop, with the mouse.
	font_height height;
	be_plain_font->GetHeight(&height);
	float width = be_plain_font->StringWidth("drag me") + 10;
	float boxHeight = ceilf(height.ascent) + ceilf(height.descent) + 4;
	int32 grabX = (int32)floorf(80 + width - 3);
	int32 grabY = (int32)floorf(80 + boxHeight - 3);
	const int32 dropX = 500, dropY = 380;
	std::vector<std::string> drag = {"mousemove", std::to_string(grabX), std::to_string(grabY),
		"mousedown", "1"};
	for (int step = 1; step <= 12; step++) {
		drag.insert(drag.end(), {"sleep", "0.03", "mousemove",
			std::to_string(grabX + (dropX - grabX) * step / 12),
			std::to_string(grabY + (dropY - grabY) * step / 12)});
	}
	drag.insert(drag.end(), {"sleep", "0.05", "mouseup", "1"});
	ASSERT_TRUE(Xdotool(drag));
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: drag me\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << Client({"--list"}) << ReadFile(Path("host.err"));

	// It lies where it was let go: its top-left is the drop point less where
	// the dragger was grabbed, on the X screen.
	int32 left = dropX - (grabX - 80);
	int32 top = dropY - (grabY - 80);
	EXPECT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return NoteCornerNear(shot, left, top, desktop);
	}, &image)) << std::hex << image.PixelAt(left, top) << " at " << std::dec << left << ","
		<< top;

	// --text changes what the screen shows: a wider note.
	EXPECT_EQ("", Client({"--text", "1", "drag me, then read me"}));
	int32 right = left + (int32)(be_plain_font->StringWidth("drag me, then read me") + 10);
	EXPECT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return Near(shot.PixelAt(right - 1, top + 5), Border(desktop), 3)
			|| Near(shot.PixelAt(right, top + 5), Border(desktop), 3);
	}, &image)) << std::hex << image.PixelAt(right, top + 5);

	// The creator goes, then the session: started again, the note is back
	// at its place with its text.
	fCreator.Signal(SIGTERM);
	EXPECT_NE(-1, fCreator.Wait());
	StopSession();
	EXPECT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return !NoteCornerNear(shot, left, top, desktop);
	}, &image));
	DeskControl again;
	ASSERT_NO_FATAL_FAILURE(StartServer({"--mode", "desktop"}, &again));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	EXPECT_TRUE(WaitForScreen([&](const RootImage& shot) {
		return NoteCornerNear(shot, left, top, desktop);
	}, &image)) << std::hex << image.PixelAt(left, top);
	EXPECT_EQ("1: drag me, then read me\nThere are 1 desknote replicants out of 1 replicants.\n",
		Client({"--list"}));

	// Idle: neither the server nor the host wakes for a whole second.
	EXPECT_TRUE(WaitUntil([&] {
		long server = testing_support::ContextSwitches(fServer.Pid());
		long host = testing_support::ContextSwitches(fHost.Pid());
		std::this_thread::sleep_for(std::chrono::milliseconds(1000));
		return server >= 0 && host >= 0
			&& testing_support::ContextSwitches(fServer.Pid()) == server
			&& testing_support::ContextSwitches(fHost.Pid()) == host;
	}, std::chrono::milliseconds(20000)));
}

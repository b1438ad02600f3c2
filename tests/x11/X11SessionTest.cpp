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
		ASSERT_TRUE(
			fHost.Start(BuiltProgram("desktop_host"), {}, Path("host.out"), Path("host.err")));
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

	bool Xdotool(const std::vector<std::string>& arguments) { return fX11->Xdotool(arguments); }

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
				if (PixelNear(image.PixelAt(x + dx, y + dy), Border(desktop), 3)
					&& PixelNear(image.PixelAt(x + dx - 1, y + dy - 1), desktop, 3)
					&& PixelNear(image.PixelAt(x + dx + 2, y + dy + 1), Box(desktop), 3))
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
	ASSERT_TRUE(
		fCreator.Start(BuiltProgram("desknote"), {}, Path("creator.out"), Path("creator.err")));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	ASSERT_TRUE(WaitUntil([&] {
		return fX11->FindWindow("desknote") != XCB_NONE
			&& fX11->FindWindow("Desktop") != XCB_NONE;
	})) << ReadFile(ServerLog());
	uint32 desktop = DesktopColor();
	RootImage image;
	ASSERT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return PixelNear(shot.PixelAt(600, 20), desktop, 1); },
		&image))
		<< std::hex << image.PixelAt(600, 20) << " " << desktop;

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
	ASSERT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return PixelNear(shot.PixelAt(80, 80), 0x323232, 3); },
		&image))
		<< std::hex << image.PixelAt(80, 80);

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
		drag.insert(drag.end(),
			{"sleep", "0.03", "mousemove", std::to_string(grabX + (dropX - grabX) * step / 12),
				std::to_string(grabY + (dropY - grabY) * step / 12)});
	}
	ASSERT_TRUE(Xdotool(drag));
	// On its way, the note's picture follows the pointer, held where it was
	// grabbed: its border's corner there, over the desktop.
	int32 imageX = 0, imageY = 0;
	EXPECT_TRUE(WaitUntil([&] {
		xcb_window_t image = fX11->FindWindow("drag");
		return image != XCB_NONE && fX11->Geometry(image, &imageX, &imageY)
			&& abs(imageX - (dropX - (grabX - 80))) <= 1
			&& abs(imageY - (dropY - (grabY - 80))) <= 1;
	})) << imageX
		<< "," << imageY;
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) {
		return PixelNear(shot.PixelAt(imageX, imageY), Border(Box(desktop)), 40)
			&& PixelNear(shot.PixelAt(imageX - 1, imageY - 1), desktop, 1);
		},
		&image))
		<< std::hex << image.PixelAt(imageX, imageY);
	ASSERT_TRUE(Xdotool({"sleep", "0.05", "mouseup", "1"}));
	EXPECT_TRUE(WaitUntil([&] { return fX11->FindWindow("drag") == XCB_NONE; }));
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: drag me\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << Client({"--list"})
		<< ReadFile(Path("host.err"));

	// It lies where it was let go: its top-left is the drop point less where
	// the dragger was grabbed, on the X screen.
	int32 left = dropX - (grabX - 80);
	int32 top = dropY - (grabY - 80);
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return NoteCornerNear(shot, left, top, desktop); },
		&image))
		<< std::hex << image.PixelAt(left, top) << " at " << std::dec << left << "," << top;

	// --text changes what the screen shows: a wider note.
	EXPECT_EQ("", Client({"--text", "1", "drag me, then read me"}));
	int32 right = left + (int32)(be_plain_font->StringWidth("drag me, then read me") + 10);
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) {
		return PixelNear(shot.PixelAt(right - 1, top + 5), Border(desktop), 3)
			|| PixelNear(shot.PixelAt(right, top + 5), Border(desktop), 3);
		},
		&image))
		<< std::hex << image.PixelAt(right, top + 5);

	// The creator goes, then the session: started again, the note is back
	// at its place with its text.
	fCreator.Signal(SIGTERM);
	EXPECT_NE(-1, fCreator.Wait());
	StopSession();
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return !NoteCornerNear(shot, left, top, desktop); },
		&image));
	DeskControl again;
	ASSERT_NO_FATAL_FAILURE(StartServer({"--mode", "desktop"}, &again));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return NoteCornerNear(shot, left, top, desktop); },
		&image))
		<< std::hex << image.PixelAt(left, top);
	EXPECT_EQ(
		"1: drag me, then read me\nThere are 1 desknote replicants out of 1 replicants.\n",
		Client({"--list"}));

	// Idle: neither the server nor the host wakes for a whole second.
	if (testing_support::kProcessesCanIdle) {
		EXPECT_TRUE(WaitUntil(
			[&] {
			long server = testing_support::ContextSwitches(fServer.Pid());
			long host = testing_support::ContextSwitches(fHost.Pid());
			std::this_thread::sleep_for(std::chrono::milliseconds(1000));
			return server >= 0 && host >= 0
				&& testing_support::ContextSwitches(fServer.Pid()) == server
				&& testing_support::ContextSwitches(fHost.Pid()) == host;
			},
			std::chrono::milliseconds(20000)));
	}
}

// The same story in notes mode, where the outer desktop keeps its own
// desktop (here the root window's background that hsetroot sets): the
// Desktop window is never shown, each note is a desktop-type window of its
// own at its shelf position, a foreign desktop window raised over it does
// not hide it, a note dragged on the desktop moves, and it comes back at
// its place with the session.
TEST_F(X11SessionTest, InNotesModeEachNoteIsAWindowOfItsOwnOnTheUsersDesktop)
{
	const uint32 root = 0x4060a0;
	X11_START_DESKTOP(X11Session::NO_COMPOSITOR, {"--mode", "notes"}, root);
	ASSERT_TRUE(
		fCreator.Start(BuiltProgram("desknote"), {}, Path("creator.out"), Path("creator.err")));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	ASSERT_TRUE(WaitUntil([&] { return fX11->FindWindow("desknote") != XCB_NONE; }))
		<< ReadFile(ServerLog());
	// The Desktop window is not shown: the user's own desktop is.
	EXPECT_EQ(XCB_NONE, fX11->FindWindow("Desktop"));
	RootImage image;
	ASSERT_TRUE(fX11->Capture(&image));
	EXPECT_EQ(root, image.PixelAt(600, 20));

	ASSERT_TRUE(Xdotool({"mousemove", "100", "108", "click", "1"}));
	ASSERT_TRUE(Xdotool({"type", "--delay", "20", "on my desktop"}));
	ASSERT_TRUE(Xdotool({"key", "Return"}));
	ASSERT_TRUE(WaitUntil([&] { return fX11->FindWindow("Replicant!") != XCB_NONE; }))
		<< ReadFile(Path("creator.err"));
	ASSERT_TRUE(WaitForScreen(
		[&](const RootImage& shot) { return PixelNear(shot.PixelAt(80, 80), 0x323232, 3); },
		&image))
		<< std::hex << image.PixelAt(80, 80);

	font_height height;
	be_plain_font->GetHeight(&height);
	float width = be_plain_font->StringWidth("on my desktop") + 10;
	float boxHeight = ceilf(height.ascent) + ceilf(height.descent) + 4;
	int32 grabX = (int32)floorf(80 + width - 3);
	int32 grabY = (int32)floorf(80 + boxHeight - 3);
	auto drag = [&](int32 fromX, int32 fromY, int32 toX, int32 toY) {
		std::vector<std::string> steps = {"mousemove", std::to_string(fromX),
			std::to_string(fromY), "mousedown", "1"};
		for (int step = 1; step <= 12; step++) {
			steps.insert(steps.end(),
				{"sleep", "0.03", "mousemove",
					std::to_string(fromX + (toX - fromX) * step / 12),
					std::to_string(fromY + (toY - fromY) * step / 12)});
		}
		steps.insert(steps.end(), {"sleep", "0.05", "mouseup", "1"});
		return Xdotool(steps);
	};
	ASSERT_TRUE(drag(grabX, grabY, 500, 380));
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: on my desktop\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << Client({"--list"})
		<< ReadFile(Path("host.err"));

	// A window of its own where it was let go, of the desktop type.
	int32 left = 500 - (grabX - 80);
	int32 top = 380 - (grabY - 80);
	xcb_window_t note = XCB_NONE;
	int32 x = 0, y = 0;
	ASSERT_TRUE(WaitUntil([&] {
		note = fX11->FindWindow("Desktop note");
		return note != XCB_NONE && fX11->Geometry(note, &x, &y) && abs(x - left) <= 1
			&& abs(y - top) <= 1;
	})) << x
		<< "," << y << " instead of " << left << "," << top;
	EXPECT_EQ(std::vector<uint32_t>{fX11->Atom("_NET_WM_WINDOW_TYPE_DESKTOP")},
		fX11->Property(note, "_NET_WM_WINDOW_TYPE"));
	// Its border's dark corner, and the user's desktop right outside it.
	auto shown = [&](const RootImage& shot, uint32 outside) {
		uint32 corner = shot.PixelAt(x, y);
		return ((corner >> 16) & 0xff) < 0x50 && ((corner >> 8) & 0xff) < 0x50
			&& (corner & 0xff) < 0x50 && shot.PixelAt(x - 1, y - 1) == outside;
	};
	EXPECT_TRUE(WaitForScreen([&](const RootImage& shot) { return shown(shot, root); }, &image))
		<< std::hex << image.PixelAt(x, y) << " " << image.PixelAt(x - 1, y - 1);

	// A desktop program's desktop window, raised, does not hide it.
	const uint32 foreignColor = 0x30a050;
	xcb_connection_t* connection = fX11->Connection();
	xcb_window_t foreign = xcb_generate_id(connection);
	uint32 values[] = {foreignColor};
	xcb_create_window(connection, XCB_COPY_FROM_PARENT, foreign, fX11->Root(), 0, 0,
		kScreenWidth, kScreenHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
		XCB_CW_BACK_PIXEL, values);
	xcb_atom_t type = fX11->Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, foreign,
		fX11->Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
	xcb_map_window(connection, foreign);
	uint32 above[] = {XCB_STACK_MODE_ABOVE};
	xcb_configure_window(connection, foreign, XCB_CONFIG_WINDOW_STACK_MODE, above);
	xcb_flush(connection);
	EXPECT_TRUE(
		WaitForScreen([&](const RootImage& shot) { return shown(shot, foreignColor); }, &image))
		<< std::hex << image.PixelAt(x, y) << " " << image.PixelAt(x - 1, y - 1);
	xcb_destroy_window(connection, foreign);
	xcb_flush(connection);

	// Dragged by its handle on the desktop, it moves there.
	int32 handleX = x + (int32)width - 3, handleY = y + (int32)boxHeight - 3;
	ASSERT_TRUE(drag(handleX, handleY, handleX + 40, handleY + 30));
	int32 movedX = 0, movedY = 0;
	EXPECT_TRUE(WaitUntil([&] {
		xcb_window_t moved = fX11->FindWindow("Desktop note");
		return moved != XCB_NONE && fX11->Geometry(moved, &movedX, &movedY)
			&& abs(movedX - (x + 40)) <= 1 && abs(movedY - (y + 30)) <= 1;
	})) << movedX
		<< "," << movedY << " instead of " << x + 40 << "," << y + 30;
	EXPECT_EQ("1: on my desktop\nThere are 1 desknote replicants out of 1 replicants.\n",
		Client({"--list"}));

	// The session starts again: the note is back at its place.
	fCreator.Signal(SIGTERM);
	EXPECT_NE(-1, fCreator.Wait());
	StopSession();
	EXPECT_TRUE(WaitUntil([&] { return fX11->FindWindow("Desktop note") == XCB_NONE; }));
	DeskControl again;
	ASSERT_NO_FATAL_FAILURE(StartServer({"--mode", "notes"}, &again));
	ASSERT_NO_FATAL_FAILURE(StartHost());
	int32 backX = 0, backY = 0;
	EXPECT_TRUE(WaitUntil([&] {
		xcb_window_t back = fX11->FindWindow("Desktop note");
		return back != XCB_NONE && fX11->Geometry(back, &backX, &backY) && backX == movedX
			&& backY == movedY;
	})) << backX
		<< "," << backY;

	// Idle: neither the server nor the host wakes for a whole second.
	if (testing_support::kProcessesCanIdle) {
		EXPECT_TRUE(WaitUntil(
			[&] {
			long server = testing_support::ContextSwitches(fServer.Pid());
			long host = testing_support::ContextSwitches(fHost.Pid());
			std::this_thread::sleep_for(std::chrono::milliseconds(1000));
			return server >= 0 && host >= 0
				&& testing_support::ContextSwitches(fServer.Pid()) == server
				&& testing_support::ContextSwitches(fHost.Pid()) == host;
			},
			std::chrono::milliseconds(20000)));
	}

	// The window holds all of the note, also the pixel its fractional right
	// edge rounds up to (a text whose width ends past half a pixel).
	std::string text;
	float textWidth = 0;
	for (const char* candidate : {"a", "ab", "abc", "abcd", "abcde", "read me", "read me now",
			 "read me now, please", "water the plants", "call the bank at nine"}) {
		float candidateWidth = be_plain_font->StringWidth(candidate) + 10;
		if (candidateWidth - floorf(candidateWidth) >= 0.5f) {
			text = candidate;
			textWidth = candidateWidth;
			break;
		}
	}
	ASSERT_FALSE(text.empty()) << "no text ends past half a pixel";
	EXPECT_EQ("", Client({"--text", "1", text}));
	int32 right = backX + (int32)roundf(textWidth);
	EXPECT_TRUE(WaitForScreen(
		[&](const RootImage& shot) {
		uint32 border = shot.PixelAt(right, backY + 8);
		return ((border >> 16) & 0xff) < 0x50 && (border & 0xff) < 0x50;
		},
		&image))
		<< std::hex << image.PixelAt(right, backY + 8) << " at " << std::dec << right;

	// The handle's menu (a right click on it): a press anywhere else on the
	// user's desktop closes it, and "Remove replicant" removes the note.
	int32 menuX = backX + (int32)textWidth - 3, menuY = backY + (int32)boxHeight - 3;
	xcb_window_t menu = XCB_NONE;
	auto openMenu = [&] {
		return Xdotool(
				   {"mousemove", std::to_string(menuX), std::to_string(menuY), "click", "3"})
			&& WaitUntil([&] { return (menu = fX11->FindWindow("Shelf")) != XCB_NONE; });
	};
	ASSERT_TRUE(openMenu());
	ASSERT_TRUE(Xdotool({"mousemove", "600", "440", "click", "1"}));
	EXPECT_TRUE(WaitUntil([&] { return fX11->FindWindow("Shelf") == XCB_NONE; }));
	EXPECT_NE(XCB_NONE, fX11->FindWindow("Desktop note"));
	ASSERT_TRUE(openMenu());
	int32 menuLeft = 0, menuTop = 0, menuWidth = 0, menuHeight = 0;
	ASSERT_TRUE(fX11->Geometry(menu, &menuLeft, &menuTop, &menuWidth, &menuHeight));
	ASSERT_TRUE(Xdotool({"mousemove", std::to_string(menuLeft + 12),
		std::to_string(menuTop + menuHeight - 9), "click", "1"}));
	EXPECT_TRUE(WaitUntil([&] { return fX11->FindWindow("Desktop note") == XCB_NONE; }));
	EXPECT_EQ("There are 0 desknote replicants out of 0 replicants.\n", Client({"--list"}));
}

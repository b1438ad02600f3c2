// The real note on the real Desktop: a headless display server, the desktop
// host and the desknote program in a private session. The creator records
// the program's add-on image in the application database; a note made by
// the text replicant's own code is put on the shelf (through the shelf's
// scripting, as an installer does), and the shell client lists it and
// changes it while the screen shows it.

#include <AppDefs.h>
#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "BackgroundSettings.h"
#include "DesktopSession.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

using namespace e2e_test;
using testing_support::CreateNoteOnShelf;

namespace {

class DesktopNoteTest : public DesktopSessionTest {
protected:
	// The note's trace lines in the host's output so far: one when it is
	// built, one before each capture.
	int32 CaptureTraces()
	{
		return testing_support::CountNoteTraces(ReadFile(Path("host.out")));
	}
};

}  // namespace

TEST_F(DesktopNoteTest, ANoteOnTheDesktopIsListedChangedAndKeptAcrossARestart)
{
	// The note as the creator makes it, archived as a drag would archive it.
	ASSERT_EQ(CreateNoteOnShelf(Shelf(), "call the bank", BPoint(300, 200), 5000000), B_OK)
		<< ReadFile(Path("host.err"));

	// The shell client sees it; the replicant learns its ID on first contact.
	EXPECT_EQ(Client({"--list"}),
		"1: call the bank\nThere are 1 desknote replicants out of 1 replicants.\n");
	EXPECT_TRUE(WaitUntil([&] {
		return ReadFile(Path("host.out")).find("I am 1\n") != std::string::npos;
	})) << ReadFile(Path("host.out"));

	// On the screen: the border, and the box over the desktop colour.
	rgb_color desktop;
	ASSERT_EQ(fControl.DesktopColor(0, &desktop), B_OK);
	auto blend = [](int32 under, int32 over, int32 alpha) {
		return (over * alpha + under * (255 - alpha)) / 255;
	};
	int32 boxRed = blend(desktop.red, 255, 100);
	int32 boxGreen = blend(desktop.green, 255, 100);
	int32 boxBlue = blend(desktop.blue, 255, 100);
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt(302, 201), boxRed, boxGreen, boxBlue, 3);
	})) << std::hex
		<< PixelAt(302, 201);
	EXPECT_TRUE(PixelNear(PixelAt(300, 200), blend(boxRed, 0, 200), blend(boxGreen, 0, 200),
		blend(boxBlue, 0, 200), 3))
		<< std::hex << PixelAt(300, 200);

	// --text changes what the screen shows, and the note's size.
	EXPECT_EQ(Client({"--text", "1", "call the bank at nine"}), "");
	float width = be_plain_font->StringWidth("call the bank at nine") + 10;
	int32 right = 300 + (int32)width;
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt(right, 205), blend(boxRed, 0, 200), blend(boxGreen, 0, 200),
			blend(boxBlue, 0, 200), 3);
	})) << std::hex
		<< PixelAt(right, 205);
	EXPECT_EQ(Client({"--list"}),
		"1: call the bank at nine\nThere are 1 desknote replicants out of 1 replicants.\n");

	// The host restarted: the note is back with its text and its ID.
	fHost.Signal(SIGTERM);
	ASSERT_NE(fHost.Wait(), -1);
	StartHost();
	EXPECT_EQ(Client({"--list"}),
		"1: call the bank at nine\nThere are 1 desknote replicants out of 1 replicants.\n");
	EXPECT_EQ(Client({"--text", "1", "done"}), "");
	EXPECT_EQ(Client({"--list"}),
		"1: done\nThere are 1 desknote replicants out of 1 replicants.\n");
	EXPECT_EQ(Client({"--text", "2", "nobody"}),
		"Replicant [2] not found. Try desknote --list\n");
}

TEST_F(DesktopNoteTest, OverABackgroundImageTheNoteShowsTheDesktopUnderIt)
{
	// An image that differs at every place: the capture must come from right
	// under the note.
	const int width = 1024, height = 768;
	std::vector<uint32_t> pixels((size_t)width * height);
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++)
			pixels[(size_t)y * width + x] = 0xff000000u | ((x & 0xff) << 16) | ((y & 0xff) << 8)
				| 0x80;
	}
	std::string image = fSession.Home() + "/background.png";
	ASSERT_TRUE(test_images::WritePng(image, width, height, pixels));
	BackgroundSettings settings;
	ASSERT_EQ(settings.SetWorkspace(0, image.c_str(), 0, BPoint(0, 0)), B_OK);
	ASSERT_EQ(settings.WriteToDesktop(), B_OK);
	ASSERT_EQ(BMessenger("application/x-vnd.Be-TRAK").SendMessage(B_RESTORE_BACKGROUND_IMAGE),
		B_OK);
	auto imageAt = [](int32 x, int32 y) {
		return ((x & 0xff) << 16) | ((y & 0xff) << 8) | 0x80;
	};
	ASSERT_TRUE(WaitUntil([&] { return PixelAt(700, 500) == (uint32)imageAt(700, 500); }))
		<< std::hex << PixelAt(700, 500);
	ASSERT_EQ(fControl.SetDesktopColor(1, make_color(200, 40, 40), false), B_OK);

	// A note made now reads the background table and poses for its capture.
	ASSERT_EQ(CreateNoteOnShelf(Shelf(), "over the picture", BPoint(300, 200), 5000000), B_OK)
		<< ReadFile(Path("host.err"));

	auto boxOver = [](uint32 under) {
		auto channel = [](uint32 value) { return (int32)((255 * 100 + value * 155) / 255); };
		return std::vector<int32>{channel((under >> 16) & 0xff), channel((under >> 8) & 0xff),
			channel(under & 0xff)};
	};
	auto showsImage = [&] {
		for (BPoint point : {BPoint(302, 201), BPoint(320, 203), BPoint(345, 202)}) {
			std::vector<int32> expected = boxOver(imageAt((int32)point.x, (int32)point.y));
			if (!PixelNear(PixelAt((int32)point.x, (int32)point.y), expected[0], expected[1],
					expected[2], 3))
				return false;
		}
		return true;
	};
	EXPECT_TRUE(WaitUntil(showsImage)) << std::hex << PixelAt(302, 201);
	// The capture was taken of the note's own rectangle: one trace line of
	// it when it was built, one more before each capture.
	EXPECT_TRUE(WaitUntil([&] { return CaptureTraces() >= 2; })) << ReadFile(Path("host.out"));

	// A workspace without an image: the note fills itself with its colour.
	ASSERT_EQ(fControl.ActivateWorkspace(1), B_OK);
	std::vector<int32> red = boxOver(0xc82828);
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt(302, 201), red[0], red[1], red[2], 3);
	})) << std::hex
		<< PixelAt(302, 201);

	// Back on the picture, and a click: a fresh capture of the image.
	ASSERT_EQ(fControl.ActivateWorkspace(0), B_OK);
	EXPECT_TRUE(WaitUntil(showsImage)) << std::hex << PixelAt(302, 201);
	int32 traces = CaptureTraces();
	ASSERT_EQ(fControl.Click(BPoint(310, 205)), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return CaptureTraces() > traces; }))
		<< ReadFile(Path("host.out"));
	EXPECT_TRUE(WaitUntil(showsImage)) << std::hex << PixelAt(302, 201);

	// A move by its dragger: a fresh capture of the picture at the new place.
	font_height fontHeight;
	be_plain_font->GetHeight(&fontHeight);
	float right = 300 + be_plain_font->StringWidth("over the picture") + 10;
	float bottom = 200 + ceilf(fontHeight.ascent) + ceilf(fontHeight.descent) + 4;
	BPoint grab(right - 3, bottom - 3);
	BPoint offset(160, 300);
	ASSERT_EQ(fControl.Drag(grab, grab + offset, 12), B_OK);
	auto showsImageMoved = [&] {
		for (BPoint point : {BPoint(302, 201), BPoint(320, 203), BPoint(345, 202)}) {
			BPoint moved = point + offset;
			std::vector<int32> expected = boxOver(imageAt((int32)moved.x, (int32)moved.y));
			if (!PixelNear(PixelAt((int32)moved.x, (int32)moved.y), expected[0], expected[1],
					expected[2], 3))
				return false;
		}
		return true;
	};
	EXPECT_TRUE(WaitUntil(showsImageMoved)) << std::hex << PixelAt(462, 501);
	// Where it was, the picture itself again.
	EXPECT_TRUE(WaitUntil([&] { return PixelAt(320, 203) == (uint32)imageAt(320, 203); }))
		<< std::hex << PixelAt(320, 203);
}

TEST_F(DesktopNoteTest, TheDraggersMenuShowsTheAboutAlertAndRemovesTheNote)
{
	ASSERT_EQ(CreateNoteOnShelf(Shelf(), "menu", BPoint(300, 200), 5000000), B_OK)
		<< ReadFile(Path("host.err"));

	auto count = [&](const std::string& title) {
		std::vector<WindowInfo> windows;
		fControl.ListWindows(&windows);
		int32 found = 0;
		for (const WindowInfo& window : windows)
			found += window.title == title && !window.hidden ? 1 : 0;
		return found;
	};
	auto menuFrame = [&] {
		std::vector<WindowInfo> windows;
		fControl.ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == "Shelf" && !window.hidden)
				return window.frame;
		}
		return BRect();
	};
	// The dragger: the 8 x 8 square in the note's bottom-right corner.
	font_height height;
	be_plain_font->GetHeight(&height);
	float right = 300 + be_plain_font->StringWidth("menu") + 10;
	float bottom = 200 + ceilf(height.ascent) + ceilf(height.descent) + 4;
	BPoint dragger(right - 3, bottom - 3);

	ASSERT_EQ(fControl.Click(dragger, 2), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return menuFrame().IsValid(); }));
	BRect menu = menuFrame();
	ASSERT_EQ(fControl.Click(BPoint(menu.left + 12, menu.top + 9)), B_OK);
	// The About alert, titled like the creator's window, with its one button.
	ASSERT_TRUE(WaitUntil([&] { return count("desknote") == 2; }));
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return count("desknote") == 1; }));

	ASSERT_EQ(fControl.Click(dragger, 2), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return menuFrame().IsValid(); }));
	menu = menuFrame();
	ASSERT_EQ(fControl.Click(BPoint(menu.left + 12, menu.bottom - 9)), B_OK);
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"}) == "There are 0 desknote replicants out of 0 replicants.\n";
	}));
}

TEST_F(DesktopNoteTest, ANoteDraggedFromItsWindowLandsOnTheDesktop)
{
	// The user clicks into the creator's field (the Desktop may hold the
	// keyboard since it came up), types a line, presses Enter, and drags
	// the note by its dragger from the note's window onto the Desktop.
	ASSERT_EQ(fControl.Click(BPoint(100, 108)), B_OK);
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		fControl.ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == "desknote" && window.active)
				return true;
		}
		return false;
	}));
	ASSERT_EQ(fControl.TypeText("drag me"), B_OK);
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("Replicant!"); }));
	// The note's border at (10, 10) in its window: it is drawn.
	ASSERT_TRUE(WaitUntil([&] { return PixelNear(PixelAt(80, 80), 50, 50, 50, 3); }))
		<< std::hex << PixelAt(80, 80);

	font_height height;
	be_plain_font->GetHeight(&height);
	float width = be_plain_font->StringWidth("drag me") + 10;
	float boxHeight = ceilf(height.ascent) + ceilf(height.descent) + 4;
	// The note sits at (10, 10) in its window, whose content starts at (70, 70).
	BPoint grab(80 + width - 3, 80 + boxHeight - 3);
	BPoint drop(600, 450);
	ASSERT_EQ(fControl.Drag(grab, drop, 12), B_OK);

	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: drag me\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << ReadFile(Path("host.err"));
	EXPECT_NE(ReadFile(Path("host.out")).find("I am 1\n"), std::string::npos);

	// It lies where it was dropped: its top-left is the drop point less the
	// place where the dragger was grabbed.
	BPoint leftTop = drop - (grab - BPoint(80, 80));
	rgb_color desktop;
	ASSERT_EQ(fControl.DesktopColor(0, &desktop), B_OK);
	auto blend = [](int32 under, int32 over, int32 alpha) {
		return (over * alpha + under * (255 - alpha)) / 255;
	};
	int32 red = blend(desktop.red, 255, 100), green = blend(desktop.green, 255, 100),
		  blue = blend(desktop.blue, 255, 100);
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt((int32)leftTop.x + 2, (int32)leftTop.y + 1), red, green, blue,
			3);
	})) << std::hex
		<< PixelAt((int32)leftTop.x + 2, (int32)leftTop.y + 1);
	// Its border's corner, within a pixel of there (the grab point is not a
	// whole pixel: the note's width comes from the text's).
	bool corner = false;
	for (int32 dy = -1; dy <= 1 && !corner; dy++) {
		for (int32 dx = -1; dx <= 1 && !corner; dx++) {
			int32 x = (int32)roundf(leftTop.x) + dx, y = (int32)roundf(leftTop.y) + dy;
			corner = PixelNear(PixelAt(x, y), blend(red, 0, 200), blend(green, 0, 200),
						 blend(blue, 0, 200), 3)
				&& !PixelNear(PixelAt(x - 1, y - 1), blend(red, 0, 200), blend(green, 0, 200),
					blend(blue, 0, 200), 3);
		}
	}
	EXPECT_TRUE(corner) << leftTop.x << ", " << leftTop.y;

	// The window keeps its note: a second drag makes a second one.
	ASSERT_EQ(fControl.Drag(grab, BPoint(600, 300), 12), B_OK);
	EXPECT_TRUE(WaitUntil(
		[&] { return Client({"--list"}).find("out of 2 replicants") != std::string::npos; }));
	EXPECT_EQ(Client({"--text", "2", "second"}), "");
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: drag me\n2: second\n"
			   "There are 2 desknote replicants out of 2 replicants.\n";
	}));
}

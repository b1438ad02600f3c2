// What a real note on the real Desktop shows when the background changes
// under it or when it lies partly off the screen: a headless display
// server, the desktop host and the desknote program in a private session,
// the background changed through the control tool, the Desktop's settings
// and the screen's colour functions, and the screen's pixels checked.

#include <AppDefs.h>
#include <Font.h>
#include <Messenger.h>

#include <DeskControl.h>
#include <HeadlessDesktop.h>
#include <ScreenExpectation.h>
#include <TestSession.h>

#include "BackgroundSettings.h"
#include "DesktopShelf.h"
#include "NoteOnShelf.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::CreateNoteOnShelf;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PixelNear;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

const int32 kWidth = 640;
const int32 kHeight = 480;
// A note of spaces: its box holds no glyph.
const char* const kSpaces = "                    ";

// The picture differs at every place, so a capture must come from right
// under the note.
uint32 PictureAt(int32 x, int32 y)
{
	return ((uint32)(x & 0xff) << 16) | ((uint32)(y & 0xff) << 8) | 0x80;
}

// The note's translucent white box (alpha 100) over a pixel.
uint32 BoxOver(uint32 under)
{
	auto channel = [](uint32 value) { return (255 * 100 + value * 155) / 255; };
	return (channel((under >> 16) & 0xff) << 16) | (channel((under >> 8) & 0xff) << 8)
		| channel(under & 0xff);
}

uint32 RGB(rgb_color color)
{
	return ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
}

class NoteBackgroundTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fDesktop.Start());
		// The creator records where the program's code lies.
		ASSERT_TRUE(fCreator.Start(BuiltProgram("desknote"), {}, Path("creator.out"),
			Path("creator.err")));
		ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote"); }));
		// Its window would cover part of the Desktop.
		fCreator.Kill();
		ASSERT_TRUE(
			fHost.Start(BuiltProgram("desktop_host"), {}, Path("host.out"), Path("host.err")));
		ASSERT_TRUE(WaitUntil([&] { return Shelf().IsValid(); })) << ReadFile(Path("host.err"));

		std::vector<uint32_t> pixels((size_t)kWidth * kHeight);
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = 0; x < kWidth; x++)
				pixels[(size_t)y * kWidth + x] = 0xff000000u | PictureAt(x, y);
		}
		fPicture = fSession.Home() + "/picture.png";
		ASSERT_TRUE(test_images::WritePng(fPicture, kWidth, kHeight, pixels));

		font_height height;
		be_plain_font->GetHeight(&height);
		fNoteSize = BPoint(be_plain_font->StringWidth(kSpaces) + 10,
			ceilf(height.ascent) + ceilf(height.descent) + 4);
	}

	std::string Path(const char* name) { return fSession.Root() + "/" + name; }

	bool HasWindow(const std::string& title) { return !fDesktop.ShownWindows(title).empty(); }

	BMessenger Shelf()
	{
		BMessenger shelf;
		testing_support::FindDesktopShelf(&shelf, 2000000);
		return shelf;
	}

	// Runs deskctl to its end; true when it exited with 0.
	bool Deskctl(const std::vector<std::string>& arguments)
	{
		ChildProcess tool;
		EXPECT_TRUE(tool.Start(BuiltProgram("deskctl"), arguments, "", Path("deskctl.err")));
		int status = tool.Wait();
		return WIFEXITED(status) && WEXITSTATUS(status) == 0;
	}

	uint32 PixelAt(int32 x, int32 y)
	{
		Capture capture;
		BRect rect(x, y, x, y);
		if (fControl.Sync() != B_OK || fControl.CaptureScreen(&rect, &capture) != B_OK)
			return 0xffffffff;
		return capture.PixelAt(0, 0) & 0x00ffffff;
	}

	// Points inside the box of a note whose top-left is at leftTop (inside
	// its border, off its dragger), that lie on the screen.
	std::vector<BPoint> Inside(BPoint leftTop)
	{
		std::vector<BPoint> points;
		for (float dx : {2.0f, fNoteSize.x / 2, fNoteSize.x - 12}) {
			for (float dy : {2.0f, fNoteSize.y - 3}) {
				BPoint point(floorf(leftTop.x + dx), floorf(leftTop.y + dy));
				if (point.x >= 0 && point.y >= 0 && point.x < kWidth && point.y < kHeight)
					points.push_back(point);
			}
		}
		return points;
	}

	// Waits until the box of the note at leftTop shows under(x, y) through
	// it at every point; what it shows otherwise.
	bool Shows(BPoint leftTop, const std::function<uint32(int32, int32)>& under,
		std::string* seen)
	{
		bool shown = WaitUntil([&] {
			for (BPoint point : Inside(leftTop)) {
				if (!PixelNear(PixelAt((int32)point.x, (int32)point.y),
						BoxOver(under((int32)point.x, (int32)point.y)), 3))
					return false;
			}
			return true;
		});
		seen->clear();
		for (BPoint point : Inside(leftTop)) {
			char text[64];
			snprintf(text, sizeof(text), "(%d, %d) %06x for %06x; ", (int)point.x, (int)point.y,
				(unsigned)PixelAt((int32)point.x, (int32)point.y),
				(unsigned)BoxOver(under((int32)point.x, (int32)point.y)));
			*seen += text;
		}
		return shown;
	}

	std::function<uint32(int32, int32)> Plain(uint32 color)
	{
		return [color](int32, int32) { return color; };
	}

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	ChildProcess fCreator;
	ChildProcess fHost;
	DeskControl& fControl = fDesktop.Control();
	std::string fPicture;
	BPoint fNoteSize;
};

}  // namespace

// A note follows every change of its workspace's picture and colour, at
// once, without a click or a restart of the host.
TEST_F(NoteBackgroundTest, ANoteFollowsEveryChangeOfItsWorkspacesBackground)
{
	const uint32 kRed = 0xc82828;
	ASSERT_TRUE(Deskctl({"desktop-color", "--workspace", "0", "#c82828", "--session"}));
	ASSERT_TRUE(WaitUntil([&] { return PixelAt(5, 5) == kRed; })) << std::hex << PixelAt(5, 5);
	BPoint note(100, 100);
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kSpaces, note, 5000000))
		<< ReadFile(Path("host.err"));
	std::string seen;
	ASSERT_TRUE(Shows(note, Plain(kRed), &seen)) << seen;

	// A picture set through the control tool.
	ASSERT_TRUE(Deskctl({"background", "--workspace", "0", fPicture, "--mode", "origin"}))
		<< ReadFile(Path("deskctl.err"));
	EXPECT_TRUE(Shows(note, PictureAt, &seen)) << "with the picture: " << seen;

	// The picture taken away again.
	ASSERT_TRUE(Deskctl({"background", "--workspace", "0", "none"}));
	EXPECT_TRUE(Shows(note, Plain(kRed), &seen)) << "without the picture: " << seen;

	// The settings written by another program, which tells nobody.
	BackgroundSettings settings;
	ASSERT_EQ(B_OK,
		settings.SetWorkspace(0, fPicture.c_str(), B_BACKGROUND_MODE_USE_ORIGIN, BPoint(0, 0)));
	ASSERT_EQ(B_OK, settings.WriteToDesktop());
	EXPECT_TRUE(Shows(note, PictureAt, &seen)) << "with the settings written: " << seen;
	ASSERT_EQ(B_OK, settings.ClearWorkspace(0));
	ASSERT_EQ(B_OK, settings.WriteToDesktop());
	EXPECT_TRUE(Shows(note, Plain(kRed), &seen)) << "with the settings cleared: " << seen;

	// A colour set by a program through the screen: the display server tells
	// the Desktop, which repaints, and the note follows.
	ASSERT_EQ(B_OK, fControl.SetDesktopColor(0, make_color(20, 140, 60), false));
	EXPECT_TRUE(WaitUntil([&] { return PixelAt(5, 5) == 0x148c3c; }))
		<< std::hex << PixelAt(5, 5);
	EXPECT_TRUE(Shows(note, Plain(0x148c3c), &seen)) << "after the screen's colour: " << seen;

	// And through the control tool, again without a click.
	ASSERT_TRUE(Deskctl({"desktop-color", "--workspace", "0", "#3050a0", "--session"}));
	EXPECT_TRUE(Shows(note, Plain(0x3050a0), &seen)) << "after deskctl's colour: " << seen;
}

// A picture set for another workspace while the note was built is seen
// when that workspace comes: the note reads the Desktop's settings afresh.
TEST_F(NoteBackgroundTest, ANoteSeesAPictureSetForAnotherWorkspaceSinceItWasBuilt)
{
	BPoint note(200, 150);
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kSpaces, note, 5000000))
		<< ReadFile(Path("host.err"));
	rgb_color desktop;
	ASSERT_EQ(B_OK, fControl.DesktopColor(0, &desktop));
	std::string seen;
	ASSERT_TRUE(Shows(note, Plain(RGB(desktop)), &seen)) << seen;

	ASSERT_TRUE(Deskctl({"background", "--workspace", "3", fPicture, "--mode", "origin"}));
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(3));
	EXPECT_TRUE(Shows(note, PictureAt, &seen)) << seen;
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(0));
	EXPECT_TRUE(Shows(note, Plain(RGB(desktop)), &seen)) << seen;
}

// Of a note partly off the screen the part on it shows the picture under
// it, never an old capture nor another workspace's colour; a move that
// takes its corner off the screen captures the new place.
TEST_F(NoteBackgroundTest, ANotePartlyOffTheScreenShowsWhatLiesUnderTheRest)
{
	const uint32 kBlue = 0x0000c8;
	ASSERT_TRUE(Deskctl({"background", "--workspace", "0", fPicture, "--mode", "origin"}));
	ASSERT_EQ(B_OK, fControl.SetDesktopColor(1, make_color(0, 0, 200), false));
	ASSERT_TRUE(WaitUntil([&] { return PixelAt(5, 5) == PictureAt(5, 5); }));

	BPoint offLeft(-30, 200);
	BPoint offCorner(kWidth - 40, kHeight - 9);
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kSpaces, offLeft, 5000000))
		<< ReadFile(Path("host.err"));
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kSpaces, offCorner, 5000000));
	std::string seen;
	EXPECT_TRUE(Shows(offLeft, PictureAt, &seen)) << "off the left: " << seen;
	EXPECT_TRUE(Shows(offCorner, PictureAt, &seen)) << "off the corner: " << seen;

	// A workspace of a colour, then the picture again.
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(1));
	EXPECT_TRUE(Shows(offLeft, Plain(kBlue), &seen)) << "on the blue workspace: " << seen;
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(0));
	EXPECT_TRUE(Shows(offLeft, PictureAt, &seen)) << "back on the picture: " << seen;
	EXPECT_TRUE(Shows(offCorner, PictureAt, &seen)) << "back on the picture: " << seen;

	// A note dragged by its dragger until its corner lies off the top.
	BPoint note(300, 300);
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kSpaces, note, 5000000));
	ASSERT_TRUE(Shows(note, PictureAt, &seen)) << seen;
	BPoint grab = note + fNoteSize - BPoint(3, 3);
	BPoint moved(250, -8);
	ASSERT_EQ(B_OK, fControl.Drag(grab, grab + (moved - note), 12));
	EXPECT_TRUE(Shows(moved, PictureAt, &seen)) << "dragged off the top: " << seen;
	EXPECT_TRUE(WaitUntil([&] { return PixelAt(320, 305) == PictureAt(320, 305); }))
		<< "where it was: " << std::hex << PixelAt(320, 305);
}

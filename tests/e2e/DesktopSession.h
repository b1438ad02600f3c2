// A whole desktop session for the end-to-end tests of notes: a headless
// desktop (HeadlessDesktop.h) of 1024 x 768 pixels, the creator (which
// records where the program's code lies) and the desktop host; the shell
// client run to its end; pixels of the composed screen; the dragger's menu.
#ifndef _E2E_DESKTOP_SESSION_H
#define _E2E_DESKTOP_SESSION_H

#include <Font.h>
#include <Messenger.h>

#include <DeskControl.h>
#include <HeadlessDesktop.h>
#include <ScreenExpectation.h>
#include <TestSession.h>

#include "DesktopShelf.h"
#include "NoteOnShelf.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace e2e_test {

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PixelNear;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

// over blended at alpha (of 255) onto under, one channel.
inline int32 Blend(int32 under, int32 over, int32 alpha)
{
	return (over * alpha + under * (255 - alpha)) / 255;
}

// The size of a note of text: its bounds' width and height.
inline BPoint NoteSize(const char* text)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return BPoint(be_plain_font->StringWidth(text) + 10,
		ceilf(height.ascent) + ceilf(height.descent) + 4);
}

// A pixel on the dragger of a note of text whose top-left is leftTop.
inline BPoint DraggerOf(const char* text, BPoint leftTop)
{
	BPoint point = leftTop + NoteSize(text) - BPoint(3, 3);
	return BPoint(floorf(point.x), floorf(point.y));
}

class DesktopSessionTest : public testing::Test {
protected:
	void SetUp() override
	{
		DesktopOptions options;
		options.width = 1024;
		options.height = 768;
		ASSERT_TRUE(fDesktop.Start(options));
		ASSERT_TRUE(fCreator.Start(BuiltProgram("desknote"), {}, Path("creator.out"),
			Path("creator.err")));
		ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote"); }));
		StartHost();
	}

	std::string Path(const char* name) { return fSession.Root() + "/" + name; }

	void StartHost()
	{
		ASSERT_TRUE(
			fHost.Start(BuiltProgram("desktop_host"), {}, Path("host.out"), Path("host.err")));
		ASSERT_TRUE(WaitUntil([&] { return Shelf().IsValid(); })) << ReadFile(Path("host.err"));
	}

	// The shown windows with that title.
	int32 CountWindows(const std::string& title)
	{
		return (int32)fDesktop.ShownWindows(title).size();
	}

	bool HasWindow(const std::string& title) { return CountWindows(title) > 0; }

	// The frame of the first shown window with that title; invalid when
	// there is none.
	BRect WindowFrame(const std::string& title) { return fDesktop.WindowFrame(title); }

	BMessenger Shelf()
	{
		BMessenger shelf;
		testing_support::FindDesktopShelf(&shelf, 2000000);
		return shelf;
	}

	// Runs the shell client to its end (at most 10 s); its standard output,
	// or "<hung>" when it did not end.
	std::string Client(const std::vector<std::string>& arguments)
	{
		ChildProcess client;
		std::string out = Path("client.out");
		EXPECT_TRUE(client.Start(BuiltProgram("desknote"), arguments, out));
		if (client.Wait() == -1)
			return "<hung>";
		return ReadFile(out);
	}

	uint32 PixelAt(int32 x, int32 y)
	{
		Capture capture;
		BRect rect(x, y, x, y);
		fControl.Sync();
		if (fControl.CaptureScreen(&rect, &capture) != B_OK)
			return 0xffffffff;
		return capture.PixelAt(0, 0) & 0x00ffffff;
	}

	// Whether the note's border has its top-left corner at (x, y): the
	// border's dark pixel there, and the desktop colour just outside it.
	bool NoteCornerAt(int32 x, int32 y, rgb_color desktop)
	{
		int32 red = Blend(Blend(desktop.red, 255, 100), 0, 200);
		int32 green = Blend(Blend(desktop.green, 255, 100), 0, 200);
		int32 blue = Blend(Blend(desktop.blue, 255, 100), 0, 200);
		return PixelNear(PixelAt(x, y), red, green, blue, 3)
			&& PixelNear(PixelAt(x - 1, y - 1), desktop.red, desktop.green, desktop.blue, 3)
			&& PixelNear(PixelAt(x + 1, y - 1), desktop.red, desktop.green, desktop.blue, 3)
			&& PixelNear(PixelAt(x - 1, y + 1), desktop.red, desktop.green, desktop.blue, 3);
	}

	// Opens the dragger's menu with a secondary click at dragger and clicks
	// its first item (About) or its last one (Remove replicant).
	void ChooseFromDraggerMenu(BPoint dragger, bool about)
	{
		ASSERT_EQ(fControl.Click(dragger, 2), B_OK);
		ASSERT_TRUE(WaitUntil([&] { return WindowFrame("Shelf").IsValid(); }));
		BRect menu = WindowFrame("Shelf");
		ASSERT_EQ(
			fControl.Click(BPoint(menu.left + 12, about ? menu.top + 9 : menu.bottom - 9)),
			B_OK);
		ASSERT_TRUE(WaitUntil([&] { return !HasWindow("Shelf"); }));
	}

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	ChildProcess fCreator;
	ChildProcess fHost;
	DeskControl& fControl = fDesktop.Control();
};

}  // namespace e2e_test

#endif  // _E2E_DESKTOP_SESSION_H

// A desktop session on a real compositor for the tests of notes mode,
// workspaces and outputs: headless sway (SwaySession.h), the display server
// on it, the desktop host and the creator in a private session; screenshots
// searched for a note's border and box; the note's size in pixels.
#ifndef NOTES_SESSION_H
#define NOTES_SESSION_H

#include "DesktopShelf.h"
#include "NoteOnShelf.h"
#include "SwaySession.h"

#include <DeskControl.h>
#include <ServerProtocol.h>
#include <Font.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <climits>
#include <sstream>
#include <thread>

namespace notes_session {

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::CreateNoteOnShelf;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::SwaySession;
using testing_support::WaitUntil;

inline const int32 kWidth = 640;
inline const int32 kHeight = 480;
inline const uint32 kBackground = 0x2a6f3c;
inline const char* const kText = "Milk, eggs, bread";

// Pixels [left, right) x [top, bottom) of a screenshot.
struct Box {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	int32 Width() const { return right - left; }
	bool IsEmpty() const { return right <= left || bottom <= top; }
};

inline int32 Channel(uint32 pixel, int shift)
{
	return (int32)((pixel >> shift) & 0xff);
}

// The largest difference of a colour channel.
inline int32 Difference(uint32 one, uint32 other)
{
	int32 largest = 0;
	for (int shift = 0; shift < 24; shift += 8)
		largest = std::max(largest, abs(Channel(one, shift) - Channel(other, shift)));
	return largest;
}

// over blended at alpha (of 255) onto under, one colour.
inline uint32 Blend(uint32 under, uint32 over, int32 alpha)
{
	uint32 result = 0;
	for (int shift = 0; shift < 24; shift += 8) {
		int32 value = (Channel(over, shift) * alpha + Channel(under, shift) * (255 - alpha))
			/ 255;
		result |= (uint32)value << shift;
	}
	return result;
}

// A note's border over a background: its dark line over its white box.
inline uint32 BorderOver(uint32 background)
{
	return Blend(Blend(background, 0xffffff, 100), 0x000000, 200);
}

// The bounding box of the pixels within 2 of a colour (of those in an area);
// empty when none.
inline Box FindNear(const PngImage& shot, uint32 color,
	Box area = Box{0, 0, INT32_MAX, INT32_MAX})
{
	Box box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	for (int32 y = std::max(area.top, 0); y < std::min(area.bottom, shot.height); y++) {
		for (int32 x = std::max(area.left, 0); x < std::min(area.right, shot.width); x++) {
			if (Difference(shot.PixelAt(x, y), color) > 2)
				continue;
			box.left = std::min(box.left, x);
			box.top = std::min(box.top, y);
			box.right = std::max(box.right, x + 1);
			box.bottom = std::max(box.bottom, y + 1);
		}
	}
	return box.IsEmpty() ? Box{0, 0, 0, 0} : box;
}

// The first run of a colour (within 2) in an area, scanned row by row: the
// rectangle from its first pixel as far right and down as the colour goes
// along its first row and column; empty when there is none.
inline Box FirstRun(const PngImage& shot, uint32 color, Box area)
{
	for (int32 y = std::max(area.top, 0); y < std::min(area.bottom, shot.height); y++) {
		for (int32 x = std::max(area.left, 0); x < std::min(area.right, shot.width); x++) {
			if (Difference(shot.PixelAt(x, y), color) > 2)
				continue;
			int32 right = x;
			while (right < shot.width && Difference(shot.PixelAt(right, y), color) <= 2)
				right++;
			int32 bottom = y;
			while (bottom < shot.height && Difference(shot.PixelAt(x, bottom), color) <= 2)
				bottom++;
			return Box{x, y, right, bottom};
		}
	}
	return Box{0, 0, 0, 0};
}

// Whether a note's border shows with its top-left at (x, y).
inline bool NoteAt(const PngImage& image, int32 x, int32 y)
{
	return x < image.width && y < image.height
		&& Difference(image.PixelAt(x, y), BorderOver(kBackground)) <= 2
		&& Difference(image.PixelAt(x - 1, y - 1), kBackground) <= 2;
}

// How many notes' top-left corners a screenshot shows.
inline int32 CountNotes(const PngImage& image)
{
	int32 count = 0;
	for (int32 y = 1; y < image.height; y++) {
		for (int32 x = 1; x < image.width; x++) {
			count += NoteAt(image, x, y)
				&& Difference(image.PixelAt(x + 1, y - 1), kBackground) <= 2
				&& Difference(image.PixelAt(x - 1, y + 1), kBackground) <= 2;
		}
	}
	return count;
}

// The CPU time a process used so far, all its threads (utime + stime of
// /proc/PID/stat, in clock ticks); -1 when it cannot be read.
inline long CpuTicks(pid_t pid)
{
	std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
	size_t end = stat.rfind(')');
	if (end == std::string::npos)
		return -1;
	// After the name: state is field 3, utime and stime fields 14 and 15.
	std::istringstream fields(stat.substr(end + 2));
	std::string field;
	long ticks = 0;
	for (int number = 3; number <= 15 && fields >> field; number++) {
		if (number >= 14)
			ticks += atol(field.c_str());
	}
	return ticks;
}

class NotesSessionTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::string missing = SwaySession::MissingTools();
		if (!missing.empty())
			GTEST_SKIP() << missing;
		font_height height;
		be_plain_font->GetHeight(&height);
		fNoteBounds = BPoint(be_plain_font->StringWidth(kText) + 10,
			ceilf(height.ascent) + ceilf(height.descent) + 4);
	}

	// The pixels a note of those bounds covers from x: its edges rounded as
	// the painter rounds them.
	static int32 Pixels(int32 from, float extent)
	{
		return (int32)floorf(from + extent + 0.5f) - from + 1;
	}
	int32 NoteWidth(int32 x) const { return Pixels(x, fNoteBounds.x); }
	int32 NoteHeight(int32 y) const { return Pixels(y, fNoteBounds.y); }

	// The pixels near (x, y), within a note's extent, that are a note's box
	// as the compositor's drag image shows it (its alpha kept) over the
	// background: the drag's image by the pointer.
	int32 DragImagePixels(const PngImage& image, int32 x, int32 y) const
	{
		uint32 light = Blend(kBackground, 0xffffff, 100 * 176 / 255);
		int32 found = 0;
		for (int32 dy = -NoteHeight(0); dy <= NoteHeight(0); dy++) {
			for (int32 dx = -NoteWidth(0); dx <= NoteWidth(0); dx++) {
				int32 px = x + dx, py = y + dy;
				if (px >= 0 && py >= 0 && px < image.width && py < image.height
					&& Difference(image.PixelAt(px, py), light) <= 3)
					found++;
			}
		}
		return found;
	}

	// Holds the button until the compositor shows the drag's image by the
	// pointer at (x, y) over the bare background, then lets go there: the
	// drag has begun by then, which the program asks for only after it has
	// seen the press and a move.
	void DropAt(testing_support::PipedChild* pointer, int32 x, int32 y)
	{
		auto drawn = [&](const PngImage& image) {
			int32 found = 0;
			for (int32 dy = -NoteHeight(0); dy <= NoteHeight(0); dy++) {
				for (int32 dx = -NoteWidth(0); dx <= NoteWidth(0); dx++) {
					int32 px = x + dx, py = y + dy;
					if (px >= 0 && py >= 0 && px < image.width && py < image.height
						&& Difference(image.PixelAt(px, py), kBackground) > 8)
						found++;
				}
			}
			return found;
		};
		PngImage shot;
		EXPECT_TRUE(
			WaitForShot([&](const PngImage& image) { return drawn(image) > 100; }, &shot))
			<< drawn(shot) << " pixels of the drag's image";
		// The drop catchers the server put up for the drag are mapped once
		// it has answered their configure, which it has done when it answers
		// after that; a move then enters the one under the still pointer.
		ASSERT_EQ(B_OK, fControl->Sync());
		ASSERT_TRUE(
			pointer->Command("move " + std::to_string(x + 1) + " " + std::to_string(y)));
		ASSERT_TRUE(pointer->Command("move " + std::to_string(x) + " " + std::to_string(y)));
		ASSERT_TRUE(pointer->Command("up"));
	}

	std::string Path(const std::string& name) { return fSession.Root() + "/" + name; }

	void StartServer(const std::vector<std::string>& arguments)
	{
		ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"), arguments, Path("server.out"),
			Path("server.err")));
		fControl.reset(new DeskControl);
		ASSERT_TRUE(WaitUntil([&] { return fControl->Connect() == B_OK; }))
			<< ReadFile(Path("server.err"));
	}

	void StartSway(int64 background = kBackground, int outputs = 1, int gap = 0)
	{
		fSway.reset(new SwaySession(fSession.Root()));
		ASSERT_TRUE(fSway->Start(kWidth, kHeight, background, outputs, gap)) << fSway->Error();
	}

	// The host, after the creator has recorded where the program's code
	// lies (the application database keeps it for later sessions).
	void StartHost(bool creatorFirst)
	{
		if (creatorFirst) {
			ChildProcess creator;
			ASSERT_TRUE(creator.Start(BuiltProgram("desknote"), {}, Path("creator.out"),
				Path("creator.err")));
			ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote"); }))
				<< ReadFile(Path("creator.err"));
		}
		ASSERT_TRUE(
			fHost.Start(BuiltProgram("desktop_host"), {}, Path("host.out"), Path("host.err")));
		ASSERT_TRUE(WaitUntil([&] { return Shelf().IsValid(); })) << ReadFile(Path("host.err"));
	}

	void StopSession()
	{
		fHost.Signal(SIGTERM);
		EXPECT_NE(-1, fHost.Wait());
		fServer.Signal(SIGTERM);
		EXPECT_NE(-1, fServer.Wait());
		fControl.reset();
	}

	bool HasWindow(const std::string& title)
	{
		std::vector<WindowInfo> windows;
		if (fControl->ListWindows(&windows) != B_OK)
			return false;
		for (const WindowInfo& window : windows) {
			if (window.title == title)
				return true;
		}
		return false;
	}

	BMessenger Shelf()
	{
		BMessenger shelf;
		testing_support::FindDesktopShelf(&shelf, 2000000);
		return shelf;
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

	// Waits until the screenshot satisfies the condition; the last one.
	bool WaitForShot(const std::function<bool(const PngImage&)>& condition, PngImage* shot)
	{
		return WaitUntil([&] { return fSway->Screenshot(shot) && condition(*shot); });
	}

	// Waits until a note's border shows with its top-left at (x, y) and
	// with that width; where the border shows at the end.
	Box WaitForNoteAt(int32 x, int32 y, int32 width, PngImage* shot)
	{
		Box found{0, 0, 0, 0};
		WaitForShot(
			[&](const PngImage& image) {
			found = FindNear(image, BorderOver(kBackground));
			return found.left == x && found.top == y && found.Width() == width;
			},
			shot);
		return found;
	}

	PrivateSession fSession;
	std::unique_ptr<SwaySession> fSway;
	ChildProcess fServer;
	ChildProcess fHost;
	std::unique_ptr<DeskControl> fControl;
	BPoint fNoteBounds;  // a note's bounds, as BRect widths
};

}  // namespace notes_session

#endif  // NOTES_SESSION_H

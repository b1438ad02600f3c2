// The whole story on a real compositor (headless sway), as a user of a
// Wayland desktop meets it: the session starts natively by itself, the
// creator is a window of the compositor, a typed note is dragged out of its
// window onto the desktop, the shell client lists and changes it, the change
// reaches the compositor's screen blending with the real background, a
// restart brings it back to the same place, the second output goes and
// comes back (its note hides and returns, no saved place changes), and the
// session then sleeps.
#include "NotesSession.h"

using namespace notes_session;

namespace {

// The note's box over the background where no glyph lies, and its border.
bool LooksLikeANoteAt(const PngImage& image, int32 left, int32 top, int32 width)
{
	return Difference(image.PixelAt(left, top), BorderOver(kBackground)) <= 2
		&& Difference(image.PixelAt(left + width - 1, top), BorderOver(kBackground)) <= 2
		&& Difference(image.PixelAt(left + 2, top + 1), Blend(kBackground, 0xffffff, 100)) <= 2
		&& Difference(image.PixelAt(left - 1, top - 1), kBackground) == 0
		&& Difference(image.PixelAt(left + width, top), kBackground) == 0;
}

// Glyph pixels in the note's box: darker than the box.
int32 InkIn(const PngImage& image, int32 left, int32 top, int32 width, int32 height)
{
	uint32 box = Blend(kBackground, 0xffffff, 100);
	int32 ink = 0;
	for (int32 y = top + 2; y < top + height - 2; y++) {
		for (int32 x = left + 2; x < left + width - 10; x++)
			ink += Channel(image.PixelAt(x, y), 8) + 40 < Channel(box, 8);
	}
	return ink;
}

}  // namespace

TEST_F(NotesSessionTest, TheWholeStoryOnTheUsersOwnDesktop)
{
	// Two outputs side by side.
	StartSway(kBackground, 2);
	// Nothing said: the server sees the layer shell and takes notes mode.
	StartServer({});
	EXPECT_NE(std::string::npos, ReadFile(Path("server.err")).find("notes mode"));
	StartHost(true);
	// The creator that recorded the program is gone; the user opens it.
	ASSERT_TRUE(WaitUntil([&] { return !HasWindow("desknote"); }));
	ChildProcess creator;
	ASSERT_TRUE(
		creator.Start(BuiltProgram("desknote"), {}, Path("creator.out"), Path("creator.err")));
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		fControl->ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == "desknote" && window.active)
				return true;
		}
		return false;
	}));
	// The creator is a window of the compositor's.
	std::string tree;
	EXPECT_TRUE(WaitUntil([&] {
		return fSway->Swaymsg({"-t", "get_tree"}, &tree) == 0
			&& tree.find("\"app_id\": \"desknote\"") != std::string::npos;
	})) << tree;

	// A line typed into it and Enter: the note's window.
	ASSERT_EQ(B_OK, fControl->TypeText("Call the bank"));
	ASSERT_EQ(B_OK, fControl->PressKey("Enter"));
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("Replicant!"); }));
	PngImage shot;
	Box inWindow{0, 0, 0, 0};
	int32 width = Pixels(0, be_plain_font->StringWidth("Call the bank") + 10);
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		Box tab = FindNear(image, 0xffcb00);
		if (tab.IsEmpty())
			return false;
		inWindow = FirstRun(image, Blend(0xd8d8d8, 0xffffff, 100),
			Box{tab.left, tab.bottom, tab.left + 240, tab.bottom + 60});
		inWindow = Box{inWindow.left - 1, inWindow.top - 1, inWindow.right + 1,
			inWindow.bottom + 1};
		return abs(inWindow.Width() - width) <= 1;
		},
		&shot));

	// Dragged by its dragger onto the desktop.
	auto* pointer = fSway->Pointer();
	ASSERT_NE(nullptr, pointer);
	int32 grabX = inWindow.right - 4;
	int32 grabY = inWindow.bottom - 4;
	ASSERT_TRUE(
		pointer->Command("move " + std::to_string(grabX) + " " + std::to_string(grabY)));
	ASSERT_TRUE(pointer->Command("down"));
	for (int step = 1; step <= 12; step++) {
		ASSERT_TRUE(pointer->Command("move " + std::to_string(grabX + (520 - grabX) * step / 12)
			+ " " + std::to_string(grabY + (80 - grabY) * step / 12)));
	}
	DropAt(pointer, 520, 80);
	ASSERT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: Call the bank\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << ReadFile(Path("host.err"))
		<< ReadFile(Path("server.err")) << pointer->Output();
	int32 left = 520 - (grabX - inWindow.left);
	int32 top = 80 - (grabY - inWindow.top);
	Box landed{0, 0, 0, 0};
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		landed = FindNear(image, BorderOver(kBackground), Box{400, 0, kWidth, 200});
		return abs(landed.left - left) <= 1 && abs(landed.top - top) <= 1;
		},
		&shot))
		<< landed.left << "," << landed.top;
	// The windows are closed: only the note remains on the desktop.
	ASSERT_EQ(0, fSway->Swaymsg({"[app_id=desknote] kill"}));
	ASSERT_NE(-1, creator.Wait());

	// The shell client changes its text: the compositor's screen shows it
	// at once, longer, at the same place, blending with the background.
	std::string changed = "Call the bank before noon";
	Client({"--text", "1", changed});
	int32 longer = Pixels(landed.left, be_plain_font->StringWidth(changed.c_str()) + 10);
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return LooksLikeANoteAt(image, landed.left, landed.top, longer)
			&& InkIn(image, landed.left, landed.top, longer, landed.bottom - landed.top) > 40;
		},
		&shot))
		<< ReadFile(Path("host.err"));
	EXPECT_NE(std::string::npos, Client({"--list"}).find("1: " + changed));

	// A restart: the same note at exactly the same place.
	fHost.Signal(SIGTERM);
	ASSERT_NE(-1, fHost.Wait());
	StartHost(false);
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return LooksLikeANoteAt(image, landed.left, landed.top, longer);
		},
		&shot));

	// A note on the second output, at the right of the first.
	const int32 secondX = kWidth + 100;
	const int32 secondY = 120;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(secondX, secondY), 5000000));
	auto bothShown = [&](const PngImage& image) {
		return image.width >= 2 * kWidth
			&& LooksLikeANoteAt(image, landed.left, landed.top, longer)
			&& LooksLikeANoteAt(image, secondX, secondY, NoteWidth(secondX));
	};
	EXPECT_TRUE(WaitForShot(bothShown, &shot)) << ReadFile(Path("server.err"));

	// The second output goes from where it was (sway's headless outputs
	// cannot be switched off; moved far off, none holds the note's place):
	// its note hides and moves onto no other output, the first stays; it
	// comes back: the note returns to its place.
	ASSERT_EQ(0, fSway->Swaymsg({"output", "HEADLESS-2", "position", "0", "2000"}));
	EXPECT_TRUE(WaitUntil([&] {
		return ReadFile(Path("server.err")).find("hidden until one does") != std::string::npos;
	})) << ReadFile(Path("server.err"));
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return CountNotes(image) == 1
			&& LooksLikeANoteAt(image, landed.left, landed.top, longer);
		},
		&shot))
		<< CountNotes(shot);
	ASSERT_EQ(0,
		fSway->Swaymsg({"output", "HEADLESS-2", "position", std::to_string(kWidth), "0"}));
	EXPECT_TRUE(WaitForShot(bothShown, &shot)) << ReadFile(Path("server.err"));

	// The saved places did not change: after a restart both notes are where
	// they were.
	EXPECT_NE(std::string::npos, Client({"--list"}).find("out of 2 replicants"));
	fHost.Signal(SIGTERM);
	ASSERT_NE(-1, fHost.Wait());
	StartHost(false);
	EXPECT_TRUE(WaitForShot(bothShown, &shot));

	// Then the session sleeps: over a few seconds neither the server nor the
	// host uses a tick of CPU, nor even wakes.
	ASSERT_EQ(B_OK, fControl->Sync());
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	long serverTicks = CpuTicks(fServer.Pid());
	long hostTicks = CpuTicks(fHost.Pid());
	long serverSwitches = testing_support::ContextSwitches(fServer.Pid());
	long hostSwitches = testing_support::ContextSwitches(fHost.Pid());
	std::this_thread::sleep_for(std::chrono::milliseconds(3000));
	ASSERT_GE(serverTicks, 0);
	ASSERT_GE(hostTicks, 0);
	if (testing_support::kProcessesCanIdle) {
		EXPECT_EQ(serverTicks, CpuTicks(fServer.Pid()));
		EXPECT_EQ(hostTicks, CpuTicks(fHost.Pid()));
		EXPECT_EQ(serverSwitches, testing_support::ContextSwitches(fServer.Pid()));
		EXPECT_EQ(hostSwitches, testing_support::ContextSwitches(fHost.Pid()));
	}
}

// The server's screen follows the compositor's outputs: an output that comes
// while the session runs widens the screen, the Desktop follows it, and a
// note can be placed there, shows there and comes back there after a restart.
#include "NotesSession.h"

#include <stdio.h>

using namespace notes_session;

namespace {

// The Desktop window's frame, invalid while it is not listed.
BRect DesktopFrame(DeskControl& control)
{
	std::vector<WindowInfo> windows;
	if (control.ListWindows(&windows) != B_OK)
		return BRect();
	for (const WindowInfo& window : windows) {
		if (window.title == "Desktop")
			return window.frame;
	}
	return BRect();
}

}  // namespace

TEST_F(NotesSessionTest, AnOutputThatComesWidensTheScreenAndTakesNotes)
{
	StartSway(kBackground, 1);
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(true);
	BRect frame;
	ASSERT_EQ(B_OK, fControl->ScreenFrame(&frame));
	ASSERT_EQ(BRect(0, 0, kWidth - 1, kHeight - 1), frame);

	// A second output comes, right of the first and as tall.
	ASSERT_EQ(0, fSway->Swaymsg({"create_output"}));
	char background[16];
	snprintf(background, sizeof(background), "#%06x", (unsigned)kBackground);
	ASSERT_EQ(0,
		fSway->Swaymsg({"output", "HEADLESS-2", "mode",
			std::to_string(kWidth) + "x" + std::to_string(kHeight), "position",
			std::to_string(kWidth), "0", "bg", background, "solid_color"}));
	const BRect wide(0, 0, 2 * kWidth - 1, kHeight - 1);
	EXPECT_TRUE(WaitUntil([&] {
		return fControl->ScreenFrame(&frame) == B_OK && frame == wide;
	})) << ReadFile(Path("server.err"));
	EXPECT_TRUE(WaitUntil([&] { return DesktopFrame(*fControl) == wide; }))
		<< ReadFile(Path("host.err"));

	// A note on it shows there, as one on the first output does.
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(100, 80), 5000000));
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(kWidth + 100, 120), 5000000));
	PngImage shot;
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, kWidth + 100, 120)
			&& CountNotes(image) == 2;
		},
		&shot))
		<< CountNotes(shot) << ReadFile(Path("server.err"));

	// Saved there: the host started again puts it back there.
	fHost.Signal(SIGTERM);
	ASSERT_NE(-1, fHost.Wait());
	StartHost(false);
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, kWidth + 100, 120)
			&& CountNotes(image) == 2;
		},
		&shot))
		<< CountNotes(shot) << ReadFile(Path("host.err"));
}

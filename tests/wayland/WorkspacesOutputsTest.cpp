// Workspaces and outputs on a real compositor (headless sway): the server's
// workspace follows the compositor's through its IPC, both ways, and says so
// once when there is none; notes lie on the output that holds them, hide
// while it is gone and come back to the same place.
#include "JsonReader.h"
#include "NotesSession.h"

using namespace notes_session;

namespace {

const uint32 kFirstColor = 0x3050a0;
const uint32 kSecondColor = 0xa05030;

rgb_color Color(uint32 rgb)
{
	return make_color(rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff);
}

// The number of the focused workspace in what swaymsg -t get_workspaces
// printed; -1 when none is.
int32 FocusedWorkspace(const std::string& json)
{
	JsonValue workspaces;
	if (JsonValue::Parse(json, &workspaces) != B_OK)
		return -1;
	for (const JsonValue& workspace : workspaces.Items()) {
		const JsonValue* focused = workspace.Member("focused");
		const JsonValue* number = workspace.Member("num");
		if (focused != NULL && focused->Boolean() && number != NULL)
			return (int32)number->Number();
	}
	return -1;
}

}  // namespace

TEST_F(NotesSessionTest, TheWorkspaceFollowsTheCompositorsBothWays)
{
	// The Desktop is the background: no other background under it.
	StartSway(SwaySession::kNoBackground);
	StartServer({"--backend", "wayland", "--mode", "desktop"});
	ASSERT_EQ(B_OK, fControl->SetDesktopColor(0, Color(kFirstColor), false));
	ASSERT_EQ(B_OK, fControl->SetDesktopColor(1, Color(kSecondColor), false));
	StartHost(true);
	PngImage shot;
	ASSERT_TRUE(WaitForShot(
		[](const PngImage& image) { return image.PixelAt(5, 5) == kFirstColor; }, &shot))
		<< std::hex << shot.PixelAt(5, 5) << ReadFile(Path("server.err"));

	// The compositor's workspace 2 is the server's 1: the Desktop hears of
	// the switch and paints that workspace's colour.
	ASSERT_EQ(0, fSway->Swaymsg({"workspace", "number", "2"}));
	EXPECT_TRUE(WaitForShot(
		[](const PngImage& image) { return image.PixelAt(5, 5) == kSecondColor; }, &shot))
		<< std::hex << shot.PixelAt(5, 5);
	int32 workspace = -1;
	ASSERT_EQ(B_OK, fControl->CurrentWorkspace(&workspace));
	EXPECT_EQ(1, workspace);

	// A switch asked of the server is the compositor's.
	ASSERT_EQ(B_OK, fControl->ActivateWorkspace(0));
	EXPECT_TRUE(WaitForShot(
		[](const PngImage& image) { return image.PixelAt(5, 5) == kFirstColor; }, &shot));
	std::string workspaces;
	ASSERT_EQ(0, fSway->Swaymsg({"-t", "get_workspaces", "-r"}, &workspaces));
	EXPECT_EQ(1, FocusedWorkspace(workspaces)) << workspaces;
	ASSERT_EQ(B_OK, fControl->CurrentWorkspace(&workspace));
	EXPECT_EQ(0, workspace);
	// Said nothing of missing workspaces.
	EXPECT_EQ(std::string::npos, ReadFile(Path("server.err")).find("tells no workspaces"));
}

TEST_F(NotesSessionTest, WithoutTheCompositorsIpcEverythingStaysOnWorkspaceZeroSaidOnce)
{
	StartSway();
	unsetenv("SWAYSOCK");
	StartServer({"--backend", "wayland", "--mode", "notes"});
	ASSERT_EQ(0, fSway->Swaymsg({"workspace", "number", "3"}));
	ASSERT_EQ(0, fSway->Swaymsg({"workspace", "number", "1"}));
	ASSERT_EQ(B_OK, fControl->Sync());
	int32 workspace = -1;
	ASSERT_EQ(B_OK, fControl->CurrentWorkspace(&workspace));
	EXPECT_EQ(0, workspace);
	std::string said = ReadFile(Path("server.err"));
	size_t first = said.find("tells no workspaces");
	ASSERT_NE(std::string::npos, first) << said;
	EXPECT_EQ(std::string::npos, said.find("tells no workspaces", first + 1)) << said;
}

TEST_F(NotesSessionTest, ANoteHidesWhileNoOutputHoldsItsPlaceAndComesBackThere)
{
	// Two outputs with a gap between them, as far apart as one is wide: a
	// note on each, and one in the gap, where no output shows it.
	StartSway(kBackground, 2, kWidth);
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(true);
	const int32 secondLeft = 2 * kWidth;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(100, 80), 5000000));
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(secondLeft + 100, 100), 5000000));
	int32 gap = -1;
	ASSERT_EQ(B_OK,
		CreateNoteOnShelf(Shelf(), kText, BPoint(kWidth + 160, 120), 5000000, &gap));
	PngImage shot;
	// grim shows the layout; the gap's pixels are no output's.
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, secondLeft + 100, 100)
			&& CountNotes(image) == 2;
		},
		&shot))
		<< CountNotes(shot) << ReadFile(Path("server.err"));
	// The gap's note shows on no screenshot: what says it is placed is the
	// server's word.
	EXPECT_TRUE(WaitUntil([&] {
		return ReadFile(Path("server.err")).find("hidden until one does") != std::string::npos;
	})) << ReadFile(Path("server.err"));

	// The second output moves into the gap: the note there shows where it
	// lies; the second output's own note has no output now and hides,
	// neither moves onto another output.
	ASSERT_EQ(0,
		fSway->Swaymsg({"output", "HEADLESS-2", "position", std::to_string(kWidth), "0"}));
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, kWidth + 160, 120)
			&& CountNotes(image) == 2;
		},
		&shot))
		<< CountNotes(shot) << ReadFile(Path("server.err"));

	// Back where it was: each note returns to its own place.
	ASSERT_EQ(0,
		fSway->Swaymsg({"output", "HEADLESS-2", "position", std::to_string(secondLeft), "0"}));
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, secondLeft + 100, 100)
			&& CountNotes(image) == 2;
		},
		&shot))
		<< CountNotes(shot);
	// None of them was moved on the shelf.
	std::string listed = Client({"--list"});
	EXPECT_NE(std::string::npos, listed.find("out of 3 replicants")) << listed;
	fHost.Signal(SIGTERM);
	ASSERT_NE(-1, fHost.Wait());
	StartHost(false);
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return NoteAt(image, 100, 80) && NoteAt(image, secondLeft + 100, 100)
			&& CountNotes(image) == 2;
		},
		&shot));
}

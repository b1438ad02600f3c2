// Workspaces: who hears a switch, the keys that switch, desktop colours.
#include "DesktopFixture.h"

// Acts on the desktop object and reads the results back from the events kept in the sink, the
// current workspace, the active window and the screen's pixels. Windows are opened with a mask in
// which bit n stands for workspace n, counted from 0. Tests that look at events clear the sink
// after their setup, so that only the step under test is counted. The constant holds Control and
// Command down together, with the general and the left-hand bit of each, and the key test presses
// its shortcuts with it.
static const int32 kCommandControl = DS_CONTROL_KEY | DS_COMMAND_KEY | DS_LEFT_CONTROL_KEY
	| DS_LEFT_COMMAND_KEY;

TEST_F(DesktopFixture, ASwitchTellsExactlyTheWindowsOfBothWorkspaces)
{
	int32 onFirst = Open(IntRect{10, 30, 50, 60}, Pixel(1, 1, 1));  // workspace 0
	int32 onThird = Open(IntRect{10, 30, 50, 60}, Pixel(2, 2, 2), 0, 0, 1u << 2);
	// 0x5 is bits 0 and 2, so this window is on both sides of a switch from 0 to 2 and hears
	// twice; bit 7 below is on neither side.
	int32 onBoth = Open(IntRect{10, 30, 50, 60}, Pixel(3, 3, 3), 0, 0, 0x5);
	int32 onAll = Open(IntRect{10, 30, 50, 60}, Pixel(4, 4, 4), 0, 0, B_ALL_WORKSPACES);
	int32 elsewhere = Open(IntRect{10, 30, 50, 60}, Pixel(5, 5, 5), 0, 0, 1u << 7);
	int32 hidden = Open(IntRect{10, 30, 50, 60}, Pixel(6, 6, 6));
	ASSERT_EQ(B_OK, desktop.ShowWindow(1, hidden, true));
	// What opening and hiding the windows sent must not be counted with the switch.
	sink.Clear();

	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(2, 77));
	EXPECT_EQ(2, desktop.CurrentWorkspace());
	std::vector<WindowEvent> switches = sink.Of(B_WORKSPACE_ACTIVATED);
	struct Expected {
		int32 window;
		int32 workspace;
		bool active;
	};
	// Order counts, as the lists are compared by index: first the windows of the workspace left,
	// then those of the one entered, each group in the order of opening. The hidden window is told
	// too.
	std::vector<Expected> expected = {
		{onFirst, 0, false},
		{onBoth, 0, false},
		{onAll, 0, false},
		{hidden, 0, false},
		{onThird, 2, true},
		{onBoth, 2, true},
		{onAll, 2, true},
	};
	// This must stop the test on a mismatch, since the loop indexes switches up to
	// expected.size().
	ASSERT_EQ(expected.size(), switches.size());
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(expected[i].window, switches[i].window) << i;
		EXPECT_EQ(expected[i].workspace, switches[i].workspace) << i;
		EXPECT_EQ(expected[i].active, switches[i].active) << i;
		EXPECT_EQ(77, switches[i].when);
		EXPECT_NE(elsewhere, switches[i].window);
	}

	sink.Clear();
	// Switching to the current workspace succeeds but sends nothing, so no window hears a second
	// activation.
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(2, 78));
	EXPECT_TRUE(sink.Of(B_WORKSPACE_ACTIVATED).empty()) << "already there";
	// Indices run from 0 to 31, one for each bit of the mask.
	EXPECT_EQ(B_BAD_INDEX, desktop.ActivateWorkspace(32, 0));
	EXPECT_EQ(B_BAD_INDEX, desktop.ActivateWorkspace(-1, 0));
}

TEST_F(DesktopFixture, ASwitchActivatesTheFrontWindowOfTheNewWorkspace)
{
	int32 first = Open(IntRect{10, 30, 50, 60}, Pixel(1, 1, 1));
	int32 second = Open(IntRect{10, 30, 50, 60}, Pixel(2, 2, 2), 0, 0, 1u << 1);
	EXPECT_EQ(first, desktop.ActiveWindow()) << "opened on another workspace";
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(1, 0));
	EXPECT_EQ(second, desktop.ActiveWindow());
	// No window is on workspace 5, so none is active there.
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(5, 0));
	EXPECT_EQ(-1, desktop.ActiveWindow());
	ASSERT_EQ(B_OK, desktop.ActivateWindow(1, first, true));
	EXPECT_EQ(0, desktop.CurrentWorkspace()) << "activating a window goes to its workspace";
}

TEST_F(DesktopFixture, WorkspaceKeysSwitchAndAreNotDelivered)
{
	// A window on all workspaces is there to receive keys after every switch; without it the empty
	// event lists below would prove nothing.
	Open(IntRect{10, 30, 50, 60}, Pixel(1, 1, 1), 0, 0, B_ALL_WORKSPACES);
	// The presses build on each other: Right twice goes 0, 1, 2, Left three times goes 1, 0, 0,
	// and the digits then jump straight to an index one below the digit, with 0 standing for the
	// tenth.
	struct {
		int32 key;
		int32 expected;
	} presses[] = {
		{0x63, 1},  // Right
		{0x63, 2}, {0x61, 1},  // Left
		{0x61, 0}, {0x61, 0},  // no wrapping below the first
		{0x1a, 8},  // 9
		{0x1b, 9},  // 0
		{0x12, 0},  // 1
	};
	for (const auto& press : presses) {
		sink.Clear();
		Key(INPUT_KEY_DOWN, press.key, "", kCommandControl);
		Key(INPUT_KEY_UP, press.key, "", kCommandControl);
		EXPECT_EQ(press.expected, desktop.CurrentWorkspace()) << "key " << press.key;
		EXPECT_TRUE(sink.Of(B_KEY_DOWN).empty());
		EXPECT_TRUE(sink.Of(B_KEY_UP).empty());
	}
	// Without both modifiers the keys are the window's.
	sink.Clear();
	Key(INPUT_KEY_DOWN, 0x63, "\x1d", DS_CONTROL_KEY);
	EXPECT_EQ(0, desktop.CurrentWorkspace());
	EXPECT_EQ(1u, sink.Of(B_KEY_DOWN).size());
}

TEST_F(DesktopFixture, EachWorkspaceHasItsDesktopColour)
{
	EXPECT_TRUE(desktop.DesktopColor(4) == DisplaySettings::kDefaultDesktopColor);
	// Workspace 4 is not on screen yet; its colour shows only after the switch below.
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(4, make_color(10, 20, 30), false));
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(0, make_color(90, 80, 70), false));
	EXPECT_EQ(RGB(Pixel(90, 80, 70)), ScreenPixel(5, 5));
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(4, 0));
	EXPECT_EQ(RGB(Pixel(10, 20, 30)), ScreenPixel(5, 5));
	EXPECT_EQ(B_BAD_INDEX, desktop.SetDesktopColor(32, make_color(1, 2, 3), false));
}

// The desktop window paints the colour itself: it hears of every change, for
// any workspace; other windows do not, and a colour set again is no change.
TEST_F(DesktopFixture, TheDesktopWindowHearsOfEveryDesktopColourChange)
{
	int32 normal = Open(IntRect{50, 50, 150, 150}, Pixel(200, 0, 0));
	int32 back = Open(IntRect{0, 0, 400, 300}, Pixel(0, 0, 200), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	sink.Clear();
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(0, make_color(90, 80, 70), false));
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(6, make_color(1, 2, 3), true));
	// The same colour again returns B_OK but sends nothing, so three calls give two events.
	ASSERT_EQ(B_OK, desktop.SetDesktopColor(6, make_color(1, 2, 3), false));
	std::vector<WindowEvent> told = sink.Of(DS_DESKTOP_COLOR_CHANGED);
	ASSERT_EQ(2u, told.size());
	EXPECT_EQ(back, told[0].window);
	EXPECT_EQ(0, told[0].workspace);
	EXPECT_EQ(back, told[1].window);
	EXPECT_EQ(6, told[1].workspace);
	for (const WindowEvent& event : sink.events)
		EXPECT_NE(normal, event.window);
}

TEST_F(DesktopFixture, ChangingAWindowsWorkspacesTellsIt)
{
	int32 id = Open(IntRect{10, 30, 50, 60}, Pixel(1, 1, 1));
	sink.Clear();
	WindowUpdate update;
	update.setWorkspaces = true;
	// 0x6 is workspaces 1 and 2, so the window leaves workspace 0, the one shown.
	update.workspaces = 0x6;
	ASSERT_EQ(B_OK, desktop.UpdateWindow(1, id, update));
	std::vector<WindowEvent> changed = sink.Of(B_WORKSPACES_CHANGED);
	ASSERT_EQ(1u, changed.size());
	EXPECT_EQ(1u, changed[0].oldWorkspaces);
	EXPECT_EQ(6u, changed[0].newWorkspaces);
	EXPECT_EQ(-1, desktop.ActiveWindow()) << "it left the workspace on screen";
}

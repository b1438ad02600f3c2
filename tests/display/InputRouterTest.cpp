// Input routing: where pointer and key events go, captures, clicks, and what
// drags of the frame do.
#include "DesktopFixture.h"

// Feeds input events into a desktop inside the test process and checks the window events that come
// out in `sink`. Nothing runs in the background: the events are there when the call returns, so a
// test clears the sink, acts, and reads it. The window opened last is in front and active unless
// its feel or flags prevent that. A press chooses the window that holds the pointer until the
// buttons are up, whereas keys follow the active window. Points go in as screen positions and come
// out relative to the content.
static const uint32 kRed = Pixel(200, 0, 0);
static const uint32 kGreen = Pixel(0, 180, 0);

// Content rectangles of the two windows most tests use.
static const IntRect kLeft{50, 50, 150, 150};
// Right and bottom are exclusive, so both contents are 100 pixels wide. The gap from 150 to 200 is
// wider than the two borders, which leaves x = 180 to the desktop.
static const IntRect kRight{200, 50, 300, 150};

TEST_F(DesktopFixture, ClickRaisesActivatesAndArrivesInContentCoordinates)
{
	int32 left = Open(kLeft, kRed);
	int32 right = Open(kRight, kGreen);
	ASSERT_EQ(right, desktop.ActiveWindow());
	sink.Clear();

	Click(60.5f, 70);
	// At least two activations, a press and a release; the indexes used below need them to exist.
	ASSERT_GE(sink.events.size(), 4u);
	// Activation comes first, so that the kit knows a click is a first one.
	EXPECT_EQ((uint32)B_WINDOW_ACTIVATED, sink.events[0].what);
	EXPECT_EQ(right, sink.events[0].window);
	EXPECT_FALSE(sink.events[0].active);
	EXPECT_EQ((uint32)B_WINDOW_ACTIVATED, sink.events[1].what);
	EXPECT_EQ(left, sink.events[1].window);
	EXPECT_TRUE(sink.events[1].active);

	std::vector<WindowEvent> downs = sink.Of(B_MOUSE_DOWN);
	ASSERT_EQ(1u, downs.size());
	EXPECT_EQ(left, downs[0].window);
	// 60.5 - 50 = 10.5: the fraction of a pixel survives the conversion.
	EXPECT_FLOAT_EQ(10.5f, downs[0].where.x);
	EXPECT_FLOAT_EQ(20, downs[0].where.y);
	EXPECT_EQ(DS_PRIMARY_MOUSE_BUTTON, downs[0].buttons);
	EXPECT_EQ(1, downs[0].clicks);
	std::vector<WindowEvent> ups = sink.Of(B_MOUSE_UP);
	ASSERT_EQ(1u, ups.size());
	// Buttons are those still held after the event, so the release of the only one reports 0.
	EXPECT_EQ(0, ups[0].buttons);
	EXPECT_EQ(left, desktop.ActiveWindow());
	// Windows are indexed from the back, so index 1 of two is the front one: the click has raised
	// it.
	EXPECT_EQ(left, desktop.Windows().WindowAt(1)->ID());
}

TEST_F(DesktopFixture, TheWindowPressedOnHoldsThePointerUntilAllButtonsAreUp)
{
	int32 left = Open(kLeft, kRed);
	int32 right = Open(kRight, kGreen);
	Mouse(INPUT_MOUSE_DOWN, 100, 100, 1);
	EXPECT_EQ(left, desktop.Router().CaptureWindow());
	sink.Clear();

	// The last argument is the set of buttons down after the event. The second press makes it 3,
	// and releasing the first button leaves 2, so the capture goes on although the pointer is over
	// the other window.
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 1);
	Mouse(INPUT_MOUSE_DOWN, 250, 100, 3);
	Mouse(INPUT_MOUSE_UP, 250, 100, 2);
	Mouse(INPUT_MOUSE_MOVED, 260, 100, 2);
	for (const WindowEvent& event : sink.events)
		EXPECT_EQ(left, event.window) << "event " << event.what;
	ASSERT_EQ(2u, sink.Of(B_MOUSE_MOVED).size());
	// 250 - 50 = 200, although the content is only 100 wide. Points are not clamped during a
	// capture.
	EXPECT_FLOAT_EQ(200, sink.Of(B_MOUSE_MOVED)[0].where.x) << "outside its content";
	Mouse(INPUT_MOUSE_UP, 260, 100, 0);
	EXPECT_EQ(-1, desktop.Router().CaptureWindow());

	// Released over the other window: the holder hears the pointer leave,
	// and the next moves go to the window under it.
	std::vector<WindowEvent> moves = sink.Of(B_MOUSE_MOVED);
	EXPECT_EQ(left, moves.back().window);
	EXPECT_TRUE(moves.back().exited);
	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 270, 100, 0);
	// A single event: the old holder was told of the leaving at the release and does not hear it
	// again.
	ASSERT_EQ(1u, sink.events.size());
	EXPECT_EQ(right, sink.events[0].window);
	EXPECT_FLOAT_EQ(70, sink.events[0].where.x);
}

TEST_F(DesktopFixture, MovingFromOneWindowToAnotherTellsTheFirstItLeft)
{
	int32 left = Open(kLeft, kRed);
	int32 right = Open(kRight, kGreen);
	Mouse(INPUT_MOUSE_MOVED, 100, 100, 0);
	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 0);
	// The window that is left hears it before the new one gets its first move.
	ASSERT_EQ(2u, sink.events.size());
	EXPECT_EQ(left, sink.events[0].window);
	EXPECT_TRUE(sink.events[0].exited);
	EXPECT_EQ(right, sink.events[1].window);
	EXPECT_FALSE(sink.events[1].exited);
	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 180, 100, 0);
	ASSERT_EQ(1u, sink.events.size()) << "nothing for the desktop itself";
	EXPECT_TRUE(sink.events[0].exited);
}

TEST_F(DesktopFixture, ClicksAreCountedWithinTheIntervalSlopAndWindow)
{
	Open(kLeft, kRed);
	Open(kRight, kGreen);
	const bigtime_t interval = settings.DoubleClickInterval();
	// Delays count from the previous click. The first three follow each other closely and count 1,
	// 2, 3. The fourth comes too late, the fifth is quick but too far away, and the sixth hits
	// another window, so each of these starts again at 1.
	struct {
		float x;
		bigtime_t delay;
		int32 expected;
	} sequence[] = {
		{100, 0, 1},
		{101, interval / 2, 2},
		{103, interval / 2, 3},
		{103, interval + 10000, 1},
		{103 + InputRouter::kClickSlop + 2, 1000, 1},
		{250, 1000, 1},  // another window
		{251, 1000, 2},
	};
	bigtime_t when = 5000000;
	for (const auto& click : sequence) {
		when += click.delay;
		sink.Clear();
		Click(click.x, 100, when);
		std::vector<WindowEvent> downs = sink.Of(B_MOUSE_DOWN);
		ASSERT_EQ(1u, downs.size());
		EXPECT_EQ(click.expected, downs[0].clicks) << "click at " << click.x;
	}

	// An injected press may state its count.
	InputEvent event;
	event.type = INPUT_MOUSE_DOWN;
	event.x = 60;
	event.y = 60;
	event.buttons = 1;
	event.clicks = 2;
	// Ten intervals later and in the other window, the router's own count would be 1. The 2 can
	// only come from the event.
	event.when = when + 10 * interval;
	sink.Clear();
	desktop.HandleInput(event);
	EXPECT_EQ(2, sink.Of(B_MOUSE_DOWN)[0].clicks);
}

TEST_F(DesktopFixture, KeysGoToTheActiveWindowOnly)
{
	int32 left = Open(kLeft, kRed);
	int32 right = Open(kRight, kGreen);
	// Opening the windows has already sent activations, which would upset the counts below.
	sink.Clear();
	Key(INPUT_KEY_DOWN, 0x3c, "a");
	Key(INPUT_KEY_UP, 0x3c, "a");
	ASSERT_EQ(2u, sink.events.size());
	EXPECT_EQ(right, sink.events[0].window);
	EXPECT_EQ((uint32)B_KEY_DOWN, sink.events[0].what);
	EXPECT_EQ("a", sink.events[0].bytes);
	EXPECT_EQ('a', sink.events[0].rawChar);
	EXPECT_EQ(0x3c, sink.events[0].key);
	// The states hold one bit per key, highest bit first. Key 0x3c is 60: byte 60 >> 3 = 7, and
	// bit 7 - (60 & 7) = 3, the mask 0x08.
	EXPECT_NE(0, sink.events[0].states[0x3c >> 3] & (1 << (7 - (0x3c & 7))));
	EXPECT_EQ((uint32)B_KEY_UP, sink.events[1].what);
	// The release clears the bit before the event is built, so the key no longer counts as down.
	EXPECT_EQ(0, sink.events[1].states[0x3c >> 3]);

	Click(60, 60);
	sink.Clear();
	Key(INPUT_KEY_DOWN, 0x47, "\n");
	ASSERT_EQ(1u, sink.events.size());
	EXPECT_EQ(left, sink.events[0].window);

	// Deactivating does not pass the focus on to the other window, which is why the next key is
	// heard by no one.
	ASSERT_EQ(B_OK, desktop.ActivateWindow(1, left, false));
	sink.Clear();
	Key(INPUT_KEY_DOWN, 0x47, "\n");
	EXPECT_TRUE(sink.events.empty()) << "no active window, nobody hears it";
}

TEST_F(DesktopFixture, TypedTextArrivesAsOneKeyPressPerCharacter)
{
	int32 id = Open(kLeft, kRed);
	sink.Clear();
	InputEvent text;
	text.type = INPUT_TEXT;
	text.bytes = "aZ\xc3\xa9\xe2\x82\xac\xff!";  // a Z é € (a stray byte) !
	desktop.HandleInput(text);
	std::vector<WindowEvent> downs = sink.Of(B_KEY_DOWN);
	// The byte 0xff starts no character. It is skipped and the text after it still arrives, giving
	// five presses from the nine bytes.
	ASSERT_EQ(5u, downs.size());
	EXPECT_EQ(5u, sink.Of(B_KEY_UP).size());
	const char* expected[] = {"a", "Z", "\xc3\xa9", "\xe2\x82\xac", "!"};
	for (size_t i = 0; i < downs.size(); i++) {
		EXPECT_EQ(id, downs[i].window);
		EXPECT_EQ(expected[i], downs[i].bytes);
	}
	// A capital is typed as its key with shift, and rawChar is what the key gives without it. The
	// é has no key here, so its code is 0 and its bytes alone carry the character.
	EXPECT_EQ(0x4c, downs[1].key);
	EXPECT_NE(0, downs[1].modifiers & DS_SHIFT_KEY);
	EXPECT_EQ('z', downs[1].rawChar);
	EXPECT_EQ(0, downs[2].key);
	EXPECT_EQ(0, downs[0].modifiers);
}

TEST_F(DesktopFixture, ModifierKeysChangeModifiersWithoutTypingAnything)
{
	int32 id = Open(kLeft, kRed);
	sink.Clear();
	Key(INPUT_KEY_DOWN, 0x4b, "", DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY);
	// A modifier key gives one event with the new and the old state in place of a key press.
	ASSERT_EQ(1u, sink.events.size());
	EXPECT_EQ((uint32)B_MODIFIERS_CHANGED, sink.events[0].what);
	EXPECT_EQ(id, sink.events[0].window);
	EXPECT_EQ(DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY, sink.events[0].modifiers);
	EXPECT_EQ(0, sink.events[0].oldModifiers);
}

TEST_F(DesktopFixture, DraggingTheTabMovesTheWindowAndTheCornerResizesIt)
{
	int32 id = Open(kLeft, kRed);
	sink.Clear();
	Mouse(INPUT_MOUSE_DOWN, 100, 35, 1);  // on the tab, right of the close box
	Mouse(INPUT_MOUSE_MOVED, 110, 45, 1);
	Mouse(INPUT_MOUSE_MOVED, 130, 55, 1);
	Mouse(INPUT_MOUSE_UP, 130, 55, 0);
	// The window follows the pointer from where it was pressed: 130 - 100 = 30 to the right and 55
	// - 35 = 20 down, so 50, 50 becomes 80, 70.
	EXPECT_TRUE(desktop.FindWindow(id)->Content() == (IntRect{80, 70, 180, 170}));
	std::vector<WindowEvent> moved = sink.Of(B_WINDOW_MOVED);
	// The window moves with the pointer during the drag, one event per move, not just once at the
	// release.
	ASSERT_EQ(2u, moved.size());
	EXPECT_FLOAT_EQ(80, moved[1].where.x);
	EXPECT_FLOAT_EQ(70, moved[1].where.y);
	EXPECT_TRUE(sink.Of(B_MOUSE_DOWN).empty()) << "the client does not see frame clicks";

	sink.Clear();
	Mouse(INPUT_MOUSE_DOWN, 183, 173, 1);  // the resize corner, in the border
	Mouse(INPUT_MOUSE_MOVED, 203, 163, 1);
	Mouse(INPUT_MOUSE_UP, 203, 163, 0);
	// The drag of +20 and -10 is added to the right and bottom edges: 180 + 20 = 200 and 170 - 10
	// = 160. The left and top edges stay.
	EXPECT_TRUE(desktop.FindWindow(id)->Content() == (IntRect{80, 70, 200, 160}));
	std::vector<WindowEvent> resized = sink.Of(B_WINDOW_RESIZED);
	ASSERT_EQ(1u, resized.size());
	// Sizes in events are one less than the pixel count: 200 - 80 - 1 = 119, and 160 - 70 - 1 =
	// 89.
	EXPECT_FLOAT_EQ(119, resized[0].width);
	EXPECT_FLOAT_EQ(89, resized[0].height);

	// Only the height may change.
	WindowUpdate update;
	update.setFlags = true;
	update.flags = DS_NOT_H_RESIZABLE;
	ASSERT_EQ(B_OK, desktop.UpdateWindow(1, id, update));
	Mouse(INPUT_MOUSE_DOWN, 203, 163, 1);
	Mouse(INPUT_MOUSE_MOVED, 243, 183, 1);
	Mouse(INPUT_MOUSE_UP, 243, 183, 0);
	// Of the +40 and +20 only the height is applied, 160 + 20 = 180.
	EXPECT_TRUE(desktop.FindWindow(id)->Content() == (IntRect{80, 70, 200, 180}));
}

TEST_F(DesktopFixture, FlagsKeepWindowsInPlaceAndOutOfFocus)
{
	int32 fixed = Open(kLeft, kRed, DS_NORMAL_WINDOW_FEEL, DS_NOT_MOVABLE | DS_NOT_RESIZABLE);
	// The same tab and corner positions as in the dragging test, where they do move and resize a
	// window.
	Mouse(INPUT_MOUSE_DOWN, 100, 35, 1);
	Mouse(INPUT_MOUSE_MOVED, 140, 60, 1);
	Mouse(INPUT_MOUSE_UP, 140, 60, 0);
	Mouse(INPUT_MOUSE_DOWN, 153, 153, 1);
	Mouse(INPUT_MOUSE_MOVED, 190, 190, 1);
	Mouse(INPUT_MOUSE_UP, 190, 190, 0);
	EXPECT_TRUE(desktop.FindWindow(fixed)->Content() == kLeft);

	int32 shy = Open(kRight, kGreen, DS_NORMAL_WINDOW_FEEL, DS_AVOID_FOCUS);
	// A window that avoids focus does not take it when it opens either.
	EXPECT_EQ(fixed, desktop.ActiveWindow());
	sink.Clear();
	Click(250, 100);
	EXPECT_EQ(fixed, desktop.ActiveWindow());
	// Avoiding focus concerns activation only; the press still reaches the client.
	ASSERT_EQ(1u, sink.Of(B_MOUSE_DOWN).size());
	EXPECT_EQ(shy, sink.Of(B_MOUSE_DOWN)[0].window);
	EXPECT_TRUE(sink.Of(B_WINDOW_ACTIVATED).empty());
}

TEST_F(DesktopFixture, TheCloseBoxAsksToQuitWhenReleasedOverIt)
{
	int32 id = Open(kLeft, kRed);
	// The position comes from the decorator's layout, so the test does not depend on where the
	// close box is drawn.
	DecoratorLayout layout = desktop.FindWindow(id)->Layout(desktop.GetDecorator());
	float x = layout.closeBox.left + 3;
	float y = layout.closeBox.top + 3;
	sink.Clear();
	Mouse(INPUT_MOUSE_DOWN, x, y, 1);
	// Leaving the box before the release cancels the request, although the press began on it.
	Mouse(INPUT_MOUSE_MOVED, x + 40, y, 1);
	Mouse(INPUT_MOUSE_UP, x + 40, y, 0);
	EXPECT_TRUE(sink.Of(B_QUIT_REQUESTED).empty()) << "released elsewhere";
	Click(x, y);
	ASSERT_EQ(1u, sink.Of(B_QUIT_REQUESTED).size());
	EXPECT_EQ(id, sink.Of(B_QUIT_REQUESTED)[0].window);
	EXPECT_NE(nullptr, desktop.FindWindow(id)) << "the client decides";
}

TEST_F(DesktopFixture, ClicksOnTheDesktopWindowActivateItWithoutRaisingIt)
{
	int32 normal = Open(kLeft, kRed);
	// It covers the whole screen and is opened last, yet its feel keeps it behind the normal
	// window.
	int32 back = Open(IntRect{0, 0, 400, 300}, Pixel(1, 2, 3), DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	sink.Clear();
	Click(300, 250);
	EXPECT_EQ(back, desktop.ActiveWindow());
	EXPECT_EQ(back, desktop.Windows().WindowAt(0)->ID());
	ASSERT_EQ(1u, sink.Of(B_MOUSE_DOWN).size());
	// The content starts at (0, 0) and has no border, so content and screen positions are the
	// same.
	EXPECT_FLOAT_EQ(300, sink.Of(B_MOUSE_DOWN)[0].where.x);
	Click(60, 60);
	EXPECT_EQ(normal, desktop.ActiveWindow());
}

TEST_F(DesktopFixture, AWindowThatGoesAwayReleasesThePointer)
{
	int32 id = Open(kLeft, kRed);
	Mouse(INPUT_MOUSE_DOWN, 100, 100, 1);
	ASSERT_EQ(id, desktop.Router().CaptureWindow());
	desktop.RemoveClient(1);
	// The capture is dropped together with the window. Otherwise the move and release below would
	// be routed to an id that no longer exists.
	EXPECT_EQ(-1, desktop.Router().CaptureWindow());
	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 110, 100, 1);
	Mouse(INPUT_MOUSE_UP, 110, 100, 0);
	EXPECT_TRUE(sink.events.empty());
	EXPECT_EQ(-1, desktop.ActiveWindow());
}

TEST_F(DesktopFixture, WheelGoesToTheWindowUnderThePointer)
{
	Open(kLeft, kRed);
	int32 right = Open(kRight, kGreen);
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 0);
	sink.Clear();
	InputEvent wheel;
	wheel.type = INPUT_WHEEL;
	wheel.x = 250;
	wheel.y = 100;
	wheel.wheelY = 2;
	desktop.HandleInput(wheel);
	ASSERT_EQ(1u, sink.Of(B_MOUSE_WHEEL_CHANGED).size());
	EXPECT_EQ(right, sink.Of(B_MOUSE_WHEEL_CHANGED)[0].window);
	// The distance is handed on as it came in, without scaling.
	EXPECT_FLOAT_EQ(2, sink.Of(B_MOUSE_WHEEL_CHANGED)[0].wheelY);
}

// The compositor: what it recomposes, stacking, the desktop window, frames.
#include "DesktopFixture.h"

#include "Compositor.h"

// Drives a 400 x 300 in-memory desktop through window operations and checks the screen pixels,
// recomposed regions and status codes that result. ScreenPixel composes any pending damage before
// it reads, so a check straight after an operation sees its effect. Tests that count frames or
// areas call Compose once beforehand, so that the damage from opening a window does not mix with
// the damage under test. Colours are compared through RGB because the top byte of a pixel carries
// no colour.
static const uint32 kRed = Pixel(200, 0, 0);
static const uint32 kGreen = Pixel(0, 180, 0);
static const uint32 kBlue = Pixel(0, 0, 220);

TEST_F(DesktopFixture, FirstFrameIsTheDesktopColourEverywhere)
{
	Region composed;
	desktop.Compose(&composed);
	EXPECT_EQ(400 * 300, composed.Area());
	uint32 desktopPixel = RGB(Pixel(DisplaySettings::kDefaultDesktopColor));
	EXPECT_EQ(desktopPixel, ScreenPixel(0, 0));
	EXPECT_EQ(desktopPixel, ScreenPixel(399, 299));
	// The two ScreenPixel calls above also composed, but with no damage left they added no frame,
	// so the count is still 1.
	EXPECT_EQ(1, desktop.GetCompositor().FramesComposed());
}

TEST_F(DesktopFixture, OnlyTheDamageIsRecomposedAndNothingWithoutIt)
{
	int32 id = Open(IntRect{50, 50, 150, 100}, kRed);
	// Uses up the damage from opening the window, so the counters read below are a clean baseline.
	desktop.Compose();
	Compositor& compositor = desktop.GetCompositor();
	int64 frames = compositor.FramesComposed();
	int64 pixels = compositor.PixelsWritten();

	// No change, no frame.
	desktop.Compose();
	EXPECT_FALSE(desktop.NeedsCompose());
	EXPECT_EQ(frames, compositor.FramesComposed());

	// Pixels outside the damage are not touched: poison two of them.
	PixelBuffer* screen = compositor.Screen();
	// The index takes a row as exactly 400 pixels. Point (60, 60) lies in the damage set below,
	// while (90, 60) lies outside it but still in the window's content, so the two differ in
	// damage alone.
	uint32* inside = screen->Bits() + 60 * 400 + 60;
	uint32* outside = screen->Bits() + 60 * 400 + 90;
	*inside = 0xff123456;
	*outside = 0xff123456;
	IntRect damage{5, 5, 15, 25};  // content coordinates: 10 x 20 pixels
	// With the content at (50, 50), the damage covers x 55 to 64 and y 55 to 74 on screen.
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, id, &damage, 1));
	Region composed;
	desktop.Compose(&composed);
	EXPECT_EQ(200, composed.Area());
	// 10 x 20 = 200 pixels: each damaged pixel is written once, with no extra write for the
	// desktop behind the window.
	EXPECT_EQ(pixels + 200, compositor.PixelsWritten());
	EXPECT_EQ(frames + 1, compositor.FramesComposed());
	EXPECT_EQ(RGB(kRed), RGB(*inside));
	EXPECT_EQ(0x123456u, RGB(*outside));
}

TEST_F(DesktopFixture, DamageOutsideTheContentIsClippedToIt)
{
	int32 id = Open(IntRect{50, 50, 150, 100}, kRed);
	desktop.Compose();
	// Reaches past the 100 x 50 content on all four sides. The clip is to the content and not to
	// the frame, so the border and tab are not recomposed.
	IntRect damage{-50, -50, 500, 500};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, id, &damage, 1));
	Region composed;
	desktop.Compose(&composed);
	EXPECT_EQ(100 * 50, composed.Area());
	EXPECT_EQ(B_BAD_VALUE, desktop.InvalidateContent(2, id, &damage, 1))
		<< "another client's window";
}

TEST_F(DesktopFixture, TheTopWindowShowsWhereWindowsOverlapAndRaisingChangesIt)
{
	int32 bottom = Open(IntRect{50, 50, 150, 150}, kRed);
	int32 top = Open(IntRect{100, 100, 200, 200}, kGreen);
	// The contents overlap from 100 to 149 on both axes: (60, 60) is in the first window alone,
	// (120, 120) in both and (190, 190) in the second alone.
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	EXPECT_EQ(RGB(kGreen), ScreenPixel(120, 120));
	EXPECT_EQ(RGB(kGreen), ScreenPixel(190, 190));

	ASSERT_EQ(B_OK, desktop.ActivateWindow(1, bottom, true));
	EXPECT_EQ(RGB(kRed), ScreenPixel(120, 120));
	EXPECT_EQ(bottom, desktop.ActiveWindow());
	EXPECT_EQ(2, desktop.Windows().CountWindows());
	// Index 0 is the back of the stack, so the window that was on top is now found there.
	EXPECT_EQ(top, desktop.Windows().WindowAt(0)->ID());
}

TEST_F(DesktopFixture, TheDesktopWindowStaysBehindAndOnEveryWorkspace)
{
	int32 normal = Open(IntRect{50, 50, 150, 150}, kRed);
	// Opened last and with a workspace mask of 0, yet it goes to the back of the stack and its
	// mask becomes B_ALL_WORKSPACES.
	int32 back = Open(IntRect{0, 0, 400, 300}, kBlue, DS_DESKTOP_WINDOW_FEEL, 0, 0,
		DS_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(back, desktop.Windows().WindowAt(0)->ID());
	EXPECT_EQ(B_ALL_WORKSPACES, desktop.FindWindow(back)->Workspaces());
	EXPECT_EQ(normal, desktop.ActiveWindow()) << "opening the desktop activates nothing";
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	EXPECT_EQ(RGB(kBlue), ScreenPixel(300, 250));

	ASSERT_EQ(B_OK, desktop.ActivateWindow(1, back, true));
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60)) << "activated, never raised";

	// The red window is not on workspace 3, so the desktop window shows at a point that was red
	// before.
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(3, 0));
	EXPECT_EQ(RGB(kBlue), ScreenPixel(60, 60));
	WindowUpdate update;
	update.setWorkspaces = true;
	update.workspaces = 1;
	// The update is accepted with B_OK, but the new mask has no effect on a desktop window.
	ASSERT_EQ(B_OK, desktop.UpdateWindow(1, back, update));
	EXPECT_EQ(B_ALL_WORKSPACES, desktop.FindWindow(back)->Workspaces());
}

TEST_F(DesktopFixture, FrameShowsTabBorderAndCloseBox)
{
	Open(IntRect{50, 50, 150, 100}, kRed);
	// The tab sits on the border at the top-left: border 5, tab 21 high.
	EXPECT_EQ(RGB(Pixel(Decorator::kActiveTabColor)), ScreenPixel(45 + 40, 24 + 10));
	EXPECT_EQ(RGB(Pixel(Decorator::kFrameColor)), ScreenPixel(47, 75));
	// The outermost column of the border, x = 45, has the outline colour; x = 47, two pixels
	// further in, has the frame colour.
	EXPECT_EQ(RGB(Pixel(Decorator::kOutlineColor)), ScreenPixel(45, 75));
	uint32 desktopPixel = RGB(Pixel(DisplaySettings::kDefaultDesktopColor));
	EXPECT_EQ(desktopPixel, ScreenPixel(44, 75)) << "nothing outside the border";
	EXPECT_EQ(desktopPixel, ScreenPixel(140, 30)) << "the tab does not span the window";

	// Opening a window activates it. The new frame starts at x = 245 and does not touch the first
	// one, so the first tab is repainted because of the change of activation, not because of an
	// overlap.
	int32 other = Open(IntRect{250, 50, 350, 100}, kGreen);
	EXPECT_EQ(other, desktop.ActiveWindow());
	EXPECT_EQ(RGB(Pixel(Decorator::kInactiveTabColor)), ScreenPixel(45 + 40, 24 + 10));
}

TEST_F(DesktopFixture, ContentBeyondASmallerBufferAndWithoutBufferIsFilled)
{
	WindowSpec spec;
	spec.content = IntRect{20, 40, 120, 90};
	int32 id;
	ASSERT_EQ(B_OK, desktop.CreateWindow(1, 1, spec, NULL, &id, NULL));
	EXPECT_EQ(RGB(Pixel(Compositor::kEmptyContentColor)), ScreenPixel(60, 60));

	ASSERT_EQ(B_OK, desktop.SetBuffer(1, id, Solid(100, 50, kRed), false));
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	// A user resize leaves the old buffer in the corner until a new one comes.
	desktop.ResizeWindowTo(desktop.FindWindow(id), 150, 80, 0);
	// The last pixel of the old 100 x 50 buffer: 20 + 99 and 40 + 49. The point (160, 100) below
	// lies in the resized content but beyond that buffer.
	EXPECT_EQ(RGB(kRed), ScreenPixel(119, 89));
	EXPECT_EQ(RGB(Pixel(Compositor::kUncoveredContentColor)), ScreenPixel(160, 100));
	// A buffer must match the current content size, now 150 x 80; one of the size before the
	// resize is refused.
	EXPECT_EQ(B_MISMATCHED_VALUES, desktop.SetBuffer(1, id, Solid(100, 50, kRed), false));
	ASSERT_EQ(B_OK, desktop.SetBuffer(1, id, Solid(150, 80, kGreen), false));
	EXPECT_EQ(RGB(kGreen), ScreenPixel(160, 100));
}

TEST_F(DesktopFixture, ClosingAWindowRepaintsWhatItCovered)
{
	int32 id = Open(IntRect{50, 50, 150, 100}, kRed);
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	ASSERT_EQ(B_OK, desktop.DeleteWindow(1, id));
	EXPECT_EQ(RGB(Pixel(DisplaySettings::kDefaultDesktopColor)), ScreenPixel(60, 60));
	// This point was in the window's tab, so the frame is repainted along with the content.
	EXPECT_EQ(RGB(Pixel(DisplaySettings::kDefaultDesktopColor)), ScreenPixel(60, 30));
	EXPECT_EQ(B_BAD_VALUE, desktop.DeleteWindow(1, id));
}

TEST_F(DesktopFixture, HiddenWindowsAndOtherWorkspacesAreNotDrawn)
{
	int32 id = Open(IntRect{50, 50, 150, 100}, kRed);
	// The mask 1u << 2 puts the window on workspace 2 alone, so it stays unseen until that
	// workspace is activated.
	int32 later = Open(IntRect{200, 50, 300, 100}, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 1u << 2);
	uint32 desktopPixel = RGB(Pixel(DisplaySettings::kDefaultDesktopColor));
	EXPECT_EQ(desktopPixel, ScreenPixel(250, 60));
	// Passing true hides the window.
	ASSERT_EQ(B_OK, desktop.ShowWindow(1, id, true));
	EXPECT_EQ(desktopPixel, ScreenPixel(60, 60));
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(2, 0));
	EXPECT_EQ(RGB(kGreen), ScreenPixel(250, 60));
	EXPECT_EQ(later, desktop.ActiveWindow());
}

TEST_F(DesktopFixture, RefusesBadWindows)
{
	// The cases are zero width, right before left, one pixel over the 8192 limit, an unknown look,
	// an unknown feel, and the limit itself, which is accepted.
	struct {
		IntRect content;
		int32 look;
		int32 feel;
		status_t expected;
	} cases[] = {
		{{10, 10, 10, 50}, DS_TITLED_WINDOW_LOOK, 0, B_BAD_VALUE},
		{{10, 10, 5, 50}, DS_TITLED_WINDOW_LOOK, 0, B_BAD_VALUE},
		{{0, 0, 8193, 10}, DS_TITLED_WINDOW_LOOK, 0, B_BAD_VALUE},
		{{0, 0, 10, 10}, 42, 0, B_BAD_VALUE},
		{{0, 0, 10, 10}, DS_TITLED_WINDOW_LOOK, 77, B_BAD_VALUE},
		{{0, 0, 8192, 8192}, DS_TITLED_WINDOW_LOOK, 0, B_OK},
	};
	for (const auto& test : cases) {
		WindowSpec spec;
		spec.content = test.content;
		spec.look = test.look;
		spec.feel = test.feel;
		int32 id;
		EXPECT_EQ(test.expected, desktop.CreateWindow(1, 1, spec, NULL, &id, NULL))
			<< test.content.left << "," << test.content.top << "," << test.content.right << ","
			<< test.content.bottom << " look " << test.look << " feel " << test.feel;
	}
	WindowSpec spec;
	spec.content = IntRect{0, 0, 10, 10};
	int32 id;
	EXPECT_EQ(B_MISMATCHED_VALUES,
		desktop.CreateWindow(1, 1, spec, Solid(11, 10, kRed), &id, NULL));
}

TEST_F(DesktopFixture, CaptureCopiesTheComposedScreenAndRefusesRectanglesOutsideIt)
{
	Open(IntRect{50, 50, 150, 100}, kRed);
	PixelBuffer* capture = NULL;
	// BRect edges are inclusive: 40 to 59 gives 20 columns and 40 to 69 gives 30 rows. Nothing has
	// been composed yet, so Capture has to bring the screen up to date itself.
	ASSERT_EQ(B_OK, desktop.Capture(BRect(40, 40, 59, 69), &capture));
	// The caller owns the captured buffer.
	std::unique_ptr<PixelBuffer> owned(capture);
	EXPECT_EQ(20, capture->Width());
	EXPECT_EQ(30, capture->Height());
	EXPECT_GE(capture->SharedFD(), 0);
	EXPECT_EQ(RGB(Pixel(DisplaySettings::kDefaultDesktopColor)), RGB(capture->PixelAt(0, 0)));
	EXPECT_EQ(RGB(kRed), RGB(capture->PixelAt(15, 15)));

	// The last valid column is 399 and the last row 299, so a right edge of 400 or a bottom edge
	// of 300 is already outside. The last two rectangles are empty.
	const BRect refused[] = {BRect(-1, 0, 10, 10), BRect(0, 0, 400, 10),
		BRect(390, 290, 399, 300), BRect(10, 10, 5, 20), BRect()};
	for (const BRect& rect : refused) {
		PixelBuffer* none = NULL;
		EXPECT_EQ(B_BAD_VALUE, desktop.Capture(rect, &none));
		EXPECT_EQ(NULL, none);
	}
	// Reusing the pointer loses nothing, since the first capture is held by owned; this second one
	// is deleted by hand.
	ASSERT_EQ(B_OK, desktop.Capture(BRect(0, 0, 399, 299), &capture));
	delete capture;
}

// A window with two buffers: only the one shown is ever read, however much
// of the window is recomposed; a hand-over switches to the other.
TEST_F(DesktopFixture, OnlyTheShownBufferOfTwoReachesTheScreen)
{
	WindowSpec spec;
	spec.content = IntRect{50, 50, 150, 100};
	PixelBuffer* front = Solid(100, 50, kRed);
	// Both buffers start red, so green on the screen can come from nowhere but the later writes to
	// this one.
	PixelBuffer* back = Solid(100, 50, kRed);
	int32 id;
	ASSERT_EQ(B_OK, desktop.CreateWindow(1, 101, spec, front, &id, NULL, back));
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));

	// The client draws into the other buffer; the screen keeps the shown one,
	// even where it is recomposed.
	for (int32 i = 0; i < 100 * 50; i++)
		back->Bits()[i] = kGreen;
	IntRect part{0, 0, 50, 50};
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, id, &part, 1));
	desktop.GetCompositor().InvalidateAll();
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	EXPECT_EQ(RGB(kRed), ScreenPixel(140, 60));

	// Handed over: the changed part is recomposed from it.
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, id, &part, 1, 1));
	EXPECT_EQ(1, desktop.FindWindow(id)->ShownBuffer());
	EXPECT_EQ(RGB(kGreen), ScreenPixel(60, 60));
	// The hand-over named the left half as damage, so the right half keeps the pixels composed
	// earlier from the first buffer until InvalidateAll.
	EXPECT_EQ(RGB(kRed), ScreenPixel(140, 60)) << "only the damage is recomposed";
	desktop.GetCompositor().InvalidateAll();
	EXPECT_EQ(RGB(kGreen), ScreenPixel(140, 60));

	// Back to the first, and a buffer the window does not have.
	ASSERT_EQ(B_OK, desktop.InvalidateContent(1, id, NULL, 0, 0));
	// A hand-over with no rectangles still repaints: this point turns red without a call to
	// InvalidateAll.
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
	EXPECT_EQ(B_BAD_INDEX, desktop.InvalidateContent(1, id, NULL, 0, 2));
	int32 single = Open(IntRect{200, 50, 250, 100}, kBlue);
	EXPECT_EQ(B_BAD_INDEX, desktop.InvalidateContent(1, single, NULL, 0, 1));
	// The second buffer is 99 wide, so the pair is refused as a whole. The check below finds red,
	// so the fitting first buffer was not taken either.
	EXPECT_EQ(B_MISMATCHED_VALUES,
		desktop.SetBuffer(1, id, Solid(100, 50, kBlue), false, Solid(99, 50, kBlue)));
	EXPECT_EQ(RGB(kRed), ScreenPixel(60, 60));
}

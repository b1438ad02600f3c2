// The screen takes a new size: it is composed at that size, every window is
// told once with the new frame and colour space, and no window moves.
#include "DesktopFixture.h"
#include "EventMessage.h"

#include <GraphicsDefs.h>
#include <Message.h>

#include <algorithm>

namespace {

// Resizes the screen of a desktop that has windows open and checks what is composed and what the
// windows are told. Each accepted change must reach each window once through `sink`, and the
// events are turned into messages to check the fields a client reads. Window positions belong to
// the windows alone: one left outside a smaller screen keeps its place. The starting size is 400
// by 300.
class ScreenResizeTest : public DesktopFixture {};

}  // namespace

TEST_F(ScreenResizeTest, EveryWindowIsToldTheNewFrameAndNoneMoves)
{
	const uint32 red = Pixel(200, 0, 0);
	int32 near = Open(IntRect{20, 30, 120, 90}, red);
	// Beyond what the screen keeps once it shrinks.
	int32 far = Open(IntRect{300, 200, 380, 260}, Pixel(0, 0, 200));
	sink.Clear();

	struct Step {
		int32 width;
		int32 height;
	};
	// The steps grow one side, then shrink below the second window's corner at (300, 200), then
	// return to the first size. Each differs from the one before, since an unchanged size sends
	// nothing.
	for (Step step : {Step{800, 300}, Step{250, 150}, Step{400, 300}}) {
		SCOPED_TRACE(testing::Message() << step.width << "x" << step.height);
		ASSERT_EQ(B_OK, desktop.ResizeScreen(step.width, step.height, 5));
		IntRect bounds = desktop.ScreenBounds();
		EXPECT_EQ(step.width, bounds.Width());
		EXPECT_EQ(step.height, bounds.Height());
		desktop.Compose();
		EXPECT_EQ(step.width, desktop.GetCompositor().Screen()->Width());
		EXPECT_EQ(step.height, desktop.GetCompositor().Screen()->Height());
		// The point lies in the near window and on the smallest of the three screens.
		EXPECT_EQ(RGB(red), ScreenPixel(50, 50));

		std::vector<WindowEvent> told = sink.Of(B_SCREEN_CHANGED);
		// The window outside the 250 by 150 screen is told as well. Two events with both ids found
		// below mean one for each.
		ASSERT_EQ(2u, told.size());
		std::vector<int32> windows;
		for (const WindowEvent& event : told) {
			windows.push_back(event.window);
			BMessage message;
			ASSERT_EQ(B_OK, BuildEventMessage(event, &message));
			BRect frame;
			int32 mode = 0;
			ASSERT_EQ(B_OK, message.FindRect("frame", &frame));
			ASSERT_EQ(B_OK, message.FindInt32("mode", &mode));
			// The frame has inclusive edges, so a width of 800 ends at 799.
			EXPECT_EQ(BRect(0, 0, step.width - 1, step.height - 1), frame);
			EXPECT_EQ((int32)B_RGB32, mode);
		}
		EXPECT_NE(windows.end(), std::find(windows.begin(), windows.end(), near));
		EXPECT_NE(windows.end(), std::find(windows.begin(), windows.end(), far));
		EXPECT_TRUE(sink.Of(B_WINDOW_MOVED).empty());
		EXPECT_TRUE(sink.Of(B_WINDOW_RESIZED).empty());
		// Without this the next step would count the events of this one again.
		sink.Clear();
	}
	EXPECT_EQ(300, desktop.FindWindow(far)->Content().left);
	EXPECT_EQ(200, desktop.FindWindow(far)->Content().top);
}

TEST_F(ScreenResizeTest, TheSameSizeOrOneNoScreenCanHaveChangesNothing)
{
	Open(IntRect{20, 30, 120, 90}, Pixel(200, 0, 0));
	sink.Clear();
	EXPECT_EQ(B_OK, desktop.ResizeScreen(400, 300, 5));
	// Each value is tried as width and as height with the other side valid, so one bad side is
	// enough for a refusal.
	for (int32 bad : {0, -1, PixelBuffer::kMaxDimension + 1}) {
		EXPECT_EQ(B_BAD_VALUE, desktop.ResizeScreen(bad, 300, 5)) << bad;
		EXPECT_EQ(B_BAD_VALUE, desktop.ResizeScreen(400, bad, 5)) << bad;
	}
	EXPECT_EQ(400, desktop.ScreenBounds().Width());
	EXPECT_EQ(300, desktop.ScreenBounds().Height());
	EXPECT_TRUE(sink.events.empty());
}

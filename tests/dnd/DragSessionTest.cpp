// The display server's drag and drop sessions on a Desktop of its own: who
// may start one, where the moves and the drop go, what the image does on the
// screen and in captures.
#include "DesktopFixture.h"
#include "DragImage.h"
#include "SharedData.h"

#include <Message.h>
#include <ServerLink.h>

#include <vector>

namespace {

const uint32 kRed = Pixel(200, 0, 0);
const uint32 kGreen = Pixel(0, 180, 0);
const IntRect kLeft{50, 50, 150, 150};
const IntRect kRight{200, 50, 300, 150};

SharedData* DraggedMessage()
{
	BMessage message('TEST');
	message.AddString("text", "dragged");
	int fd = -1;
	int64 size = 0;
	EXPECT_EQ(B_OK, BPrivate::ServerLink::CreateSealedMessage(message, &fd, &size));
	SharedData* data = NULL;
	EXPECT_EQ(B_OK, SharedData::Adopt(fd, size, (size_t)size, &data));
	return data;
}

// A width x height image of one colour (B, G, R, A bytes).
DragImage* SolidImage(int32 width, int32 height, uint8 red, uint8 green, uint8 blue,
	uint8 alpha, BPoint offset)
{
	std::vector<uint8> pixels((size_t)width * height * 4);
	for (size_t i = 0; i < pixels.size(); i += 4) {
		pixels[i] = blue;
		pixels[i + 1] = green;
		pixels[i + 2] = red;
		pixels[i + 3] = alpha;
	}
	DragImage* image = NULL;
	EXPECT_EQ(B_OK,
		DragImage::FromPixels(pixels.data(), width, height, width * 4, offset, &image));
	return image;
}

class DragFixture : public DesktopFixture {
protected:
	status_t StartDrag(int32 client, int32 window, DragImage* image = NULL)
	{
		if (image == NULL)
			image = SolidImage(10, 6, 0, 0, 255, 255, BPoint(2, 3));
		return desktop.StartDrag(client, window, DraggedMessage(), image);
	}

	uint32 CapturedPixel(int32 x, int32 y, bool withPointer)
	{
		PixelBuffer* capture = NULL;
		EXPECT_EQ(B_OK, desktop.Capture(BRect(x, y, x, y), &capture, withPointer));
		uint32 pixel = capture != NULL ? RGB(capture->PixelAt(0, 0)) : 0xdeadbeef;
		delete capture;
		return pixel;
	}
};

}  // namespace

TEST_F(DragFixture, OnlyAWindowThatHoldsThePointerStartsADrag)
{
	int32 left = Open(kLeft, kRed, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 1);
	int32 right = Open(kRight, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 2);
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "no button is down";

	Mouse(INPUT_MOUSE_DOWN, 60, 40, 1);
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "pressed on the tab, not the content";
	Mouse(INPUT_MOUSE_UP, 60, 40, 0);

	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	EXPECT_EQ(B_BAD_VALUE, StartDrag(2, left)) << "another client's window";
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(2, right)) << "a window that does not hold it";
	ASSERT_EQ(B_OK, StartDrag(1, left));
	EXPECT_NE(0, desktop.Router().DragSessionID());
	EXPECT_EQ(-1, desktop.Router().CaptureWindow());
	EXPECT_EQ(B_BUSY, StartDrag(1, left));
	Mouse(INPUT_MOUSE_UP, 60, 60, 0);
	EXPECT_EQ(0, desktop.Router().DragSessionID());
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "the press is over";
}

// The window under the pointer hears each move with the session; each
// client gets the message once. At release the source hears its buttons go
// up, then the window under the pointer gets the drop.
TEST_F(DragFixture, MovesAndTheDropGoToTheWindowUnderThePointer)
{
	int32 left = Open(kLeft, kRed, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 1);
	int32 right = Open(kRight, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 2);
	int32 other = Open(IntRect{200, 200, 300, 280}, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 0,
		DS_TITLED_WINDOW_LOOK, 2);
	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	sink.Clear();
	ASSERT_EQ(B_OK, StartDrag(1, left));
	int32 session = desktop.Router().DragSessionID();

	std::vector<WindowEvent> moves = sink.Of(B_MOUSE_MOVED);
	ASSERT_EQ(1u, moves.size()) << "the window under the pointer is told at once";
	EXPECT_EQ(left, moves[0].window);
	EXPECT_EQ(session, moves[0].dragSession);
	EXPECT_GE(moves[0].dataFD, 0) << "the first time client 1 hears of it";

	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 1);
	Mouse(INPUT_MOUSE_MOVED, 250, 240, 1);
	Mouse(INPUT_MOUSE_MOVED, 251, 241, 1);
	moves = sink.Of(B_MOUSE_MOVED);
	ASSERT_EQ(5u, moves.size());
	struct {
		int32 window;
		bool exited;
		bool data;
	} expected[] = {
		{left, true, false},
		{right, false, true},
		{right, true, false},
		{other, false, false},  // client 2 has it already
		{other, false, false},
	};
	for (size_t i = 0; i < moves.size(); i++) {
		EXPECT_EQ(expected[i].window, moves[i].window) << i;
		EXPECT_EQ(expected[i].exited, moves[i].exited) << i;
		EXPECT_EQ(expected[i].data, moves[i].dataFD >= 0) << i;
		EXPECT_EQ(session, moves[i].dragSession) << i;
	}
	EXPECT_FLOAT_EQ(51, moves[4].where.x);
	EXPECT_FLOAT_EQ(41, moves[4].where.y);

	sink.Clear();
	Mouse(INPUT_MOUSE_DOWN, 251, 241, 3);
	Mouse(INPUT_MOUSE_UP, 251, 241, 2);
	EXPECT_TRUE(sink.events.empty()) << "dropped only when every button is up";
	Mouse(INPUT_MOUSE_UP, 252.5f, 243, 0);
	ASSERT_EQ(2u, sink.events.size());
	EXPECT_EQ((uint32)B_MOUSE_UP, sink.events[0].what);
	EXPECT_EQ(left, sink.events[0].window);
	EXPECT_EQ(0, sink.events[0].buttons);
	const WindowEvent& drop = sink.events[1];
	EXPECT_EQ((uint32)DS_MESSAGE_DROPPED, drop.what);
	EXPECT_EQ(other, drop.window);
	EXPECT_EQ(BPoint(252.5f, 243), drop.dropPoint);
	EXPECT_EQ(BPoint(52.5f, 43), drop.where);
	EXPECT_EQ(BPoint(2, 3), drop.dropOffset);
	EXPECT_EQ(session, drop.dragSession);
	EXPECT_GE(drop.dataFD, 0);
	EXPECT_EQ(0, desktop.Router().DragSessionID());

	// The pointer is free again: moves carry no session.
	sink.Clear();
	Mouse(INPUT_MOUSE_MOVED, 60, 60, 0);
	for (const WindowEvent& event : sink.events)
		EXPECT_EQ(0, event.dragSession);
}

// A client may ask only after its press ended (a quick flick, a busy
// client): the message is dropped at once where the buttons went up, unless
// another press came since or the backend took the buttons away.
TEST_F(DragFixture, ADragAskedForAfterTheReleaseDropsWhereTheButtonsWentUp)
{
	int32 left = Open(kLeft, kRed, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 1);
	int32 right = Open(kRight, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 0, DS_TITLED_WINDOW_LOOK, 2);
	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 1);
	Mouse(INPUT_MOUSE_UP, 250, 100, 0);
	Mouse(INPUT_MOUSE_MOVED, 270, 120, 0);
	sink.Clear();
	ASSERT_EQ(B_OK, StartDrag(1, left));
	ASSERT_EQ(1u, sink.events.size());
	const WindowEvent& drop = sink.events[0];
	EXPECT_EQ((uint32)DS_MESSAGE_DROPPED, drop.what);
	EXPECT_EQ(right, drop.window);
	EXPECT_EQ(BPoint(250, 100), drop.dropPoint);
	EXPECT_EQ(BPoint(50, 50), drop.where);
	EXPECT_GE(drop.dataFD, 0);
	EXPECT_EQ(0, desktop.Router().DragSessionID());
	EXPECT_EQ(RGB(kGreen), ScreenPixel(248, 97)) << "no image is left behind";
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "that release made one drop only";

	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	Mouse(INPUT_MOUSE_UP, 60, 60, 0);
	Click(260, 100);
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "another press came since";

	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	InputEvent lost;
	lost.type = INPUT_RELEASE_ALL;
	desktop.HandleInput(lost);
	EXPECT_EQ(B_NOT_ALLOWED, StartDrag(1, left)) << "the buttons were taken, not let go";
}

TEST_F(DragFixture, ADropWhereNoContentLiesIsDiscarded)
{
	int32 left = Open(kLeft, kRed);
	const BPoint kNowhere[] = {
		BPoint(180, 200),  // the desktop, no window
		BPoint(60, 40),  // the window's own tab
	};
	for (BPoint where : kNowhere) {
		Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
		ASSERT_EQ(B_OK, StartDrag(1, left));
		sink.Clear();
		Mouse(INPUT_MOUSE_MOVED, where.x, where.y, 1);
		Mouse(INPUT_MOUSE_UP, where.x, where.y, 0);
		EXPECT_TRUE(sink.Of(DS_MESSAGE_DROPPED).empty()) << where.x << "," << where.y;
		ASSERT_EQ(1u, sink.Of(B_MOUSE_UP).size());
		EXPECT_EQ(left, sink.Of(B_MOUSE_UP)[0].window);
		EXPECT_EQ(0, desktop.Router().DragSessionID());
	}
}

// The message is the server's: it can still be dropped after its window
// closed and on another workspace. Losing the pointer drops nothing.
TEST_F(DragFixture, ADragOutlivesItsWindowAndAWorkspaceSwitch)
{
	int32 left = Open(kLeft, kRed);
	int32 elsewhere = Open(kRight, kGreen, DS_NORMAL_WINDOW_FEEL, 0, 1u << 1);
	Mouse(INPUT_MOUSE_DOWN, 60, 60, 1);
	ASSERT_EQ(B_OK, StartDrag(1, left));
	sink.Clear();
	ASSERT_EQ(B_OK, desktop.ActivateWorkspace(1, 3000000));
	ASSERT_EQ(1u, sink.Of(B_MOUSE_UP).size()) << "the source's press ends with its workspace";
	ASSERT_EQ(B_OK, desktop.DeleteWindow(1, left));
	Mouse(INPUT_MOUSE_MOVED, 250, 100, 1);
	sink.Clear();
	Mouse(INPUT_MOUSE_UP, 250, 100, 0);
	ASSERT_EQ(1u, sink.events.size());
	EXPECT_EQ((uint32)DS_MESSAGE_DROPPED, sink.events[0].what);
	EXPECT_EQ(elsewhere, sink.events[0].window);

	int32 source = Open(IntRect{50, 160, 150, 200}, kRed, DS_NORMAL_WINDOW_FEEL, 0, 1u << 1);
	Mouse(INPUT_MOUSE_DOWN, 60, 170, 1);
	ASSERT_EQ(B_OK, StartDrag(1, source));
	sink.Clear();
	InputEvent lost;
	lost.type = INPUT_RELEASE_ALL;
	desktop.HandleInput(lost);
	EXPECT_TRUE(sink.Of(DS_MESSAGE_DROPPED).empty());
	EXPECT_EQ(1u, sink.Of(B_MOUSE_UP).size());
	EXPECT_EQ(0, desktop.Router().DragSessionID());
}

// The image lies with the pointer at its offset, over every window, and
// leaves no trace where it was. It is the pointer's: a capture shows it only
// when asked for the pointer, and the screen keeps it after a capture.
TEST_F(DragFixture, TheImageFollowsThePointerOverEverythingButIsNotCaptured)
{
	int32 left = Open(kLeft, kRed);
	Open(kRight, kGreen);
	Mouse(INPUT_MOUSE_DOWN, 100, 100, 1);
	ASSERT_EQ(B_OK, StartDrag(1, left));
	const uint32 kBlue = 0x0000ff;
	EXPECT_EQ(kBlue, ScreenPixel(98, 97)) << "the image's left-top: the pointer - (2, 3)";
	EXPECT_EQ(kBlue, ScreenPixel(107, 102));
	EXPECT_EQ(RGB(kRed), ScreenPixel(108, 102));
	EXPECT_EQ(RGB(kRed), ScreenPixel(97, 97));

	Mouse(INPUT_MOUSE_MOVED, 250, 100, 1);
	EXPECT_EQ(RGB(kRed), ScreenPixel(98, 97)) << "nothing left where it was";
	EXPECT_EQ(kBlue, ScreenPixel(248, 97)) << "over another window";

	EXPECT_EQ(RGB(kGreen), CapturedPixel(250, 100, false));
	EXPECT_EQ(kBlue, CapturedPixel(250, 100, true));
	EXPECT_EQ(kBlue, ScreenPixel(250, 100)) << "the screen shows it again after a capture";

	Mouse(INPUT_MOUSE_UP, 250, 100, 0);
	EXPECT_EQ(RGB(kGreen), ScreenPixel(250, 100));
}

TEST_F(DragFixture, TranslucentImagesAndOutlinesShowWhatIsUnder)
{
	int32 left = Open(kLeft, kRed);
	Mouse(INPUT_MOUSE_DOWN, 100, 100, 1);
	ASSERT_EQ(B_OK, StartDrag(1, left, SolidImage(4, 4, 0, 0, 255, 128, BPoint(0, 0))));
	uint32 blended = ScreenPixel(100, 100);
	EXPECT_NEAR(100, (int)(blended >> 16 & 0xff), 2);
	EXPECT_NEAR(0, (int)(blended >> 8 & 0xff), 1);
	EXPECT_NEAR(128, (int)(blended & 0xff), 2);
	Mouse(INPUT_MOUSE_UP, 100, 100, 0);

	DragImage* outline = NULL;
	ASSERT_EQ(B_OK, DragImage::Outline(20, 10, BPoint(5, 5), &outline));
	Mouse(INPUT_MOUSE_DOWN, 100, 100, 1);
	ASSERT_EQ(B_OK, StartDrag(1, left, outline));
	EXPECT_EQ(RGB(DragImage::kOutlineDark), ScreenPixel(95, 95));
	EXPECT_EQ(RGB(DragImage::kOutlineDark), ScreenPixel(114, 104));
	EXPECT_EQ(RGB(DragImage::kOutlineLight), ScreenPixel(96, 96));
	EXPECT_EQ(RGB(kRed), ScreenPixel(100, 100)) << "the inside shows the window";
	EXPECT_EQ(RGB(kRed), ScreenPixel(115, 100));
	Mouse(INPUT_MOUSE_UP, 100, 100, 0);
	EXPECT_EQ(RGB(kRed), ScreenPixel(95, 95));
}

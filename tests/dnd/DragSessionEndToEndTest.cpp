// End to end: drags between dnd_test_app processes on a headless server,
// driven through the control library: a dragger's replicant dropped on a
// view of another team, on a desktop window, nowhere, on a view that knows
// nothing of drops, and the image that goes with the pointer.
#include "DndSession.h"

#include <Bitmap.h>
#include <Screen.h>

#include <memory>

namespace {

const char* kSourceFrame = "20,40,259,239";
const char* kReceiverFrame = "300,40,539,239";

// The screen's pixel as 0xRRGGBB, with or without what the server draws of
// the pointer; 0xdeadbeef when it cannot be read.
uint32 ScreenPixel(BPoint where, bool withPointer)
{
	BBitmap* bitmap = NULL;
	BRect rect(where.x, where.y, where.x, where.y);
	if (BScreen().GetBitmap(&bitmap, withPointer, &rect) != B_OK)
		return 0xdeadbeef;
	uint32 pixel = *(const uint32*)bitmap->Bits() & 0x00ffffff;
	delete bitmap;
	return pixel;
}

}  // namespace

// The dragger's press moves 6 pixels: its target's archive goes with the
// pointer to another team's view, which gets it as a drop with the release
// point, the press's offset in the target, and the dragger as the return
// address, and heard the drag pass over it first.
TEST_F(DndSessionTest, ADraggerDropsItsReplicantOnAnotherTeamsView)
{
	DndApp& source = Start({"source", "--frame", kSourceFrame});
	DndApp& receiver = Start({"receiver", "--frame", kReceiverFrame});
	BRect dragger = source.View("_dragger_");
	BRect target = source.View("target");
	BRect sink = receiver.View("sink");
	ASSERT_TRUE(dragger.IsValid() && sink.IsValid()) << source.Output() << receiver.Output();

	BPoint press = Center(dragger);
	BPoint release(sink.left + 40, sink.top + 30);
	ASSERT_TRUE(DragAndDrop(press, release));
	ASSERT_TRUE(receiver.WaitFor("drop ")) << receiver.Output();
	char expected[256];
	snprintf(expected, sizeof(expected),
		"sink what=ARCV point=%g,%g offset=%g,%g buttons=1 dropped=1 class=BView actions=DDRM "
		"reply=%d",
		release.x, release.y, press.x - target.left, press.y - target.top, (int)source.Team());
	EXPECT_EQ(expected, receiver.Line("drop ")) << receiver.Output();
	EXPECT_TRUE(sink.Contains(release));
	EXPECT_TRUE(receiver.Printed("dragover sink transit=0 what=ARCV")) << receiver.Output();
	EXPECT_FALSE(WindowShown("Shelf", source.Team())) << "a drag opens no menu";

	// The trash answers B_TRASH_TARGET to the return address: a dragger in
	// its original application says it cannot delete its replicant there.
	BRect trash = receiver.View("trash");
	ASSERT_TRUE(DragAndDrop(press, Center(trash)));
	ASSERT_TRUE(receiver.WaitFor("drop trash what=ARCV")) << receiver.Output();
	EXPECT_TRUE(WaitUntil([&] { return WindowShown("Warning", source.Team()); }))
		<< source.Output();

	EXPECT_EQ(0, Quit(receiver)) << receiver.Output();
}

TEST_F(DndSessionTest, AnImageDroppedOnTheDesktopWindowReachesItsView)
{
	DndApp& desktop = Start({"receiver", "--desktop"});
	DndApp& source = Start({"source", "--frame", "300,200,539,399"});
	BRect sink = desktop.View("sink");
	BRect imager = source.View("imager");
	ASSERT_TRUE(sink.IsValid() && imager.IsValid()) << desktop.Output() << source.Output();

	BPoint release = Center(sink);
	ASSERT_TRUE(DragAndDrop(Center(imager), release));
	EXPECT_TRUE(source.Printed("drag imager No error")) << source.Output();
	ASSERT_TRUE(desktop.WaitFor("drop ")) << desktop.Output();
	char expected[256];
	snprintf(expected, sizeof(expected),
		"sink what=IMGE point=%g,%g offset=5,4 buttons=1 dropped=1 class=- actions=- reply=%d",
		release.x, release.y, (int)source.Team());
	EXPECT_EQ(expected, desktop.Line("drop "));
}

// Dropped where no window is, or on a view that cannot use it, a message
// goes without harm: both teams go on, and the next drag works.
TEST_F(DndSessionTest, DropsNowhereOrOnAViewThatCannotUseThemAreHarmless)
{
	DndApp& source = Start({"source", "--frame", kSourceFrame});
	DndApp& receiver = Start({"receiver", "--frame", kReceiverFrame});
	BRect dragger = source.View("_dragger_");
	BRect plain = receiver.View("plain");
	ASSERT_TRUE(dragger.IsValid() && plain.IsValid()) << source.Output() << receiver.Output();

	ASSERT_TRUE(DragAndDrop(Center(dragger), BPoint(600, 400)));
	ASSERT_TRUE(DragAndDrop(Center(source.View("outliner")), BPoint(620, 300)));
	ASSERT_TRUE(DragAndDrop(Center(dragger), Center(plain)));
	ASSERT_TRUE(DragAndDrop(Center(source.View("imager")), Center(plain)));
	EXPECT_TRUE(source.Printed("drag outliner No error")) << source.Output();
	EXPECT_FALSE(receiver.Printed("drop ")) << receiver.Output();

	ASSERT_TRUE(DragAndDrop(Center(dragger), Center(receiver.View("sink"))));
	EXPECT_TRUE(receiver.WaitFor("drop sink what=ARCV")) << receiver.Output();
	EXPECT_TRUE(source.process->Running());
	EXPECT_EQ(0, Quit(receiver)) << receiver.Output();
	EXPECT_EQ(0, Quit(source)) << source.Output();
}

// What the server draws of the pointer during a drag, the image, follows it
// over the windows: a capture that asks for the pointer shows it, one
// without the pointer (the replicant's own) shows what lies under it.
TEST_F(DndSessionTest, TheImageFollowsThePointerAndOnlyCapturesWithThePointerShowIt)
{
	DndApp& source = Start({"source", "--frame", kSourceFrame});
	DndApp& receiver = Start({"receiver", "--frame", kReceiverFrame});
	BRect imager = source.View("imager");
	BRect sink = receiver.View("sink");
	ASSERT_TRUE(imager.IsValid() && sink.IsValid());
	const uint32 kBlue = 0x0000ff;
	const uint32 kWhite = 0xffffff;

	ASSERT_EQ(B_OK, control.PressButtons(Center(imager), B_PRIMARY_MOUSE_BUTTON));
	ASSERT_TRUE(source.WaitFor("drag imager")) << source.Output();
	ASSERT_EQ("imager No error", source.Line("drag "));
	BPoint first(sink.left + 20, sink.top + 20);
	ASSERT_EQ(B_OK, control.MovePointer(first));
	ASSERT_EQ(B_OK, control.Sync());
	// The image is 20 x 12 with the pointer at (5, 4).
	EXPECT_EQ(kBlue, ScreenPixel(first - BPoint(5, 4), true));
	EXPECT_EQ(kBlue, ScreenPixel(first + BPoint(14, 7), true));
	EXPECT_EQ(kWhite, ScreenPixel(first + BPoint(15, 7), true));
	EXPECT_EQ(kWhite, ScreenPixel(first, false));

	BPoint second = first + BPoint(40, 50);
	ASSERT_EQ(B_OK, control.MovePointer(second));
	ASSERT_EQ(B_OK, control.Sync());
	EXPECT_EQ(kWhite, ScreenPixel(first, true)) << "it left its old place";
	EXPECT_EQ(kBlue, ScreenPixel(second, true));
	ASSERT_EQ(B_OK, control.ReleaseButtons(second, B_PRIMARY_MOUSE_BUTTON));
	ASSERT_TRUE(receiver.WaitFor("drop sink what=IMGE")) << receiver.Output();
	EXPECT_EQ(kWhite, ScreenPixel(second, true));

	// An outline lies as the rectangle did under the pointer: pressed 10
	// pixels into the outliner, its 30 x 20 corner follows.
	BRect outliner = source.View("outliner");
	ASSERT_EQ(B_OK,
		control.PressButtons(outliner.LeftTop() + BPoint(10, 10), B_PRIMARY_MOUSE_BUTTON));
	ASSERT_TRUE(source.WaitFor("drag outliner")) << source.Output();
	ASSERT_EQ(B_OK, control.MovePointer(second));
	ASSERT_EQ(B_OK, control.Sync());
	EXPECT_EQ(0x303030u, ScreenPixel(second - BPoint(10, 10), true));
	EXPECT_EQ(0x303030u, ScreenPixel(second + BPoint(19, 9), true));
	EXPECT_EQ(kWhite, ScreenPixel(second, true)) << "an outline is empty inside";
	EXPECT_EQ(kWhite, ScreenPixel(second - BPoint(10, 10), false));
	ASSERT_EQ(B_OK, control.ReleaseButtons(second, B_PRIMARY_MOUSE_BUTTON));
	EXPECT_TRUE(receiver.WaitFor("drop sink what=OUTL")) << receiver.Output();
}

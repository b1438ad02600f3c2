// Several notes on the real Desktop, as a user handles them: a replicant of
// another kind with a dragger beside it, a note removed from its dragger's
// menu, notes dragged again when partly off the screen, and the About alert
// left open while the Desktop goes on working.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e_test;
using testing_support::CreateNoteOnShelf;

namespace {

const bigtime_t kTimeout = 5000000;

class ShelfNotesTest : public DesktopSessionTest {
protected:
	void PlaceNote(const char* text, BPoint where, int32 expectedID)
	{
		int32 id = 0;
		ASSERT_EQ(CreateNoteOnShelf(Shelf(), text, where, kTimeout, &id), B_OK)
			<< ReadFile(Path("host.err"));
		ASSERT_EQ(id, expectedID);
	}

	rgb_color Desktop(int32 workspace = 0)
	{
		rgb_color color = {};
		EXPECT_EQ(fControl.DesktopColor(workspace, &color), B_OK);
		return color;
	}

	// Where the top-left corner of a note's border lies within a pixel of
	// near; (-1000, -1000) when it is not there.
	BPoint NoteCornerNear(BPoint near, rgb_color desktop)
	{
		for (int32 dy = -1; dy <= 1; dy++) {
			for (int32 dx = -1; dx <= 1; dx++) {
				int32 x = (int32)near.x + dx, y = (int32)near.y + dy;
				if (NoteCornerAt(x, y, desktop))
					return BPoint(x, y);
			}
		}
		return BPoint(-1000, -1000);
	}
};

}  // namespace

// A plain view whose dragger is its sibling (the archive's "__widget"), then
// two notes: every command reaches the note that holds the ID, and the
// sibling dragger's menu removes its own view.
TEST_F(ShelfNotesTest, ASiblingDraggerLeavesEveryNoteItsOwnID)
{
	BMessage archive = testing_support::ViewWithSiblingDragger(BRect(0, 0, 59, 19), "plain");
	BMessage create(B_CREATE_PROPERTY);
	create.AddSpecifier("Replicant");
	create.AddMessage("data", &archive);
	create.AddPoint("location", BPoint(500, 500));
	BMessage reply;
	ASSERT_EQ(Shelf().SendMessage(&create, &reply, kTimeout, kTimeout), B_OK);
	ASSERT_EQ(reply.FindInt32("error"), B_OK) << ReadFile(Path("host.err"));
	ASSERT_EQ(reply.FindInt32("id"), 1);

	PlaceNote("first", BPoint(300, 200), 2);
	PlaceNote("second", BPoint(300, 260), 3);

	EXPECT_EQ(Client({"--list"}),
		"2: first\n3: second\nThere are 2 desknote replicants out of 3 replicants.\n");
	EXPECT_EQ(Client({"--text", "3", "changed"}), "");
	EXPECT_EQ(Client({"--text", "2", "also changed"}), "");
	EXPECT_EQ(Client({"--list"}),
		"2: also changed\n3: changed\nThere are 2 desknote replicants out of 3 replicants.\n");

	// The sibling dragger sits at the plain view's bottom-right corner and
	// stands for that view.
	ChooseFromDraggerMenu(BPoint(555, 515), false);
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "2: also changed\n3: changed\n"
			   "There are 2 desknote replicants out of 2 replicants.\n";
	})) << Client({"--list"});

	// Kept so across a restart of the host.
	fHost.Signal(SIGTERM);
	ASSERT_NE(fHost.Wait(), -1);
	StartHost();
	EXPECT_EQ(Client({"--list"}),
		"2: also changed\n3: changed\nThere are 2 desknote replicants out of 2 replicants.\n");
}

// Two notes fresh from the creator; the first is removed before either has
// been asked anything. The second, now first on the shelf, answers to its ID.
TEST_F(ShelfNotesTest, ANoteThatMovedUpBeforeLearningItsIDAnswersToIt)
{
	PlaceNote("first", BPoint(300, 200), 1);
	PlaceNote("second", BPoint(300, 260), 2);

	ChooseFromDraggerMenu(DraggerOf("first", BPoint(300, 200)), false);
	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "2: second\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << Client({"--list"});
	EXPECT_NE(ReadFile(Path("host.out")).find("I am 2\n"), std::string::npos);

	EXPECT_EQ(Client({"--text", "2", "changed"}), "");
	EXPECT_EQ(Client({"--list"}),
		"2: changed\nThere are 1 desknote replicants out of 1 replicants.\n");
}

// A note partly off the left or the top edge, dragged by its dragger, moves
// by the pointer's movement: its corner lands where the movement takes it.
TEST_F(ShelfNotesTest, ANotePartlyOffTheScreenMovesByThePointersMovement)
{
	struct Case {
		BPoint leftTop;
		BPoint movement;
	} cases[] = {
		{BPoint(-30, 200), BPoint(100, 50)},  // off the left edge
		{BPoint(300, -8), BPoint(40, 60)},  // off the top edge
		{BPoint(-25, -6), BPoint(300, 250)},  // off both
		{BPoint(500, 300), BPoint(-60, 40)},  // wholly on the screen
	};
	const char* text = "near the edge";
	rgb_color desktop = Desktop();
	int32 id = 1;
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.leftTop.x << ", " << test.leftTop.y);
		PlaceNote(text, test.leftTop, id);
		BPoint grab = DraggerOf(text, test.leftTop);
		ASSERT_EQ(fControl.Drag(grab, grab + test.movement, 12), B_OK);
		BPoint expected = test.leftTop + test.movement;
		EXPECT_TRUE(WaitUntil([&] { return NoteCornerNear(expected, desktop) == expected; }))
			<< NoteCornerNear(expected, desktop).x << ", "
			<< NoteCornerNear(expected, desktop).y;

		// And once more from there, now wholly on the screen.
		grab = DraggerOf(text, expected);
		ASSERT_EQ(fControl.Drag(grab, grab + BPoint(20, 20), 12), B_OK);
		expected += BPoint(20, 20);
		EXPECT_TRUE(WaitUntil([&] { return NoteCornerNear(expected, desktop) == expected; }));

		BMessage remove(B_DELETE_PROPERTY);
		remove.AddSpecifier("Replicant", (int32)0);
		BMessage reply;
		ASSERT_EQ(Shelf().SendMessage(&remove, &reply, kTimeout, kTimeout), B_OK);
		id++;
	}
}

// While a note's About alert is open, the Desktop goes on: the client lists
// and changes notes, another note redraws, and a workspace switch repaints.
TEST_F(ShelfNotesTest, TheDesktopKeepsWorkingWhileAnAboutAlertIsOpen)
{
	// Away from the middle of the screen, where the alert opens.
	PlaceNote("one", BPoint(40, 400), 1);
	PlaceNote("two", BPoint(40, 460), 2);
	ChooseFromDraggerMenu(DraggerOf("one", BPoint(40, 400)), true);
	// The alert is titled like the creator's window.
	ASSERT_TRUE(WaitUntil([&] { return CountWindows("desknote") == 2; }));

	EXPECT_EQ(Client({"--list"}),
		"1: one\n2: two\nThere are 2 desknote replicants out of 2 replicants.\n");
	EXPECT_EQ(Client({"--text", "2", "two, and longer"}), "");
	rgb_color desktop = Desktop();
	int32 right = 40 + (int32)NoteSize("two, and longer").x;
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt(right, 465), Blend(Blend(desktop.red, 255, 100), 0, 200),
			Blend(Blend(desktop.green, 255, 100), 0, 200),
			Blend(Blend(desktop.blue, 255, 100), 0, 200), 3);
	})) << std::hex
		<< PixelAt(right, 465);

	ASSERT_EQ(fControl.SetDesktopColor(1, make_color(200, 40, 40), false), B_OK);
	ASSERT_EQ(fControl.ActivateWorkspace(1), B_OK);
	EXPECT_TRUE(WaitUntil([&] {
		return PixelNear(PixelAt(42, 462), Blend(200, 255, 100), Blend(40, 255, 100),
			Blend(40, 255, 100), 3);
	})) << std::hex
		<< PixelAt(42, 462);
	ASSERT_EQ(fControl.ActivateWorkspace(0), B_OK);

	// The alert still closes with its button.
	ASSERT_EQ(CountWindows("desknote"), 2);
	ASSERT_EQ(fControl.PressKey("Enter"), B_OK);
	EXPECT_TRUE(WaitUntil([&] { return CountWindows("desknote") == 1; }));
}

// The view tree, its hooks, geometry and conversions, resizing modes and
// Hide/Show, on windows that are never shown (no thread, no server).

#include "WindowTestSupport.h"

#include <Looper.h>

#include <string>
#include <vector>

namespace {

// A separate suite name for the same fixture. The tests call the views directly from their own
// thread; those with a window take its lock right after making it and keep it until Quit().
typedef NoServerTest ViewTreeTest;

// Lists the names in ChildAt() order, so one comparison checks both which children there are and
// their order.
std::vector<std::string> Names(BView* parent)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < parent->CountChildren(); i++)
		names.push_back(parent->ChildAt(i)->Name());
	return names;
}

}  // namespace

TEST_F(ViewTreeTest, ChildrenSiblingsAndFindView)
{
	// The parent is on the stack and deletes the children it still has when it goes. Whatever is
	// outside the tree by then has to be deleted by hand, as b and loose are below.
	BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	BView* a = new BView(BRect(0, 0, 9, 9), "a", B_FOLLOW_NONE, 0);
	BView* c = new BView(BRect(0, 0, 9, 9), "c", B_FOLLOW_NONE, 0);
	BView* b = new BView(BRect(0, 0, 9, 9), "b", B_FOLLOW_NONE, 0);
	BView* deep = new BView(BRect(0, 0, 1, 1), "deep", B_FOLLOW_NONE, 0);
	parent.AddChild(a);
	parent.AddChild(c);
	// The second argument is the sibling to insert before, which puts b between a and c though it
	// was added last.
	parent.AddChild(b, c);
	c->AddChild(deep);

	EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names(&parent));
	EXPECT_EQ(3, parent.CountChildren());
	EXPECT_EQ(NULL, parent.ChildAt(3));
	EXPECT_EQ(NULL, parent.ChildAt(-1));
	EXPECT_EQ(b, a->NextSibling());
	EXPECT_EQ(a, b->PreviousSibling());
	EXPECT_EQ(NULL, c->NextSibling());
	EXPECT_EQ(&parent, b->Parent());
	EXPECT_EQ(deep, parent.FindView("deep"));
	// The search covers the views below the one asked, not that view itself.
	EXPECT_EQ(NULL, parent.FindView("parent"));
	EXPECT_EQ(NULL, parent.FindView(NULL));

	// Refused: a view that has a parent already, a before that is not a
	// child, an ancestor; none of them changes the tree.
	BView other(BRect(0, 0, 9, 9), "other", B_FOLLOW_NONE, 0);
	other.AddChild(a);
	BView* loose = new BView(BRect(0, 0, 9, 9), "loose", B_FOLLOW_NONE, 0);
	parent.AddChild(loose, deep);
	// deep is a child of c, so taking c as its child would close the tree into a loop.
	deep->AddChild(c);
	EXPECT_EQ(0, other.CountChildren());
	EXPECT_EQ(NULL, loose->Parent());
	EXPECT_EQ(c, deep->Parent());

	// RemoveChild() answers for direct children: b belongs to parent, so other refuses it and b
	// stays where it is.
	EXPECT_FALSE(other.RemoveChild(b));
	EXPECT_TRUE(parent.RemoveChild(b));
	EXPECT_EQ(NULL, b->Parent());
	// Taking b out of the middle has to join its neighbours in both directions.
	EXPECT_EQ(c, a->NextSibling());
	EXPECT_EQ(a, c->PreviousSibling());
	delete b;
	delete loose;
}

TEST_F(ViewTreeTest, HooksInThePlatformOrderWithTreeAndLooper)
{
	TestWindow* window = new TestWindow(BRect(10, 10, 209, 109));
	ASSERT_TRUE(window->Lock());
	std::vector<std::string> log;
	LoggingView* a = new LoggingView(BRect(0, 0, 50, 50), "a", &log);
	LoggingView* b = new LoggingView(BRect(0, 0, 20, 20), "b", &log);
	LoggingView* c = new LoggingView(BRect(0, 0, 5, 5), "c", &log);
	LoggingView* d = new LoggingView(BRect(30, 0, 40, 10), "d", &log);
	a->AddChild(b);
	b->AddChild(c);
	a->AddChild(d);
	// Joining views to each other calls no hooks; those wait until the whole tree gets a window.
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(NULL, a->Window());

	window->AddChild(a);
	// Attached runs from parents down (a, b, c, d), so a view can count on its parent being
	// attached. AllAttached runs from the leaves up (c, b, d, a), so it comes to a view once
	// everything below it is done.
	EXPECT_EQ((std::vector<std::string>{"a:attached", "b:attached", "c:attached", "d:attached",
				  "c:allAttached", "b:allAttached", "d:allAttached", "a:allAttached"}),
		log);
	EXPECT_EQ(window, c->Window());
	EXPECT_EQ(window, c->Looper());
	EXPECT_EQ(a, window->ChildAt(0));
	EXPECT_EQ(1, window->CountChildren());
	// The parent of a window's direct child is a view too, one that the window's own child list
	// leaves out.
	EXPECT_EQ(window, a->Parent()->Looper());
	EXPECT_EQ(c, window->FindView("c"));

	log.clear();
	EXPECT_TRUE(window->RemoveChild(a));
	EXPECT_EQ((std::vector<std::string>{"a:detached", "b:detached", "c:detached", "d:detached",
				  "c:allDetached", "b:allDetached", "d:allDetached", "a:allDetached"}),
		log);
	EXPECT_EQ(NULL, c->Window());
	EXPECT_EQ(NULL, c->Looper());
	EXPECT_EQ(0, window->CountChildren());
	// A removed view belongs to the caller again; deleting a takes b, c and d with it.
	delete a;

	// Views still in the window go with it, told as they leave.
	log.clear();
	window->AddChild(new LoggingView(BRect(0, 0, 5, 5), "e", &log));
	// Clears the attach entries, so that what follows comes from Quit() alone.
	log.clear();
	window->Quit();
	EXPECT_EQ((std::vector<std::string>{"e:detached", "e:allDetached"}), log);
}

TEST_F(ViewTreeTest, ChildrenFollowTheirResizingModes)
{
	struct Case {
		uint32 mode;
		BRect expected;
	};
	// The parent grows by 40 x 20; the child starts at (10, 10, 29, 29).
	const Case kCases[] = {
		{B_FOLLOW_NONE, BRect(10, 10, 29, 29)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 29)},
		{B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(50, 10, 69, 29)},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(10, 10, 69, 29)},
		{B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(30, 10, 49, 29)},
		{B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(10, 30, 29, 49)},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 29, 49)},
		{B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(10, 20, 29, 39)},
		{B_FOLLOW_ALL_SIDES, BRect(10, 10, 69, 49)},
		{B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(50, 30, 69, 49)},
	};
	// Checked when compiling: a change to these constants stops the build before any case runs.
	static_assert((B_FOLLOW_LEFT | B_FOLLOW_TOP) == 0x1212, "the platform's value");

	// One parent serves all the cases, so each round has to leave it at its first size and without
	// children.
	BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_NONE, 0);
	for (const Case& test : kCases) {
		BView* child = new BView(BRect(10, 10, 29, 29), "child", test.mode, 0);
		// The grandchild is 15 pixels smaller than its parent each way and follows all sides. For
		// B_FOLLOW_ALL_SIDES the child's width goes from 19 to 59 and its height from 19 to 39, so
		// the grandchild ends at (0, 0, 44, 24).
		BView* grandchild = new BView(BRect(0, 0, 4, 4), "grandchild", B_FOLLOW_ALL_SIDES, 0);
		child->AddChild(grandchild);
		parent.AddChild(child);
		parent.ResizeBy(40, 20);
		EXPECT_EQ(test.expected, child->Frame()) << "mode 0x" << std::hex << test.mode;
		// The grandchild follows its own parent's change of size.
		EXPECT_EQ(BRect(0, 0, 4 + test.expected.Width() - 19, 4 + test.expected.Height() - 19),
			grandchild->Frame())
			<< std::hex << test.mode;
		// Shrinking must undo the growth exactly. 40 and 20 are even, so the centred modes move by
		// whole pixels, 20 and 10, both ways.
		parent.ResizeBy(-40, -20);
		EXPECT_EQ(BRect(10, 10, 29, 29), child->Frame()) << std::hex << test.mode;
		// A child left behind would be resized again with the next case.
		parent.RemoveChild(child);
		delete child;
	}
}

TEST_F(ViewTreeTest, GeometryKeepsLeftTopAndReportsFrameEvents)
{
	TestWindow* window = new TestWindow(BRect(100, 50, 299, 149));
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(100, 50, 299, 149), window->Frame());
	EXPECT_EQ(BRect(0, 0, 199, 99), window->Bounds());

	std::vector<std::string> log;
	LoggingView* told = new LoggingView(BRect(10, 10, 59, 39), "told", &log,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_FRAME_EVENTS);
	LoggingView* silent = new LoggingView(BRect(0, 0, 9, 9), "silent", &log, B_FOLLOW_ALL_SIDES,
		0);
	LoggingView* follower = new LoggingView(BRect(0, 0, 9, 9), "follower", &log,
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_FRAME_EVENTS);
	window->AddChild(told);
	window->AddChild(silent);
	window->AddChild(follower);
	log.clear();

	// ResizeTo() takes width and height as distances between edges: from left 10, a width of 80
	// puts the right edge at 90.
	told->ResizeTo(80, 20);
	EXPECT_EQ(BRect(10, 10, 90, 30), told->Frame());
	EXPECT_EQ(BRect(0, 0, 80, 20), told->Bounds());
	told->MoveTo(BPoint(20, 5));
	told->MoveBy(1, 2);
	// The view is at (21, 7) already after MoveBy(1, 2), so this move changes nothing and reports
	// nothing.
	told->MoveTo(21, 7);
	// Without B_FRAME_EVENTS the move happens but is not logged.
	silent->MoveBy(3, 3);
	EXPECT_EQ(
		(std::vector<std::string>{"told:resized 80x20", "told:moved 20,5", "told:moved 21,7"}),
		log);

	// The window keeps its left-top; the top view and its children follow.
	log.clear();
	window->ResizeTo(299, 149);
	EXPECT_EQ(BRect(100, 50, 399, 199), window->Frame());
	EXPECT_EQ(BRect(0, 0, 299, 149), window->Bounds());
	// The window grew by 100 x 50. silent was at (3, 3, 12, 12) and stretches to (112, 62);
	// follower keeps its size and moves by (100, 50); told holds to left and top, so it stays and
	// logs nothing.
	EXPECT_EQ(BRect(3, 3, 112, 62), silent->Frame());
	EXPECT_EQ(BRect(100, 50, 109, 59), follower->Frame());
	EXPECT_EQ((std::vector<std::string>{"follower:moved 100,50"}), log);

	window->MoveTo(5, 6);
	EXPECT_EQ(BRect(5, 6, 304, 155), window->Frame());
	window->Quit();
}

TEST_F(ViewTreeTest, ConversionsThroughParentsScrollingAndWindow)
{
	TestWindow* window = new TestWindow(BRect(100, 50, 299, 249));
	ASSERT_TRUE(window->Lock());
	BView* outer = new BView(BRect(10, 20, 109, 119), "outer", B_FOLLOW_NONE, 0);
	BView* inner = new BView(BRect(5, 5, 44, 44), "inner", B_FOLLOW_NONE, 0);
	outer->AddChild(inner);
	window->AddChild(outer);
	// Scrolling changes the bounds and not the frame: the view's point (2, 3) now shows at its
	// left-top corner.
	outer->ScrollTo(2, 3);
	EXPECT_EQ(BRect(2, 3, 101, 102), outer->Bounds());

	// The parent's coordinates are reached by adding the frame's left-top (5, 5); the scrolling of
	// outer itself plays no part in this step.
	EXPECT_EQ(BPoint(6, 7), inner->ConvertToParent(BPoint(1, 2)));
	EXPECT_EQ(BPoint(1, 2), inner->ConvertFromParent(BPoint(6, 7)));
	// inner (0, 0) = outer (5, 5) = window (10 + 5 - 2, 20 + 5 - 3) = screen + (100, 50).
	EXPECT_EQ(BPoint(113, 72), inner->ConvertToScreen(BPoint(0, 0)));
	EXPECT_EQ(BPoint(0, 0), inner->ConvertFromScreen(BPoint(113, 72)));
	EXPECT_EQ(BRect(113, 72, 152, 111), inner->ConvertToScreen(inner->Bounds()));
	EXPECT_EQ(inner->Bounds(), inner->ConvertFromScreen(BRect(113, 72, 152, 111)));
	EXPECT_EQ(BRect(5, 5, 44, 44), inner->ConvertToParent(inner->Bounds()));
	EXPECT_EQ(BPoint(110, 70), window->ConvertToScreen(BPoint(10, 20)));
	EXPECT_EQ(BRect(0, 0, 9, 9), window->ConvertFromScreen(BRect(100, 50, 109, 59)));

	// The pointer versions convert in place, so going there and back must give the first value
	// again.
	BPoint point(3, 4);
	inner->ConvertToScreen(&point);
	inner->ConvertFromScreen(&point);
	EXPECT_EQ(BPoint(3, 4), point);
	// The scrolling puts inner's corner at (13, 22) in the window. One column to the left is
	// outer, and x = 200 is just past the window's last column, 199.
	EXPECT_EQ(inner, window->FindView(BPoint(13, 22)));
	EXPECT_EQ(outer, window->FindView(BPoint(12, 22)));
	EXPECT_EQ(NULL, window->FindView(BPoint(200, 0)));
	window->Quit();
}

TEST_F(ViewTreeTest, HideAndShowNest)
{
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 99));
	ASSERT_TRUE(window->Lock());
	BView* parent = new BView(BRect(0, 0, 50, 50), "parent", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(0, 0, 10, 10), "child", B_FOLLOW_NONE, 0);
	parent->AddChild(child);
	window->AddChild(parent);

	// A window is hidden until it is shown; so are its views.
	EXPECT_TRUE(window->IsHidden());
	EXPECT_TRUE(child->IsHidden());
	// Asked relative to its parent, the child ignores what is hidden from the parent upwards.
	EXPECT_FALSE(child->IsHidden(parent));
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	EXPECT_FALSE(child->IsHidden());

	// Hides are counted, so two of them take two Shows before the view is visible again.
	parent->Hide();
	parent->Hide();
	EXPECT_TRUE(parent->IsHidden());
	EXPECT_TRUE(child->IsHidden());
	// Relative to itself, the view counts no hiding by its parents.
	EXPECT_FALSE(child->IsHidden(child));
	EXPECT_EQ(window->ChildAt(0), parent);
	// A hidden view keeps its place in the tree, but a search by point passes over it and all
	// below it.
	EXPECT_NE(child, window->FindView(BPoint(5, 5)));
	parent->Show();
	EXPECT_TRUE(parent->IsHidden());
	parent->Show();
	EXPECT_FALSE(parent->IsHidden());
	EXPECT_EQ(child, window->FindView(BPoint(5, 5)));

	// A Show too many does not bank: one Hide hides again.
	parent->Show();
	parent->Hide();
	EXPECT_TRUE(parent->IsHidden());
	parent->Show();

	// The window counts its Hides in the same way.
	window->Hide();
	window->Hide();
	window->Show();
	EXPECT_TRUE(window->IsHidden());
	window->Show();
	EXPECT_FALSE(window->IsHidden());
	window->Quit();
}

// Hit-testing of the frames the server draws.
#include "Decorator.h"

#include <ServerProtocol.h>

#include <gtest/gtest.h>

// Computes window frame layouts from a look, flags, a content rectangle and a title width, and
// checks which part of the frame a point falls on. Layout produces the rectangles that HitTest and
// FrameShape then work from, so neither a screen nor a server is needed. Right and bottom edges
// are exclusive throughout.
TEST(DecoratorTest, HitTestFindsEachPartOfATitledWindow)
{
	Decorator decorator;
	IntRect content{100, 100, 300, 200};
	DecoratorLayout layout = decorator.Layout(DS_TITLED_WINDOW_LOOK, 0, content, 35);
	EXPECT_EQ((IntRect{95, 95, 305, 205}), layout.outer);
	EXPECT_EQ(95, layout.tab.left);
	// The tab stands on the top edge of the outer rectangle, so it covers y 74 to 94.
	EXPECT_EQ(95, layout.tab.bottom);
	EXPECT_EQ(21, layout.tab.Height());

	// The points sit on both sides of each edge: 299 is the last content column, 304 the last
	// border column and 305 is outside. The resize corner takes precedence over the border: (302,
	// 190) hits it, while (302, 150) further up is plain border.
	struct {
		int32 x, y;
		decorator_hit expected;
	} cases[] = {
		{100, 100, DECORATOR_CONTENT},
		{299, 199, DECORATOR_CONTENT},
		{layout.closeBox.left + 2, layout.closeBox.top + 2, DECORATOR_CLOSE_BOX},
		{layout.tab.right - 2, 85, DECORATOR_TAB},
		{layout.tab.right + 5, 85, DECORATOR_NONE},
		{96, 150, DECORATOR_BORDER},
		{200, 96, DECORATOR_BORDER},
		{304, 204, DECORATOR_RESIZE_CORNER},
		{302, 190, DECORATOR_RESIZE_CORNER},
		{302, 150, DECORATOR_BORDER},
		{305, 150, DECORATOR_NONE},
		{94, 150, DECORATOR_NONE},
	};
	for (const auto& test : cases) {
		EXPECT_EQ(test.expected, Decorator::HitTest(layout, test.x, test.y))
			<< "at " << test.x << "," << test.y;
	}
}

TEST(DecoratorTest, FlagsAndLooksRemoveParts)
{
	Decorator decorator;
	IntRect content{100, 100, 300, 200};

	DecoratorLayout fixed = decorator.Layout(DS_TITLED_WINDOW_LOOK,
		DS_NOT_RESIZABLE | DS_NOT_CLOSABLE, content, 35);
	EXPECT_TRUE(fixed.resize.IsEmpty());
	EXPECT_TRUE(fixed.closeBox.IsEmpty());
	// The same point is the resize corner when the window can be resized; without it the border
	// shows through.
	EXPECT_EQ(DECORATOR_BORDER, Decorator::HitTest(fixed, 304, 204));
	EXPECT_EQ(DECORATOR_TAB, Decorator::HitTest(fixed, 105, 85));

	DecoratorLayout bordered = decorator.Layout(DS_BORDERED_WINDOW_LOOK, 0, content, 7);
	EXPECT_TRUE(bordered.tab.IsEmpty());
	EXPECT_EQ(1, bordered.border);
	EXPECT_EQ(DECORATOR_BORDER, Decorator::HitTest(bordered, 99, 150));
	// Above a one-pixel border with no tab there is nothing to hit.
	EXPECT_EQ(DECORATOR_NONE, Decorator::HitTest(bordered, 150, 90));

	DecoratorLayout bare = decorator.Layout(DS_NO_BORDER_WINDOW_LOOK, 0, content, 7);
	EXPECT_TRUE(bare.outer == content);
	EXPECT_EQ(DECORATOR_NONE, Decorator::HitTest(bare, 99, 150));
	Region shape;
	// With no border and no tab there is no frame area to draw.
	Decorator::FrameShape(bare, &shape);
	EXPECT_TRUE(shape.IsEmpty());

	DecoratorLayout modal = decorator.Layout(DS_MODAL_WINDOW_LOOK, 0, content, 7);
	EXPECT_TRUE(modal.tab.IsEmpty());
	EXPECT_EQ(5, modal.border);
}

TEST(DecoratorTest, TabGrowsWithTheTitleButNotBeyondTheWindow)
{
	Decorator decorator;
	IntRect content{0, 30, 400, 100};
	DecoratorLayout shortTitle = decorator.Layout(DS_TITLED_WINDOW_LOOK, 0, content,
		decorator.TitleWidth("ab"));
	DecoratorLayout longTitle = decorator.Layout(DS_TITLED_WINDOW_LOOK, 0, content,
		decorator.TitleWidth("a rather longer title"));
	EXPECT_LT(shortTitle.tab.Width(), longTitle.tab.Width());
	// The content is 40 wide and the border adds 5 on each side, so the tab stops at 50 however
	// long the title is.
	DecoratorLayout narrow = decorator.Layout(DS_TITLED_WINDOW_LOOK, 0, IntRect{0, 30, 40, 100},
		decorator.TitleWidth("a title wider than the window"));
	EXPECT_EQ(narrow.outer.Width(), narrow.tab.Width());

	// Both directions fixed leave no corner; one of them leaves it.
	EXPECT_TRUE(
		decorator
			.Layout(DS_TITLED_WINDOW_LOOK, DS_NOT_H_RESIZABLE | DS_NOT_V_RESIZABLE, content, 10)
			.resize.IsEmpty());
	// A window that can still change its height keeps the corner.
	EXPECT_FALSE(decorator.Layout(DS_TITLED_WINDOW_LOOK, DS_NOT_H_RESIZABLE, content, 10)
					 .resize.IsEmpty());
}

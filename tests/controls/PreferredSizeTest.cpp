// The controls' sizes with the default font: the text field's one-line
// height, the button's preferred size, and the creator window's rule that
// they leave its layout whole (h + ph <= 55).

#include <Box.h>
#include <Button.h>
#include <Font.h>
#include <TextControl.h>

#include <gtest/gtest.h>

#include <math.h>

namespace {

float PlainLineHeight()
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return ceilf(height.ascent + height.descent);
}

}  // namespace

TEST(PreferredSizeTest, ATextControlTakesOneLineKeepingItsCornerAndWidth)
{
	BTextControl control(BRect(10, 20, 140, 90), "text_view", "", "", NULL);
	ASSERT_GT(PlainLineHeight(), 0) << "no usable font is installed";
	BRect frame = control.Frame();
	EXPECT_EQ(frame.left, 10);
	EXPECT_EQ(frame.top, 20);
	EXPECT_EQ(frame.Width(), 130);
	EXPECT_EQ(frame.Height(), PlainLineHeight() + 5);
	EXPECT_EQ(BTextControl::LineHeightFor(be_plain_font), frame.Height());

	float width, height;
	control.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 130);
	EXPECT_EQ(height, frame.Height());

	// A larger font makes a taller field.
	BFont big(be_plain_font);
	big.SetSize(24);
	EXPECT_GT(BTextControl::LineHeightFor(&big), frame.Height());
}

TEST(PreferredSizeTest, AButtonFitsItsLabelAndTheDefaultOneItsFrame)
{
	BButton button(BRect(20, 80, 120, 100), "create", "Create replicant...", NULL);
	float width, height;
	button.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, ceilf(be_plain_font->StringWidth("Create replicant...")) + 20);
	EXPECT_EQ(height, PlainLineHeight() + 10);

	button.ResizeToPreferred();
	EXPECT_EQ(button.Frame().LeftTop(), BPoint(20, 80));
	EXPECT_EQ(button.Bounds().Width(), width);
	EXPECT_EQ(button.Bounds().Height(), height);

	button.MakeDefault(true);
	float defaultWidth, defaultHeight;
	button.GetPreferredSize(&defaultWidth, &defaultHeight);
	EXPECT_EQ(defaultWidth, width + 6);
	EXPECT_EQ(defaultHeight, height + 6);

	BButton empty(BRect(0, 0, 10, 10), NULL, NULL, NULL);
	empty.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 20);
	EXPECT_EQ(height, PlainLineHeight() + 10);
}

// The creator's window: its button lies inside the window only while the
// field's height h and the button's preferred height ph add up to 55 or
// less.
TEST(PreferredSizeTest, TheCreatorLayoutStaysWhole)
{
	BTextControl field(BRect(10, 20, 140, 90), "text_view", "", "", NULL);
	BButton button(BRect(20, 0, 120, 20), "create", "Create replicant...", NULL);
	float pw, ph;
	button.GetPreferredSize(&pw, &ph);
	float h = field.Bounds().bottom;
	RecordProperty("h", (int)h);
	RecordProperty("ph", (int)ph);
	RecordProperty("pw", (int)pw);
	EXPECT_LE(h + ph, 55) << "h = " << h << ", ph = " << ph;
	// The button also fits the 170-pixel-wide window from x = 20.
	EXPECT_LE(20 + pw, 170) << "pw = " << pw;
}

TEST(PreferredSizeTest, ABoxLabelSetsItsTopBorder)
{
	BBox box(BRect(10, 10, 160, 100), NULL, B_FOLLOW_LEFT | B_FOLLOW_TOP,
		B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER);
	EXPECT_EQ(box.Border(), B_FANCY_BORDER);
	EXPECT_EQ(box.Label(), nullptr);
	EXPECT_EQ(box.TopBorderOffset(), 0);
	EXPECT_EQ(box.InnerFrame(), BRect(2, 2, 148, 88));

	box.SetLabel("Type text here ...");
	EXPECT_STREQ(box.Label(), "Type text here ...");
	EXPECT_EQ(box.TopBorderOffset(), floorf(PlainLineHeight() / 2));
	EXPECT_EQ(box.InnerFrame().top, PlainLineHeight());
	float width, height;
	box.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, ceilf(be_plain_font->StringWidth("Type text here ...")) + 20);

	box.SetBorder(B_PLAIN_BORDER);
	box.SetLabel(NULL);
	EXPECT_EQ(box.InnerFrame(), BRect(1, 1, 149, 89));
}

// Border styles are archived as their numbers.
static_assert(B_PLAIN_BORDER == 0 && B_FANCY_BORDER == 1 && B_NO_BORDER == 2);

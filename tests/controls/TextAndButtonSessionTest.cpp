// End to end: a text control and buttons in a program of their own, driven
// with injected mouse and keys on a headless display server.

#include "ControlsSession.h"

#include <Font.h>
#include <InterfaceDefs.h>

#include <math.h>

namespace {

uint32 RGB(rgb_color color)
{
	return ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
}

// The field's text starts here (screen x): after the label, the divider and
// the field's frame and margin.
float TextLeft(BRect field)
{
	return field.left + ceilf(be_plain_font->StringWidth("Name:")) + 6 + 3;
}

float Width(const char* text)
{
	return be_plain_font->StringWidth(text);
}

}  // namespace

TEST_F(ControlsSessionTest, TypingSelectingAndEnterInATextControl)
{
	ControlsApp& app = Start({"text"});
	BRect field = app.View("field");
	ASSERT_TRUE(field.IsValid()) << app.Output();
	float y = Center(field).y;
	float left = TextLeft(field);

	ASSERT_EQ(B_OK, control.Click(BPoint(field.right - 4, y)));
	ASSERT_EQ(B_OK, control.TypeText("h\xc3\xa9llo w\xc3\xb6rld"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked TXTI field text=h\xc3\xa9llo w\xc3\xb6rld when=1"))
		<< app.Output();

	// Shift+Left five times selects "wörld" (six bytes, five characters).
	for (int i = 0; i < 5; i++)
		ASSERT_EQ(B_OK, control.PressKey("shift+Left"));
	ASSERT_EQ(B_OK, control.TypeText("th\xc3\xa9re"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked TXTI field text=h\xc3\xa9llo th\xc3\xa9re when=1"))
		<< app.Output();

	// Home, then Delete twice takes "hé" whole, Backspace at the start
	// does nothing.
	ASSERT_EQ(B_OK, control.PressKey("Home"));
	ASSERT_EQ(B_OK, control.PressKey("Delete"));
	ASSERT_EQ(B_OK, control.PressKey("Delete"));
	ASSERT_EQ(B_OK, control.PressKey("Backspace"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked TXTI field text=llo th\xc3\xa9re when=1")) << app.Output();

	// A double click selects the word under it.
	ASSERT_EQ(B_OK, control.Click(BPoint(left + Width("llo th"), y), 1, 2));
	ASSERT_EQ(B_OK, control.TypeText("you"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked TXTI field text=llo you when=1")) << app.Output();

	// A drag from the start to after "llo" selects it.
	ASSERT_EQ(B_OK, control.Drag(BPoint(left, y), BPoint(left + Width("llo"), y), 5));
	ASSERT_EQ(B_OK, control.TypeText("hi,"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked TXTI field text=hi, you when=1")) << app.Output();

	// The field still has the focus (its caret blinking) as the app quits.
	EXPECT_EQ(0, Quit(app)) << app.Output();
}

TEST_F(ControlsSessionTest, AFocusedFieldHasItsBlueFrameAndABlinkingCaret)
{
	ControlsApp& app = Start({"text"});
	BRect field = app.View("field");
	ASSERT_TRUE(field.IsValid()) << app.Output();
	BPoint frameCorner(field.left + ceilf(Width("Name:")) + 6, field.top);
	uint32 blue = RGB(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
	EXPECT_TRUE(WaitUntil([&] { return Pixel(frameCorner) == blue; }))
		<< std::hex << Pixel(frameCorner);

	ASSERT_EQ(B_OK, control.TypeText("ab"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	ASSERT_TRUE(app.WaitFor("invoked TXTI field text=ab when=1")) << app.Output();
	// The caret's column, after "ab": dark while shown, white while not;
	// both within a few seconds.
	BPoint caret(floorf(TextLeft(field) + Width("ab")), Center(field).y);
	bool sawShown = false;
	bool sawHidden = false;
	EXPECT_TRUE(WaitUntil([&] {
		uint32 pixel = Pixel(caret);
		sawShown = sawShown || (pixel & 0xff) < 80;
		sawHidden = sawHidden || (pixel & 0xff) > 200;
		return sawShown && sawHidden;
	})) << "shown "
		<< sawShown << " hidden " << sawHidden;
	if (!sawShown || !sawHidden)
		SaveScreen("caret");
}

TEST_F(ControlsSessionTest, AButtonInvokesOnAReleaseOverIt)
{
	ControlsApp& app = Start({"buttons"});
	BRect first = app.View("first");
	BRect other = app.View("default");
	ASSERT_TRUE(first.IsValid() && other.IsValid()) << app.Output();

	ASSERT_EQ(B_OK, control.Click(Center(first)));
	EXPECT_TRUE(app.WaitFor("invoked FRST first when=1")) << app.Output();

	// Pressed: the face darkens. Released away from the button: nothing.
	BPoint face(first.left + 4, first.top + 3);
	rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
	EXPECT_EQ(RGB(tint_color(base, B_LIGHTEN_1_TINT)), Pixel(face));
	ASSERT_EQ(B_OK, control.PressButtons(Center(first), 1));
	EXPECT_TRUE(WaitUntil([&] {
		return Pixel(face) == RGB(tint_color(base, B_DARKEN_2_TINT));
	})) << std::hex
		<< Pixel(face);
	ASSERT_EQ(B_OK, control.MovePointer(BPoint(first.right + 40, first.bottom + 40)));
	EXPECT_TRUE(WaitUntil([&] {
		return Pixel(face) == RGB(tint_color(base, B_LIGHTEN_1_TINT));
	})) << "the face comes back up while the pointer is off it";
	ASSERT_EQ(B_OK, control.ReleaseButtons(BPoint(first.right + 40, first.bottom + 40), 1));

	// Enter with nothing focused: the default button. It came after the
	// release, so the release had its chance to invoke.
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("invoked DFLT default when=1")) << app.Output();
	EXPECT_EQ(1, app.Count("invoked FRST first when=1")) << app.Output();
}

TEST_F(ControlsSessionTest, AFocusedButtonTakesSpaceAndEnter)
{
	ControlsApp& app = Start({"buttons", "--focus", "first"});
	BRect first = app.View("first");
	ASSERT_TRUE(first.IsValid()) << app.Output();
	ASSERT_EQ(B_OK, control.PressKey("Space"));
	EXPECT_TRUE(app.WaitFor("invoked FRST first when=1")) << app.Output();
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(WaitUntil([&] { return app.Count("invoked FRST first when=1") == 2; }))
		<< app.Output();
	EXPECT_FALSE(app.Printed("invoked DFLT default when=1")) << app.Output();
}

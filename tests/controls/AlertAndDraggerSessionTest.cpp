// End to end: an alert run from a window's thread, and a dragger's menu,
// in a program of their own on a headless display server.

#include "ControlsSession.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

namespace {

const uint32 kRed = 0xff0000;
const uint32 kWhite = 0xffffff;
const uint32 kHandleOutline = 0x282828;

}  // namespace

// The caller's window changes (its marker turns red) just before Go(): that
// change must reach the screen while the alert waits, and Go() returns the
// index of the button pressed.
TEST_F(ControlsSessionTest, AnAlertReturnsThePressedButtonWhileItsCallerRedraws)
{
	ControlsApp& app = Start({"alert"});
	BRect marker = app.View("marker");
	ASSERT_TRUE(marker.IsValid()) << app.Output();

	ASSERT_EQ(B_OK, control.Click(Center(app.View("ask"))));
	ASSERT_TRUE(app.WaitFor("alert shown")) << app.Output();
	ASSERT_TRUE(WaitForWindow("Question"));
	EXPECT_TRUE(WaitUntil([&] { return Pixel(Center(marker)) == kRed; }))
		<< std::hex << Pixel(Center(marker));
	EXPECT_FALSE(app.Printed("alert returned 1"));

	// Waiting for the answer costs no CPU: within a few seconds comes a
	// third of a second in which none of the program's threads wakes.
	EXPECT_TRUE(testing_support::WaitUntilQuiet(app.process->Pid(),
		std::chrono::milliseconds(300), std::chrono::milliseconds(5000)))
		<< "the waiting program keeps waking up";

	// The alert lies in the middle of the screen, its buttons in a row.
	BRect alert = WindowFrame("Question");
	EXPECT_NEAR((alert.left + alert.right) / 2, 320, 1);
	BRect second = app.Frame("alert button 1 ");
	ASSERT_TRUE(second.IsValid()) << app.Output();
	EXPECT_TRUE(alert.Contains(second));
	EXPECT_LT(app.Frame("alert button 0 ").right, second.left);
	EXPECT_LT(second.right, app.Frame("alert button 2 ").left);

	ASSERT_EQ(B_OK, control.Click(Center(second)));
	EXPECT_TRUE(app.WaitFor("alert returned 1")) << app.Output();
	EXPECT_TRUE(WaitForWindow("Question", false));

	// Again, with Enter: the last button is the default.
	ASSERT_EQ(B_OK, control.Click(Center(app.View("ask"))));
	ASSERT_TRUE(WaitUntil([&] { return app.Count("alert shown") == 2; })) << app.Output();
	ASSERT_TRUE(WaitForActiveWindow("Question"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("alert returned 2")) << app.Output();
}

TEST_F(ControlsSessionTest, AnAlertClosedByAQuitRequestReturnsMinusOne)
{
	ControlsApp& app = Start({"alert"});
	ASSERT_EQ(B_OK, control.Click(Center(app.View("ask"))));
	ASSERT_TRUE(app.WaitFor("alert shown")) << app.Output();

	EXPECT_EQ(0, Quit(app)) << app.Output();
	EXPECT_TRUE(app.Printed("alert returned -1")) << app.Output();
}

TEST_F(ControlsSessionTest, AnAsynchronousAlertSendsWhichButton)
{
	ControlsApp& app = Start({"alert", "--async"});
	ASSERT_EQ(B_OK, control.Click(Center(app.View("ask"))));
	ASSERT_TRUE(app.WaitFor("alert started")) << app.Output();
	ASSERT_TRUE(app.WaitFor("alert shown")) << app.Output();
	ASSERT_TRUE(WaitForActiveWindow("Question"));
	ASSERT_EQ(B_OK, control.Click(Center(app.Frame("alert button 0 "))));
	EXPECT_TRUE(app.WaitFor("invoked ALRT ? which=0 when=1")) << app.Output();
	EXPECT_TRUE(WaitForWindow("Question", false));
}

// A click on the dragger opens its menu; "About target…" reaches the target
// as B_ABOUT_REQUESTED, "Remove replicant" the shelf as the delete command.
TEST_F(ControlsSessionTest, TheDraggerMenuSendsAboutAndRemove)
{
	ControlsApp& app = Start({"dragger", "--shelf"});
	BRect dragger = app.View("_dragger_");
	ASSERT_TRUE(dragger.IsValid()) << app.Output();
	EXPECT_EQ(dragger.Width(), 7);
	EXPECT_EQ(app.View("target").RightBottom(), dragger.RightBottom());
	EXPECT_EQ(kHandleOutline, Pixel(dragger.LeftTop()));

	ASSERT_EQ(B_OK, control.Click(Center(dragger)));
	ASSERT_TRUE(WaitForWindow("Shelf"));
	BRect menu = WindowFrame("Shelf");
	EXPECT_EQ(menu.LeftTop(), Center(dragger));
	ASSERT_EQ(B_OK, control.Click(BPoint(menu.left + 20, menu.top + 8)));
	EXPECT_TRUE(app.WaitFor("about target=target")) << app.Output();
	EXPECT_TRUE(WaitForWindow("Shelf", false));

	// The secondary button opens it at once, in a shelf.
	ASSERT_EQ(B_OK, control.Click(Center(dragger), 2));
	ASSERT_TRUE(WaitForWindow("Shelf"));
	menu = WindowFrame("Shelf");
	ASSERT_EQ(B_OK, control.Click(BPoint(menu.left + 20, menu.bottom - 8)));
	EXPECT_TRUE(app.WaitFor("delete target")) << app.Output();
	EXPECT_TRUE(WaitForWindow("Shelf", false));

	// Quitting with a menu open closes it first.
	ASSERT_EQ(B_OK, control.Click(Center(dragger)));
	ASSERT_TRUE(WaitForWindow("Shelf"));
	EXPECT_EQ(0, Quit(app)) << app.Output();
}

TEST_F(ControlsSessionTest, OutsideAShelfTheDraggerCannotRemove)
{
	ControlsApp& app = Start({"dragger"});
	BRect dragger = app.View("_dragger_");
	ASSERT_TRUE(dragger.IsValid()) << app.Output();

	// A secondary click and a press that moves 4 pixels open nothing; the
	// primary click after them does, so they were handled by then.
	ASSERT_EQ(B_OK, control.Click(Center(dragger), 2));
	ASSERT_EQ(B_OK, control.Drag(Center(dragger), Center(dragger) + BPoint(4, 0), 4));
	ASSERT_EQ(B_OK, control.Click(Center(dragger)));
	ASSERT_TRUE(WaitForWindow("Shelf"));
	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, control.ListWindows(&windows));
	int menus = 0;
	for (const WindowInfo& window : windows)
		menus += window.title == "Shelf" ? 1 : 0;
	EXPECT_EQ(1, menus);

	// "Remove replicant" is disabled: a click on it leaves the menu open;
	// a click outside closes it.
	BRect menu = WindowFrame("Shelf");
	ASSERT_EQ(B_OK, control.Click(BPoint(menu.left + 20, menu.bottom - 8)));
	ASSERT_EQ(B_OK, control.Click(BPoint(110, 110)));
	EXPECT_TRUE(WaitForWindow("Shelf", false));
	EXPECT_FALSE(app.Printed("delete target"));
	EXPECT_FALSE(app.Printed("about target=target"));

	// By keyboard: Escape closes the menu; Down and Enter choose the first
	// item (the disabled one is passed over).
	ASSERT_EQ(B_OK, control.Click(Center(dragger)));
	ASSERT_TRUE(WaitForActiveWindow("Shelf"));
	ASSERT_EQ(B_OK, control.PressKey("Escape"));
	EXPECT_TRUE(WaitForWindow("Shelf", false));
	ASSERT_EQ(B_OK, control.Click(Center(dragger)));
	ASSERT_TRUE(WaitForActiveWindow("Shelf"));
	ASSERT_EQ(B_OK, control.PressKey("Down"));
	ASSERT_EQ(B_OK, control.PressKey("Down"));
	ASSERT_EQ(B_OK, control.PressKey("Enter"));
	EXPECT_TRUE(app.WaitFor("about target=target")) << app.Output();
	EXPECT_TRUE(WaitForWindow("Shelf", false));
}

TEST_F(ControlsSessionTest, HiddenDraggersLeaveTheirTargetAndTheSetting)
{
	ControlsApp& app = Start({"dragger", "--hide"});
	BRect dragger = app.View("_dragger_");
	ASSERT_TRUE(app.WaitFor("draggers hidden")) << app.Output();
	// Each dragger hears of the change on its own window's thread, so the
	// screen follows a moment after the answer.
	EXPECT_TRUE(WaitUntil([&] { return Pixel(dragger.LeftTop()) == kWhite; }))
		<< "the target shows where the handle was: " << std::hex << Pixel(dragger.LeftTop());
	EXPECT_EQ("hidden\n", ReadFile(Session().Home() + "/.config/desknote/draggers"));

	// A new team starts with the setting: its window, on top of the first
	// one, shows no handle either.
	ControlsApp& second = Start({"dragger"});
	EXPECT_EQ(second.View("_dragger_"), dragger);
	EXPECT_EQ(kWhite, Pixel(dragger.LeftTop()));
}

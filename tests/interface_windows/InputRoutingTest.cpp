// Events as the display server sends them, posted to a running window:
// mouse to the deepest shown view in its coordinates and kept by the view
// that got the button down, keys to the focus view, the window's filters
// first, workspace and activation hooks.

#include "WindowTestSupport.h"

#include <AppDefs.h>
#include <MessageFilter.h>

#include <string>
#include <vector>

namespace {

// Posts input, workspace and activation messages to a running window and compares the exact
// sequence of hooks and filters they set off. Views, filters and the window append short strings
// to one shared log, so a single vector comparison checks who was called, in what order and with
// which coordinates. The fixture builds the window and its views, and its Post() settles the
// window after each message, before the test reads the log. No display server takes part.
typedef NoServerTest InputRoutingTest;

std::string Point(BPoint where)
{
	// The casts cut off fractions, which keeps the log text short; the tests use whole
	// coordinates.
	return std::to_string((int)where.x) + "," + std::to_string((int)where.y);
}

class InputView : public LoggingView {
public:
	InputView(BRect frame, const char* name, std::vector<std::string>* log) :
		LoggingView(frame, name, log, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0)
	{
	}

	void MouseDown(BPoint where) override { _Log("down " + Point(where)); }
	void MouseUp(BPoint where) override { _Log("up " + Point(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override
	{
		// The order follows the values of the transit constants, from B_ENTERED_VIEW as 0 to
		// B_OUTSIDE_VIEW as 3. A larger value is logged as "?" so that it never indexes past the
		// table.
		static const char* const kTransits[] = {"entered", "inside", "exited", "outside"};
		_Log("moved " + Point(where) + " " + (transit < 4 ? kTransits[transit] : "?"));
	}
	void KeyDown(const char* bytes, int32 numBytes) override
	{
		// The length is passed on, so a character of several bytes is logged whole without relying
		// on a terminating zero.
		_Log("key " + std::string(bytes, (size_t)numBytes));
	}
	void WindowActivated(bool active) override { _Log(active ? "active" : "inactive"); }
	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'cust')
			_Log("custom");
		else
			LoggingView::MessageReceived(message);
	}
};

// Logs each message it sees as "<label>:<what>" and lets it pass, or not.
class LoggingFilter : public BMessageFilter {
public:
	LoggingFilter(const char* label, std::vector<std::string>* log, bool skip = false) :
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
		fLabel(label),
		fLog(log),
		fSkip(skip)
	{
	}

	filter_result Filter(BMessage* message, BHandler** target) override
	{
		// Splits the message code into its four characters, highest byte first, and ends them with
		// a zero: '_MDN' becomes "_MDN".
		char code[5] = {(char)(message->what >> 24), (char)(message->what >> 16),
			(char)(message->what >> 8), (char)message->what, 0};
		// Calls made through the test window and update messages are passed over, because they
		// would mix with the events the tests compare.
		if (message->what != TestWindow::kCall && message->what != '_UPD')
			fLog->push_back(fLabel + ":" + code);
		// Skipping ends the delivery here, after the message was logged, so the log shows the
		// filter but no hook behind it.
		return fSkip ? B_SKIP_MESSAGE : B_DISPATCH_MESSAGE;
	}

private:
	std::string fLabel;
	std::vector<std::string>* fLog;
	bool fSkip;
};

BMessage Mouse(uint32 what, BPoint where, int32 buttons)
{
	BMessage message(what);
	message.AddInt64("when", 0);
	message.AddPoint("where", where);
	message.AddInt32("buttons", buttons);
	message.AddInt32("modifiers", 0);
	// The click count belongs to a button press, so other mouse messages go without it.
	if (what == B_MOUSE_DOWN)
		message.AddInt32("clicks", 1);
	return message;
}

class RoutingFixture : public InputRoutingTest {
protected:
	void SetUp() override
	{
		// In window coordinates outer covers (10, 10) to (109, 89), inner (30, 30) to (69, 59) and
		// other (120, 10) to (179, 89). The log is cleared last, since showing the window may
		// already have run hooks.
		InputRoutingTest::SetUp();
		window = new TestWindow(BRect(100, 100, 299, 199));
		window->log = &log;
		outer = new InputView(BRect(10, 10, 109, 89), "outer", &log);
		inner = new InputView(BRect(20, 20, 59, 49), "inner", &log);
		other = new InputView(BRect(120, 10, 179, 89), "other", &log);
		outer->AddChild(inner);
		window->AddChild(outer);
		window->AddChild(other);
		window->Show();
		ASSERT_TRUE(window->Settle());
		log.clear();
	}

	void TearDown() override
	{
		// Quit() must be called with the window locked, and it also deletes the window together
		// with the views still attached to it.
		if (window->Lock())
			window->Quit();
		InputRoutingTest::TearDown();
	}

	void Post(BMessage message)
	{
		// Naming the window as handler makes it the target, unlike a post without a handler, which
		// goes to the focus view.
		ASSERT_EQ(B_OK, window->PostMessage(&message, window));
		ASSERT_TRUE(window->Settle());
	}

	TestWindow* window;
	InputView* outer;
	InputView* inner;
	InputView* other;
	std::vector<std::string> log;
};

}  // namespace

TEST_F(RoutingFixture, MouseGoesToTheDeepestShownViewUntilTheButtonsAreUp)
{
	// inner (0, 0) is window (30, 30).
	Post(Mouse(B_MOUSE_DOWN, BPoint(35, 37), 1));
	// This point lies over other, but inner got the button down and keeps the mouse: 150 - 30 and
	// 50 - 30 give "120,20", outside its bounds.
	Post(Mouse(B_MOUSE_MOVED, BPoint(150, 50), 1));
	Post(Mouse(B_MOUSE_UP, BPoint(150, 50), 0));
	// The release above ended inner's hold, so this press is routed afresh and lands in outer at
	// 15 - 10 = 5.
	Post(Mouse(B_MOUSE_DOWN, BPoint(15, 15), 1));
	Post(Mouse(B_MOUSE_UP, BPoint(15, 15), 0));
	EXPECT_EQ((std::vector<std::string>{"inner:down 5,7", "inner:moved 120,20 outside",
				  "inner:up 120,20", "outer:down 5,5", "outer:up 5,5"}),
		log);

	// A hidden view gets nothing: its parent does.
	log.clear();
	ASSERT_TRUE(window->Call([&] { inner->Hide(); }));
	// The same point as at the start now falls to outer, whose origin is (10, 10): 35 - 10 = 25
	// and 37 - 10 = 27.
	Post(Mouse(B_MOUSE_DOWN, BPoint(35, 37), 1));
	Post(Mouse(B_MOUSE_UP, BPoint(35, 37), 0));
	EXPECT_EQ((std::vector<std::string>{"outer:down 25,27", "outer:up 25,27"}), log);

	// Outside every view but the top view: no hook of ours runs.
	log.clear();
	Post(Mouse(B_MOUSE_DOWN, BPoint(195, 95), 1));
	Post(Mouse(B_MOUSE_UP, BPoint(195, 95), 0));
	EXPECT_TRUE(log.empty());
}

TEST_F(RoutingFixture, MovesTellEnteringStayingAndLeaving)
{
	Post(Mouse(B_MOUSE_MOVED, BPoint(15, 15), 0));
	Post(Mouse(B_MOUSE_MOVED, BPoint(16, 15), 0));
	// One move over a border makes two calls: outer is told of the exit at 130 - 10 = 120, then
	// other of the entry at 130 - 120 = 10.
	Post(Mouse(B_MOUSE_MOVED, BPoint(130, 15), 0));
	// The point is right of the window, which is 200 pixels wide, and the message itself says that
	// the mouse left. The view last entered, other, gets the exit at 250 - 120 = 130.
	BMessage leaving = Mouse(B_MOUSE_MOVED, BPoint(250, 15), 0);
	leaving.AddInt32("be:transit", B_EXITED_VIEW);
	Post(leaving);
	EXPECT_EQ((std::vector<std::string>{"outer:moved 5,5 entered", "outer:moved 6,5 inside",
				  "outer:moved 120,5 exited", "other:moved 10,5 entered",
				  "other:moved 130,5 exited"}),
		log);

	// Starts at a value no event sent, so the 0 read below must come from GetMouse().
	uint32 buttons = 99;
	BPoint where;
	ASSERT_TRUE(window->Call([&] { other->GetMouse(&where, &buttons); }));
	EXPECT_EQ(BPoint(130, 5), where);
	EXPECT_EQ(0u, buttons);
}

TEST_F(RoutingFixture, KeysGoToTheFocusView)
{
	BMessage key(B_KEY_DOWN);
	// One character of two UTF-8 bytes, which must arrive in a single KeyDown().
	key.AddString("bytes", "\xc3\xa9");
	key.AddInt32("key", 0);
	// No view has the focus yet, so the key reaches no hook.
	Post(key);
	EXPECT_TRUE(log.empty());

	ASSERT_TRUE(window->Call([&] { inner->MakeFocus(true); }));
	Post(key);
	ASSERT_TRUE(window->Call([&] {
		EXPECT_TRUE(inner->IsFocus());
		EXPECT_EQ(inner, window->CurrentFocus());
		// Taking the focus tells the old focus view first: "inner:unfocus" comes before
		// "other:focus".
		other->MakeFocus();
	}));
	Post(key);
	// What is posted to the window without a handler goes to the focus.
	BMessage custom('cust');
	ASSERT_EQ(B_OK, window->PostMessage(&custom));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ((std::vector<std::string>{"inner:focus", "inner:key \xc3\xa9", "inner:unfocus",
				  "other:focus", "other:key \xc3\xa9", "other:custom"}),
		log);

	// Removing the focus view takes the focus away with it.
	ASSERT_TRUE(window->Call([&] {
		// A removed view belongs to the caller again, so it is deleted here and the window will
		// not delete it when it quits.
		window->RemoveChild(other);
		EXPECT_EQ(NULL, window->CurrentFocus());
		delete other;
	}));
}

TEST_F(RoutingFixture, WindowFiltersSeeViewEventsFirst)
{
	ASSERT_TRUE(window->Call([&] {
		window->AddFilter(new LoggingFilter("window", &log));
		inner->AddFilter(new LoggingFilter("inner", &log));
		outer->AddFilter(new LoggingFilter("outer", &log, true));
	}));
	// The press passes the window's filter, then the filter of the view it is meant for, then the
	// hook. The filter of outer stays out of it, although outer is inner's parent.
	Post(Mouse(B_MOUSE_DOWN, BPoint(35, 37), 1));
	Post(Mouse(B_MOUSE_UP, BPoint(35, 37), 0));
	// outer's filter swallows what is meant for it.
	Post(Mouse(B_MOUSE_DOWN, BPoint(15, 15), 1));
	EXPECT_EQ((std::vector<std::string>{"window:_MDN", "inner:_MDN", "inner:down 5,7",
				  "window:_MUP", "inner:_MUP", "inner:up 5,7", "window:_MDN", "outer:_MDN"}),
		log);
}

TEST_F(RoutingFixture, WorkspaceAndActivationReachHooksAndFilters)
{
	ASSERT_TRUE(window->Call([&] { window->AddFilter(new LoggingFilter("window", &log)); }));
	BMessage workspace(B_WORKSPACE_ACTIVATED);
	workspace.AddInt64("when", 0);
	workspace.AddInt32("workspace", 3);
	workspace.AddBool("active", true);
	Post(workspace);

	BMessage activated(B_WINDOW_ACTIVATED);
	activated.AddBool("active", true);
	// The window's own hook runs first, then the views from parent to child and on to the next
	// sibling.
	Post(activated);
	EXPECT_TRUE(window->IsActive());
	EXPECT_EQ((std::vector<std::string>{"window:_WAC", "window:workspace 3 true", "window:_ACT",
				  "window:activated true", "outer:active", "inner:active", "other:active"}),
		log);

	// Without a server, moves, resizes and activation are told at once.
	log.clear();
	ASSERT_TRUE(window->Call([&] {
		window->MoveTo(50, 60);
		// The frame was 199 wide and 99 high by coordinate difference, so adding 10 to the width
		// gives "209x99".
		window->ResizeBy(10, 0);
		window->Activate(false);
	}));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ((std::vector<std::string>{"window:_WMV", "window:moved 50,60", "window:_WRS",
				  "window:resized 209x99", "window:_ACT", "window:activated false",
				  "outer:inactive", "inner:inactive", "other:inactive"}),
		log);
}

// Scripting a window and its views: the window's properties, "View" passed
// on to the top view, views by index, reverse index and name, and the
// errors for what is not there.

#include "WindowTestSupport.h"

#include <AppDefs.h>
#include <Messenger.h>

#include <limits>

namespace {

// Sends scripting messages to a running window through a BMessenger and checks the replies, as
// another program would see them. Ask() puts a stack of specifiers on a message and waits for the
// answer; the specifiers come from the small builders Direct(), Index() and Name(). The outermost
// specifier picks the view and the innermost one names the property. The fixture's tree is
// PoseView with the children first and second, and deep inside second.
class ScriptingTest : public NoServerTest {
protected:
	void SetUp() override
	{
		NoServerTest::SetUp();
		window = new TestWindow(BRect(10, 20, 209, 119), "Desktop");
		BView* pose = new BView(BRect(0, 0, 199, 99), "PoseView", B_FOLLOW_ALL_SIDES, 0);
		pose->AddChild(new BView(BRect(5, 5, 24, 14), "first", B_FOLLOW_NONE, 0));
		pose->AddChild(new BView(BRect(30, 5, 49, 14), "second", B_FOLLOW_NONE, 0));
		pose->ChildAt(1)->AddChild(new BView(BRect(1, 1, 2, 2), "deep", B_FOLLOW_NONE, 0));
		window->AddChild(pose);
		window->Show();
		ASSERT_TRUE(window->Settle());
	}

	void TearDown() override
	{
		if (window->Lock())
			window->Quit();
		NoServerTest::TearDown();
	}

	// Sends a scripting message with specifiers, innermost first, and
	// returns the reply.
	BMessage Ask(uint32 what, std::vector<BMessage> specifiers, BMessage* data = NULL)
	{
		BMessage message(what);
		// The assignment copies the data message whole, its code included, so the code has to be
		// set again afterwards.
		if (data != NULL)
			message = *data, message.what = what;
		// The specifier added last is resolved first. {Direct("InternalName"), Index("View", 0)}
		// thus finds the view and then asks it for its name.
		for (const BMessage& specifier : specifiers)
			message.AddSpecifier(&specifier);
		BMessage reply;
		// Both timeouts are in microseconds, ten seconds each for delivery and reply, so a window
		// that never answers fails the test and does not hang it.
		EXPECT_EQ(B_OK, BMessenger(window).SendMessage(&message, &reply, 10000000, 10000000));
		return reply;
	}

	static BMessage Direct(const char* property)
	{
		BMessage specifier(B_DIRECT_SPECIFIER);
		specifier.AddString("property", property);
		return specifier;
	}
	static BMessage Index(const char* property, int32 index, bool reverse = false)
	{
		// A reverse index counts from the end and starts at 1 for the last view, while a plain
		// index starts at 0.
		BMessage specifier(reverse ? B_REVERSE_INDEX_SPECIFIER : B_INDEX_SPECIFIER);
		specifier.AddString("property", property);
		specifier.AddInt32("index", index);
		return specifier;
	}
	static BMessage Name(const char* property, const char* name)
	{
		BMessage specifier(B_NAME_SPECIFIER);
		specifier.AddString("property", property);
		specifier.AddString("name", name);
		return specifier;
	}

	TestWindow* window;
};

}  // namespace

TEST_F(ScriptingTest, WindowPropertiesGetAndSet)
{
	BMessage reply = Ask(B_GET_PROPERTY, {Direct("Frame")});
	EXPECT_EQ((uint32)B_REPLY, reply.what);
	EXPECT_EQ(BRect(10, 20, 209, 119), reply.FindRect("result"));
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	EXPECT_STREQ("Desktop", Ask(B_GET_PROPERTY, {Direct("Title")}).FindString("result"));
	EXPECT_FALSE(Ask(B_GET_PROPERTY, {Direct("Hidden")}).FindBool("result"));
	EXPECT_EQ(B_TITLED_WINDOW_LOOK, Ask(B_GET_PROPERTY, {Direct("Look")}).FindInt32("result"));

	BMessage title;
	title.AddString("data", "Renamed");
	EXPECT_EQ(B_OK, Ask(B_SET_PROPERTY, {Direct("Title")}, &title).FindInt32("error"));
	EXPECT_STREQ("Renamed", window->Title());
	// The window's thread carries the title behind "w>", so setting the title must rename the
	// thread too.
	char name[B_OS_NAME_LENGTH];
	ASSERT_EQ(B_OK, get_thread_name(window->Thread(), name));
	EXPECT_STREQ("w>Renamed", name);

	BMessage frame;
	frame.AddRect("data", BRect(0, 0, 99, 49));
	EXPECT_EQ(B_OK, Ask(B_SET_PROPERTY, {Direct("Frame")}, &frame).FindInt32("error"));
	// Read back through scripting, so the new frame is checked in the same way a peer would see
	// it.
	EXPECT_EQ(BRect(0, 0, 99, 49), Ask(B_GET_PROPERTY, {Direct("Frame")}).FindRect("result"));

	BMessage wrong;
	// The field has the right name but holds a string, so the set must report an error and not
	// take it for a rectangle.
	wrong.AddString("data", "not a rectangle");
	EXPECT_NE(B_OK, Ask(B_SET_PROPERTY, {Direct("Frame")}, &wrong).FindInt32("error"));
}

TEST_F(ScriptingTest, ViewsByIndexReverseIndexAndName)
{
	// "View" of the window goes to its top view, which finds the child.
	BMessage reply = Ask(B_GET_PROPERTY, {Direct("InternalName"), Index("View", 0)});
	EXPECT_STREQ("PoseView", reply.FindString("result"));
	// Three steps: the window's top view finds PoseView by name, PoseView takes its last child, 2
	// - 1 = index 1, and that child answers with its name.
	reply = Ask(B_GET_PROPERTY,
		{Direct("InternalName"), Index("View", 1, true), Name("View", "PoseView")});
	EXPECT_STREQ("second", reply.FindString("result"));
	// A name is looked for in the whole subtree.
	reply = Ask(B_GET_PROPERTY, {Direct("Frame"), Name("View", "deep")});
	EXPECT_EQ(BRect(1, 1, 2, 2), reply.FindRect("result"));
	// The count covers direct children, first and second; deep sits one level lower and is not
	// counted.
	reply = Ask(B_COUNT_PROPERTIES, {Direct("View"), Name("View", "PoseView")});
	EXPECT_EQ(2, reply.FindInt32("result"));

	BMessage hidden;
	hidden.AddBool("data", true);
	EXPECT_EQ(B_OK,
		Ask(B_SET_PROPERTY, {Direct("Hidden"), Name("View", "first")}, &hidden)
			.FindInt32("error"));
	EXPECT_TRUE(
		Ask(B_GET_PROPERTY, {Direct("Hidden"), Name("View", "first")}).FindBool("result"));
	// The view belongs to the window's thread, so the window is locked while the test's own thread
	// looks at it.
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(window->FindView("first")->IsHidden());
	window->Unlock();
}

TEST_F(ScriptingTest, MissingViewsAreNotUnderstood)
{
	struct Case {
		BMessage specifier;
		status_t error;
	};
	// PoseView has two children, so 0 and 1 are the valid plain indexes and 1 and 2 the valid
	// reverse ones. The first four cases lie just outside these ranges, and the extreme values
	// would overflow if they were negated or subtracted carelessly.
	const Case kCases[] = {
		{Index("View", 2), B_BAD_INDEX},
		{Index("View", -1), B_BAD_INDEX},
		{Index("View", 0, true), B_BAD_INDEX},
		{Index("View", 3, true), B_BAD_INDEX},
		// Indexes from a peer may be anything: no arithmetic on them
		// overflows.
		{Index("View", INT32_MIN, true), B_BAD_INDEX},
		{Index("View", INT32_MIN + 1, true), B_BAD_INDEX},
		{Index("View", INT32_MAX, true), B_BAD_INDEX},
		{Index("View", INT32_MIN), B_BAD_INDEX},
		{Index("View", INT32_MAX), B_BAD_INDEX},
		{Name("View", "nowhere"), B_NAME_NOT_FOUND},
	};
	for (const Case& test : kCases) {
		// PoseView itself is found, so the error comes from the second lookup, which PoseView does
		// among its own children.
		BMessage reply = Ask(B_GET_PROPERTY,
			{Direct("Frame"), test.specifier, Name("View", "PoseView")});
		EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
		EXPECT_EQ(test.error, reply.FindInt32("error"));
		EXPECT_TRUE(reply.HasString("message"));
	}
	// PoseView has nothing to offer for "Shelf", so the message fails there and "Messenger" is
	// never reached.
	BMessage reply = Ask(B_GET_PROPERTY,
		{Direct("Messenger"), Direct("Shelf"), Name("View", "PoseView")});
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
	EXPECT_EQ(B_NAME_NOT_FOUND, reply.FindInt32("error"));
}

// A frame set by a peer must be one a view can have: valid, finite and
// within a million pixels of the origin. Others leave the view as it was.
TEST_F(ScriptingTest, AViewsFrameFromAPeerMustBePlaceable)
{
	// This is a finite number, so a check for infinity alone would let it through; the distance
	// limit has to refuse it.
	const float kHuge = 1e30f;
	const float kInfinity = std::numeric_limits<float>::infinity();
	const float kNotANumber = std::numeric_limits<float>::quiet_NaN();
	// These cover a side too far out, infinite sides, a side that is not a number, a top two
	// million pixels above the origin, and a rectangle whose right and bottom lie before its left
	// and top.
	const BRect kRefused[] = {
		BRect(0, 0, kHuge, 10),
		BRect(-kInfinity, 0, kInfinity, 10),
		BRect(kNotANumber, 0, 10, 10),
		BRect(0, -2e6f, 10, 10),
		BRect(10, 10, 0, 0),
	};
	for (const BRect& frame : kRefused) {
		BMessage data;
		data.AddRect("data", frame);
		BMessage reply = Ask(B_SET_PROPERTY, {Direct("Frame"), Name("View", "first")}, &data);
		EXPECT_EQ(B_BAD_VALUE, reply.FindInt32("error"));
		// Read back after each refusal, because an error reply alone would not show that the old
		// frame was kept.
		EXPECT_EQ(BRect(5, 5, 24, 14),
			Ask(B_GET_PROPERTY, {Direct("Frame"), Name("View", "first")}).FindRect("result"));
	}
	BMessage data;
	// A negative side and a view far larger than its parent are both allowed: 500000 is still
	// below the limit of a million.
	data.AddRect("data", BRect(-999, 3, 500000, 40));
	EXPECT_EQ(B_OK,
		Ask(B_SET_PROPERTY, {Direct("Frame"), Name("View", "first")}, &data)
			.FindInt32("error"));
	EXPECT_EQ(BRect(-999, 3, 500000, 40),
		Ask(B_GET_PROPERTY, {Direct("Frame"), Name("View", "first")}).FindRect("result"));
}

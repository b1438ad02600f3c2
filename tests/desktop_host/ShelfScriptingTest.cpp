// A shelf's scripting, reached through its window as the shell client
// reaches the Desktop's: the messenger, ID and name queries, the other
// replicant properties, COUNT, CREATE, GET and DELETE, and the answers for
// what is not there.

#include "TestReplicantArchives.h"
#include "WindowTestSupport.h"

#include <AppDefs.h>
#include <Messenger.h>
#include <Shelf.h>

#include "ReplicantCommand.h"

#include <string>
#include <vector>

using namespace desktop_host_test;

namespace {

// In microseconds, so five seconds. Ask() gives it to SendMessage both for the delivery and for
// the wait for the answer, so a window that hangs fails the test instead of blocking it for good.
const bigtime_t kWatchdog = 5000000;

BMessage Direct(const char* property)
{
	BMessage specifier(B_DIRECT_SPECIFIER);
	specifier.AddString("property", property);
	return specifier;
}

// A forward index counts from 0 and a reverse one from 1 at the end: among three replicants,
// forward 0 and reverse 3 both name the first, forward 2 and reverse 1 the last.
BMessage Index(const char* property, int32 index, bool reverse = false)
{
	BMessage specifier(reverse ? B_REVERSE_INDEX_SPECIFIER : B_INDEX_SPECIFIER);
	specifier.AddString("property", property);
	specifier.AddInt32("index", index);
	return specifier;
}

BMessage Name(const char* property, const char* name)
{
	BMessage specifier(B_NAME_SPECIFIER);
	specifier.AddString("property", property);
	specifier.AddString("name", name);
	return specifier;
}

BMessage ID(int32 id)
{
	BMessage specifier(B_ID_SPECIFIER);
	specifier.AddInt32("id", id);
	specifier.AddString("property", "Replicant");
	return specifier;
}

// Each test starts with a fresh shelf of three replicants: a clock, a note and one whose add-on is
// not installed, with IDs 1, 2 and 3 at indexes 0, 1 and 2. The numbers expected in the tests rest
// on that.
class ShelfScriptingTest : public NoServerTest {
protected:
	void SetUp() override
	{
		NoServerTest::SetUp();
		ASSERT_EQ(B_OK, RecordTestApplication());

		window = new TestWindow(BRect(0, 0, 399, 299), "Desktop");
		BView* container = new BView(window->Bounds(), "PoseView", B_FOLLOW_ALL, 0);
		window->AddChild(container);
		shelf = new BShelf(container, true, "Desktop");
		shelf->SetDisplaysZombies(true);
		BMessage clock = ClockArchive();
		BMessage note = NoteArchive("hi");
		BMessage missing = MissingArchive();
		// IDs are given out in the order of these calls, so another order or a further replicant
		// changes the answers the tests expect.
		shelf->AddReplicant(&clock, BPoint(0, 0));
		shelf->AddReplicant(&note, BPoint(50, 0));
		shelf->AddReplicant(&missing, BPoint(100, 0));
		window->Show();
		ASSERT_TRUE(window->Settle());
	}

	void TearDown() override
	{
		// The shelf goes while the window and its container view still exist. It is a separate
		// object that the view does not delete.
		EXPECT_TRUE(window->Call([this] { delete shelf; }));
		// Quit() needs the looper locked and deletes the window itself, so neither an Unlock() nor
		// a delete follows.
		if (window->Lock())
			window->Quit();
		NoServerTest::TearDown();
	}

	// Sends what with the specifiers (innermost first) after those that
	// lead to the shelf, and returns the answer.
	BMessage Ask(uint32 what, std::vector<BMessage> specifiers, const BMessage* data = NULL)
	{
		BMessage message(what);
		if (data != NULL) {
			// The assignment copies the what of data too, so the caller's must be put back after
			// it.
			message = *data;
			message.what = what;
		}
		// The specifier added last is resolved first, so the way to the shelf goes at the end.
		// {Direct("ID"), Index("Replicant", 1)} is thus read as View "PoseView", Shelf, Replicant
		// 1, ID. The vector is a copy, so the caller's list stays as it was.
		specifiers.push_back(Direct("Shelf"));
		specifiers.push_back(Name("View", "PoseView"));
		for (const BMessage& specifier : specifiers)
			message.AddSpecifier(&specifier);
		BMessage reply;
		// An ASSERT cannot be used in a function that returns a value. After a failed send the
		// test goes on with whatever is in reply.
		EXPECT_EQ(B_OK, BMessenger(window).SendMessage(&message, &reply, kWatchdog, kWatchdog));
		return reply;
	}

	TestWindow* window = NULL;
	BShelf* shelf = NULL;
};

}  // namespace

TEST_F(ShelfScriptingTest, TheClientsThreeQueries)
{
	BMessage reply = Ask(B_GET_PROPERTY, {Direct("Messenger")});
	BMessenger messenger;
	ASSERT_EQ(B_OK, reply.FindMessenger("result", &messenger));
	// Equal messengers have the same target handler, so messages sent straight to
	// BMessenger(shelf, window), as in later tests, go where the client's would.
	EXPECT_EQ(BMessenger(shelf, window), messenger);

	// IDs by index, then past the end: no int32 "result" at all.
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(i + 1,
			Ask(B_GET_PROPERTY, {Direct("ID"), Index("Replicant", i)}).FindInt32("result"));
	reply = Ask(B_GET_PROPERTY, {Direct("ID"), Index("Replicant", 3)});
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
	EXPECT_EQ(B_BAD_INDEX, reply.FindInt32("error"));
	EXPECT_FALSE(reply.HasInt32("result"));

	// Names by ID: a zombie answers with its archived name.
	EXPECT_STREQ("clock", Ask(B_GET_PROPERTY, {Direct("Name"), ID(1)}).FindString("result"));
	EXPECT_STREQ("desknote", Ask(B_GET_PROPERTY, {Direct("Name"), ID(2)}).FindString("result"));
	EXPECT_STREQ("stranger", Ask(B_GET_PROPERTY, {Direct("Name"), ID(3)}).FindString("result"));
	reply = Ask(B_GET_PROPERTY, {Direct("Name"), ID(4)});
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
	EXPECT_EQ(B_BAD_INDEX, reply.FindInt32("error"));
	EXPECT_FALSE(reply.HasString("result"));
}

namespace {

struct PropertyCase {
	const char* name;
	uint32 what;
	std::vector<BMessage> specifiers;
	std::string result;  // the string "result"; empty: an int32 one
	int32 number;
};

// Test output shows a case by its name. googletest finds this function through the namespace of
// PropertyCase, so it must stay in the same one.
void PrintTo(const PropertyCase& test, std::ostream* out)
{
	*out << test.name;
}

class PropertyTest : public ShelfScriptingTest,
					 public testing::WithParamInterface<PropertyCase> {};

const PropertyCase kPropertyCases[] = {
	{"Signature", B_GET_PROPERTY, {Direct("Signature"), Index("Replicant", 1)}, kTestSignature,
		0},
	{"ZombieSignature", B_GET_PROPERTY, {Direct("Signature"), Index("Replicant", 2)},
		"application/x-vnd.not-installed", 0},
	{"ReverseIndexOneIsTheLast", B_GET_PROPERTY, {Direct("ID"), Index("Replicant", 1, true)},
		"", 3},
	{"ByName", B_GET_PROPERTY, {Direct("ID"), Name("Replicant", "desknote")}, "", 2},
	{"CountReplicants", B_COUNT_PROPERTIES, {Direct("Replicant")}, "", 3},
	{"InternalNameOfTheReplicantsHandler", B_GET_PROPERTY, {Direct("InternalName"), ID(2)},
		"Replicant", 0},
};

}  // namespace

TEST_P(PropertyTest, Answers)
{
	const PropertyCase& test = GetParam();
	BMessage reply = Ask(test.what, test.specifiers);
	EXPECT_EQ((uint32)B_REPLY, reply.what);
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	// An empty result string selects the number; for a case with a string, number is not looked
	// at.
	if (!test.result.empty())
		EXPECT_EQ(test.result, reply.FindString("result"));
	else
		EXPECT_EQ(test.number, reply.FindInt32("result"));
}

// The case's name becomes the end of the test's name, as in
// Replicants/PropertyTest.Answers/ByName, so names must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Replicants, PropertyTest, testing::ValuesIn(kPropertyCases),
	[](const testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

TEST_F(ShelfScriptingTest, CreateGetAndDelete)
{
	BMessage note = NoteArchive("made");
	BMessage data;
	data.AddMessage("data", &note);
	// The location becomes the left top corner of the view. BRect includes its edges, so the frame
	// expected below, from (20, 200) to (99, 219), is 80 by 20 pixels.
	data.AddPoint("location", BPoint(20, 200));
	BMessage reply = Ask(B_CREATE_PROPERTY, {Direct("Replicant")}, &data);
	EXPECT_EQ((uint32)B_REPLY, reply.what);
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	EXPECT_EQ(4, reply.FindInt32("id"));
	// "View" of a replicant leads on to its view.
	EXPECT_EQ(BRect(20, 200, 99, 219),
		Ask(B_GET_PROPERTY, {Direct("Frame"), Direct("View"), ID(4)}).FindRect("result"));

	BMessage empty;
	reply = Ask(B_CREATE_PROPERTY, {Direct("Replicant")}, &empty);
	EXPECT_EQ(B_BAD_VALUE, reply.FindInt32("error"));
	BMessage notAView = ViewArchive("DesktopTestNotAView", "x", BRect(0, 0, 9, 9));
	BMessage refused;
	refused.AddMessage("data", &notAView);
	reply = Ask(B_CREATE_PROPERTY, {Direct("Replicant")}, &refused);
	EXPECT_EQ(B_BAD_TYPE, reply.FindInt32("error"));
	EXPECT_FALSE(reply.HasInt32("id"));

	// GET gives the archive as the live view makes it now.
	BMessage set(REPLICANT_COMMAND);
	set.AddInt32("id", 4);
	set.AddInt32("index", 3);
	set.AddBool("set_text", true);
	set.AddString("text", "changed");
	// B_OK only says that the command was delivered. The GET below goes to the same window's queue
	// after it, so it finds the text already changed.
	ASSERT_EQ(B_OK, BMessenger(shelf, window).SendMessage(&set));
	BMessage archive;
	ASSERT_EQ(B_OK, Ask(B_GET_PROPERTY, {ID(4)}).FindMessage("result", &archive));
	EXPECT_STREQ("changed", archive.FindString("text"));
	EXPECT_STREQ("DesktopTestNote", archive.FindString("class"));
	EXPECT_STREQ(kTestSignature, archive.FindString("add_on"));

	reply = Ask(B_DELETE_PROPERTY, {Index("Replicant", 0)});
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	reply = Ask(B_DELETE_PROPERTY, {Name("Replicant", "nobody")});
	EXPECT_EQ(B_BAD_INDEX, reply.FindInt32("error"));
	// Four replicants less the one deleted: the refused creations and the deletion of "nobody"
	// changed nothing. ID 2 has moved up to index 0 and kept its ID.
	EXPECT_EQ(3, Ask(B_COUNT_PROPERTIES, {Direct("Replicant")}).FindInt32("result"));
	EXPECT_EQ(2,
		Ask(B_GET_PROPERTY, {Direct("ID"), Index("Replicant", 0)}).FindInt32("result"));

	// What a replicant does not have is not understood.
	reply = Ask(B_SET_PROPERTY, {Index("Replicant", 0)});
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
	EXPECT_EQ(B_BAD_SCRIPT_SYNTAX, reply.FindInt32("error"));
}

TEST_F(ShelfScriptingTest, SuitesOfTheShelfAndOfAReplicant)
{
	BMessage reply = Ask(B_GET_PROPERTY, {Direct("Suites")});
	std::vector<std::string> suites;
	const char* suite;
	for (int32 i = 0; reply.FindString("suites", i, &suite) == B_OK; i++)
		suites.push_back(suite);
	// The order counts: the shelf's own suite comes before the one it inherits from BHandler.
	EXPECT_EQ((std::vector<std::string>{"suite/vnd.Be-shelf", "suite/vnd.Be-handler"}), suites);
	EXPECT_STREQ("suite/vnd.Be-replicant",
		Ask(B_GET_PROPERTY, {Direct("Suites"), Index("Replicant", 0)}).FindString("suites"));
}

// Indexes from a peer may be anything: none that names no replicant
// overflows on its way to "not found".
TEST_F(ShelfScriptingTest, FarOutIndexesNameNoReplicant)
{
	for (bool reverse : {false, true}) {
		// The extremes are here for the arithmetic: with a count of 3, a plain 3 - INT32_MIN would
		// be 2147483651, beyond INT32_MAX.
		for (int32 index : {INT32_MIN, INT32_MIN + 1, -1, 3, INT32_MAX}) {
			// Forward 3 is one past the end, but reverse 3 is the first replicant, which is
			// checked after the loops.
			if (reverse && index == 3)
				continue;
			BMessage reply = Ask(B_GET_PROPERTY,
				{Direct("ID"), Index("Replicant", index, reverse)});
			EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what) << index << " " << reverse;
			EXPECT_EQ(B_BAD_INDEX, reply.FindInt32("error"));
		}
	}
	EXPECT_EQ(1,
		Ask(B_GET_PROPERTY, {Direct("ID"), Index("Replicant", 3, true)}).FindInt32("result"));
}

// A command that no replicant's filter takes reaches the shelf, which
// drops it: the waiting sender gets B_NO_REPLY.
TEST_F(ShelfScriptingTest, AnUntakenCommandIsDroppedUnanswered)
{
	// Index 1 is the note, ID 2. The clock and the zombie stay, and neither takes the command,
	// though it names the clock's ID and index.
	ASSERT_TRUE(window->Call([&] { shelf->DeleteReplicant((int32)1); }));
	BMessage get(REPLICANT_COMMAND);
	get.AddInt32("id", 1);
	get.AddInt32("index", 0);
	get.AddBool("get_text", true);
	BMessage reply;
	// B_OK means that an answer came before the timeout: a message deleted while its sender still
	// waits sends B_NO_REPLY by itself.
	ASSERT_EQ(B_OK, BMessenger(shelf, window).SendMessage(&get, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ((uint32)B_NO_REPLY, reply.what);
}

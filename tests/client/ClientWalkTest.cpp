// desknote --list and --text against a shelf: what they print, what they send
// and in which order, and the command lines that contact nothing.

#include "ClientFixture.h"
#include "ReplicantCommand.h"

using namespace client_test;

namespace {

struct ListCase {
	const char* name;
	std::vector<std::string> shelf;
	std::string out;
};

void PrintTo(const ListCase& test, std::ostream* out)
{
	*out << test.name;
}

class ListTest : public ClientTest, public testing::WithParamInterface<ListCase> {};

const ListCase kListCases[] = {
	{"EmptyShelf", {}, "There are 0 desknote replicants out of 0 replicants.\n"},
	// Another kind, a text replicant, one that gives no text.
	{"ThreeReplicants", {"1 clock", "3 desknote hi", "5 desknote"},
		"3: hi\nThere are 2 desknote replicants out of 3 replicants.\n"},
	{"NameMatchIsExact",
		{"9 desknotes x", "10 desk y", "12 Desknote z", "11 desknote call the bank"},
		"11: call the bank\nThere are 1 desknote replicants out of 4 replicants.\n"},
	{"SignedIDsAndEmptyText", {"-5 desknote neg", "4 desknote ", "2147483647 desknote max"},
		"-5: neg\n4: \n2147483647: max\nThere are 3 desknote replicants out of 3 "
		"replicants.\n"},
	// The text is printed as it is, never read as a format.
	{"TextIsPrintedVerbatim",
		{"6 desknote 100% %s \"sure\" \xc3\xbcnic\xc3\xb6"
		 "de"},
		"6: 100% %s \"sure\" \xc3\xbcnic\xc3\xb6"
		"de\n"
		"There are 1 desknote replicants out of 1 replicants.\n"},
};

}  // namespace

TEST_P(ListTest, PrintsEachTextReplicantAndTheSummary)
{
	StartHost(GetParam().shelf);
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient({"--list"});
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, GetParam().out);
	EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Shelves, ListTest, testing::ValuesIn(kListCases),
	[](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// Each pass asks the ID, then the name, then the text of a text replicant
// only; after the last replicant nothing follows the failing ID query.
TEST_F(ClientTest, ListAsksOnlyWhatTheWalkNeeds)
{
	StartHost({"1 clock", "3 desknote hi", "5 desknote"});
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient({"--list"});
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(ClientMessages(), ListWalkLines({{1, false}, {3, true}, {5, true}}));
}

namespace {

const std::vector<std::string> kTextShelf = {"1 clock", "3 desknote hi", "5 desknote",
	"16 desknote a", "8 desknote b", "0 desknote c", "7 desknote d", "2 desknote e"};

struct TextCase {
	const char* name;
	std::vector<std::string> shelf;
	std::vector<std::string> arguments;
	std::string out;
	int32 id;
	int32 index;  // where the command goes; -1 when none is sent
	std::string text;
};

void PrintTo(const TextCase& test, std::ostream* out)
{
	*out << test.name;
}

class TextTest : public ClientTest, public testing::WithParamInterface<TextCase> {};

const TextCase kTextCases[] = {
	{"DecimalID", kTextShelf, {"--text", "3", "x"}, "", 3, 1, "x"},
	{"HexadecimalID", kTextShelf, {"--text", "0x10", "x"}, "", 16, 3, "x"},
	{"OctalID", kTextShelf, {"--text", "010", "x"}, "", 8, 4, "x"},
	{"NotANumberIsZero", kTextShelf, {"--text", "abc", "x"}, "", 0, 5, "x"},
	{"FurtherOperandsIgnored", kTextShelf, {"--text", "7", "x", "y"}, "", 7, 6, "x"},
	{"IDGivenInline", kTextShelf, {"--text=5", "call the bank"}, "", 5, 2, "call the bank"},
	{"EmptyText", kTextShelf, {"--text", "3", ""}, "", 3, 1, ""},
	// The kind of replicant is not asked.
	{"ReplicantOfAnotherKind", kTextShelf, {"--text", "1", "new"}, "", 1, 0, "new"},
	{"UnknownID", kTextShelf, {"--text", "42", "x"},
		"Replicant [42] not found. Try desknote --list\n", 42, -1, ""},
	{"EmptyShelf", {}, {"--text", "3", "x"}, "Replicant [3] not found. Try desknote --list\n",
		3, -1, ""},
	// IDs are read as the 32-bit platform read them: past the unsigned
	// 32-bit range the largest value, which is -1 (never note 2).
	{"IDPast32Bits", kTextShelf, {"--text", "4294967298", "x"},
		"Replicant [-1] not found. Try desknote --list\n", -1, -1, ""},
	{"HexadecimalIDPast32Bits", kTextShelf, {"--text", "0x100000002", "x"},
		"Replicant [-1] not found. Try desknote --list\n", -1, -1, ""},
	{"IDPast64Bits", kTextShelf, {"--text", "99999999999999999999999", "x"},
		"Replicant [-1] not found. Try desknote --list\n", -1, -1, ""},
	{"NegativeIDPast32Bits", kTextShelf, {"--text", "-4294967298", "x"},
		"Replicant [-1] not found. Try desknote --list\n", -1, -1, ""},
	{"LargestUnsigned32BitID", kTextShelf, {"--text", "4294967295", "x"},
		"Replicant [-1] not found. Try desknote --list\n", -1, -1, ""},
	// Within the range a minus sign negates in 32 bits.
	{"NegativeIDWithin32Bits", kTextShelf, {"--text", "-4294967294", "x"}, "", 2, 7, "x"},
};

}  // namespace

// The walk asks IDs up to the match and sends one set, fields in order,
// without a name query; with no match it ends at the failing ID query.
TEST_P(TextTest, SendsTheSetToTheReplicantWithThatID)
{
	const TextCase& test = GetParam();
	StartHost(test.shelf);
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient(test.arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, test.out);
	EXPECT_EQ(run.err, "");

	std::vector<std::string> expected = {MessengerQueryLine("Application"),
		MessengerQueryLine("Desktop")};
	int32 last = test.index >= 0 ? test.index : (int32)test.shelf.size();
	for (int32 i = 0; i <= last; i++)
		expected.push_back(IDQueryLine(i));
	if (test.index >= 0)
		expected.push_back(SetTextLine(test.id, test.index, test.text));
	EXPECT_EQ(ClientMessages(), expected);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TextTest, testing::ValuesIn(kTextCases),
	[](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(ClientTest, SetTextShowsInTheNextList)
{
	StartHost({"1 clock", "3 desknote hi", "5 desknote"});
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(RunClient({"--text", "3", "call the bank"}).out, "");
	EXPECT_EQ(ClientMessages().back(), SetTextLine(3, 1, "call the bank"));
	EXPECT_EQ(RunClient({"--list"}).out,
		"3: call the bank\nThere are 2 desknote replicants out of 3 replicants.\n");
}

// A text no note would take is refused by the client itself, where the user
// reads why, and nothing is sent; the longest a note takes goes through.
TEST_F(ClientTest, ATextLongerThanANoteTakesIsRefusedBeforeItIsSent)
{
	StartHost({"3 desknote hi"});
	ASSERT_FALSE(HasFatalFailure());
	std::string longest(kMaxReplicantTextLength, 'x');
	ClientRun tooLong = RunClient({"--text", "3", longest + "y"});
	EXPECT_TRUE(tooLong.ExitedWithZero());
	EXPECT_EQ(tooLong.out,
		"Text too long (" + std::to_string(longest.size() + 1)
			+ " bytes): a note holds at most " + std::to_string(longest.size()) + " bytes\n");

	EXPECT_EQ(RunClient({"--text", "3", longest}).out, "");
	std::vector<std::string> expected = {MessengerQueryLine("Application"),
		MessengerQueryLine("Desktop"), IDQueryLine(0), SetTextLine(3, 0, longest)};
	EXPECT_EQ(ClientMessages(), expected) << "only the second client sent anything";
}

namespace {

struct ListWinsCase {
	const char* name;
	std::vector<std::string> arguments;
};

void PrintTo(const ListWinsCase& test, std::ostream* out)
{
	*out << test.name;
}

class ListWinsTest : public ClientTest, public testing::WithParamInterface<ListWinsCase> {};

const ListWinsCase kListWinsCases[] = {
	{"ListFirst", {"--list", "--text", "7", "x"}},
	{"ListLast", {"--text", "7", "x", "--list"}},
	// Something follows the ID, so the check made while reading passes.
	{"ListInPlaceOfTheText", {"--text", "7", "--list"}},
	{"ShortForm", {"--text", "7", "x", "-l"}},
};

}  // namespace

TEST_P(ListWinsTest, ListsAndSendsNoCommand)
{
	StartHost({"1 clock", "3 desknote hi", "7 desknote seven"});
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient(GetParam().arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out,
		"3: hi\n7: seven\nThere are 2 desknote replicants out of 3 replicants.\n");
	EXPECT_EQ(ClientMessages(), ListWalkLines({{1, false}, {3, true}, {7, true}}));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ListWinsTest, testing::ValuesIn(kListWinsCases),
	[](const testing::TestParamInfo<ListWinsCase>& info) { return info.param.name; });

namespace {

struct UsageCase {
	const char* name;
	std::vector<std::string> arguments;
	std::string out;
	// What the C library's diagnostic on standard error holds; empty when
	// nothing may be written there.
	std::string diagnostic;
};

void PrintTo(const UsageCase& test, std::ostream* out)
{
	*out << test.name;
}

class UsageTest : public ClientTest, public testing::WithParamInterface<UsageCase> {};

const std::string kMissing = std::string("Missing argument for --text option\n") + kUsage;

const UsageCase kUsageCases[] = {
	{"TextWithoutText", {"--text", "7"}, kMissing, ""},
	// The check is made while the options are read, before --list counts.
	{"ListThenTextWithoutText", {"--list", "--text", "7"}, kMissing, ""},
	{"ShortHelp", {"-h"}, kUsage, ""},
	{"LongHelp", {"--help"}, kUsage, ""},
	{"HelpAfterList", {"--list", "--help"}, kUsage, ""},
	{"TextHasNoShortForm", {"-t"}, kUsage, "invalid option -- 't'"},
	{"TextWithoutID", {"--text"}, kUsage, "option '--text' requires an argument"},
	{"UnknownOption", {"--bogus", "--list"}, kUsage, "unrecognized option '--bogus'"},
};

}  // namespace

TEST_P(UsageTest, PrintsTheUsageAndContactsNothing)
{
	const UsageCase& test = GetParam();
	StartHost({"1 clock", "3 desknote hi"});
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient(test.arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, test.out);
	if (test.diagnostic.empty())
		EXPECT_EQ(run.err, "");
	else
		EXPECT_NE(run.err.find(test.diagnostic), std::string::npos) << run.err;
	EXPECT_EQ(ClientMessages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageTest, testing::ValuesIn(kUsageCases),
	[](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

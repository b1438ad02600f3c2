// The shell client's cases against the real desktop host: what desknote
// --list and --text print and what the set does to the shelf. The shelves
// are those of the client's own tests with the stand-in host, with IDs a
// real shelf can give (1 and up).

#include "HostFixture.h"

using namespace desktop_host_test;

namespace {

const char* const kUsage = "Usage: desknote [--list] [--text replicant_id \"lots_of_text\"]\n";
const char* const kNoShelf = "shelf_messenger not found (Bad port ID)\n";

struct ListCase {
	const char* name;
	std::vector<std::string> shelf;
	std::string out;
};

void PrintTo(const ListCase& test, std::ostream* out)
{
	*out << test.name;
}

class HostListTest : public HostFixture, public testing::WithParamInterface<ListCase> {};

const ListCase kListCases[] = {
	{"EmptyShelf", {}, "There are 0 desknote replicants out of 0 replicants.\n"},
	// Another kind, a text replicant, one that gives no text.
	{"ThreeReplicants", {"1 clock", "3 desknote hi", "5 desknote"},
		"3: hi\nThere are 2 desknote replicants out of 3 replicants.\n"},
	{"NameMatchIsExact",
		{"9 desknotes x", "10 desk y", "12 Desknote z", "11 desknote call the bank"},
		"11: call the bank\nThere are 1 desknote replicants out of 4 replicants.\n"},
	{"IDsInShelfOrderAndEmptyText",
		{"15 desknote fifteen", "4 desknote ", "2147483647 desknote max"},
		"15: fifteen\n4: \n2147483647: max\n"
		"There are 3 desknote replicants out of 3 replicants.\n"},
	{"TextIsPrintedVerbatim",
		{"6 desknote 100% %s \"sure\" \xc3\xbcnic\xc3\xb6"
		 "de"},
		"6: 100% %s \"sure\" \xc3\xbcnic\xc3\xb6"
		"de\n"
		"There are 1 desknote replicants out of 1 replicants.\n"},
};

}  // namespace

TEST_P(HostListTest, PrintsEachTextReplicantAndTheSummary)
{
	WriteShelf(GetParam().shelf);
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient({"--list"});
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(GetParam().out, run.out);
	EXPECT_EQ("", run.err);
}

INSTANTIATE_TEST_SUITE_P(Shelves, HostListTest, testing::ValuesIn(kListCases),
	[](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

namespace {

const std::vector<std::string> kTextShelf = {"1 clock", "3 desknote hi", "5 desknote",
	"16 desknote a", "8 desknote b", "20 desknote c", "7 desknote d"};

struct TextCase {
	const char* name;
	std::vector<std::string> shelf;
	std::vector<std::string> arguments;
	std::string out;
	int32 index;  // the text replicant whose text changes; -1 for none
	std::string text;
};

void PrintTo(const TextCase& test, std::ostream* out)
{
	*out << test.name;
}

class HostTextTest : public HostFixture, public testing::WithParamInterface<TextCase> {};

const TextCase kTextCases[] = {
	{"DecimalID", kTextShelf, {"--text", "3", "x"}, "", 1, "x"},
	{"HexadecimalID", kTextShelf, {"--text", "0x10", "x"}, "", 3, "x"},
	{"OctalID", kTextShelf, {"--text", "010", "x"}, "", 4, "x"},
	{"NotANumberIsZero", kTextShelf, {"--text", "abc", "x"},
		"Replicant [0] not found. Try desknote --list\n", -1, ""},
	{"FurtherOperandsIgnored", kTextShelf, {"--text", "7", "x", "y"}, "", 6, "x"},
	{"IDGivenInline", kTextShelf, {"--text=20", "call the bank"}, "", 5, "call the bank"},
	{"EmptyText", kTextShelf, {"--text", "3", ""}, "", 1, ""},
	// The kind of replicant is not asked; the command reaches no text.
	{"ReplicantOfAnotherKind", kTextShelf, {"--text", "1", "new"}, "", -1, ""},
	{"ReplicantThatGivesNoText", kTextShelf, {"--text", "5", "new"}, "", -1, ""},
	{"UnknownID", kTextShelf, {"--text", "42", "x"},
		"Replicant [42] not found. Try desknote --list\n", -1, ""},
	{"EmptyShelf", {}, {"--text", "3", "x"}, "Replicant [3] not found. Try desknote --list\n",
		-1, ""},
};

}  // namespace

TEST_P(HostTextTest, SetsTheTextOfTheReplicantWithThatID)
{
	const TextCase& test = GetParam();
	WriteShelf(test.shelf);
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<Seen> before = Walk();
	ClientRun run = RunClient(test.arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(test.out, run.out);
	EXPECT_EQ("", run.err);

	std::vector<Seen> expected = before;
	if (test.index >= 0)
		expected[(size_t)test.index].text = test.text;
	EXPECT_EQ(expected, Walk());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, HostTextTest, testing::ValuesIn(kTextCases),
	[](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST_F(HostFixture, SetTextShowsInTheNextList)
{
	WriteShelf({"1 clock", "3 desknote hi", "5 desknote"});
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ("", RunClient({"--text", "3", "call the bank"}).out);
	EXPECT_EQ("3: call the bank\nThere are 2 desknote replicants out of 3 replicants.\n",
		RunClient({"--list"}).out);
}

namespace {

struct OptionsCase {
	const char* name;
	std::vector<std::string> arguments;
	std::string out;
	// What the C library's diagnostic on standard error holds; empty when
	// nothing may be written there.
	std::string diagnostic;
};

void PrintTo(const OptionsCase& test, std::ostream* out)
{
	*out << test.name;
}

class HostOptionsTest : public HostFixture, public testing::WithParamInterface<OptionsCase> {};

const std::string kMissing = std::string("Missing argument for --text option\n") + kUsage;
const std::string kListed = "3: hi\n7: seven\nThere are 2 desknote replicants out of 3 "
							"replicants.\n";

const OptionsCase kOptionsCases[] = {
	{"ListFirst", {"--list", "--text", "7", "x"}, kListed, ""},
	{"ListLast", {"--text", "7", "x", "--list"}, kListed, ""},
	{"ListInPlaceOfTheText", {"--text", "7", "--list"}, kListed, ""},
	{"ShortForm", {"--text", "7", "x", "-l"}, kListed, ""},
	{"TextWithoutText", {"--text", "7"}, kMissing, ""},
	{"ListThenTextWithoutText", {"--list", "--text", "7"}, kMissing, ""},
	{"ShortHelp", {"-h"}, kUsage, ""},
	{"LongHelp", {"--help"}, kUsage, ""},
	{"HelpAfterList", {"--list", "--help"}, kUsage, ""},
	{"TextHasNoShortForm", {"-t"}, kUsage, "invalid option -- 't'"},
	{"TextWithoutID", {"--text"}, kUsage, "option '--text' requires an argument"},
	{"UnknownOption", {"--bogus", "--list"}, kUsage, "unrecognized option '--bogus'"},
};

}  // namespace

// Whatever the command line, no text changes: --list wins over --text, and
// the usage paths contact nothing.
TEST_P(HostOptionsTest, ListsOrPrintsTheUsageAndSetsNothing)
{
	const OptionsCase& test = GetParam();
	WriteShelf({"1 clock", "3 desknote hi", "7 desknote seven"});
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<Seen> before = Walk();
	ClientRun run = RunClient(test.arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(test.out, run.out);
	if (test.diagnostic.empty())
		EXPECT_EQ("", run.err);
	else
		EXPECT_NE(std::string::npos, run.err.find(test.diagnostic)) << run.err;
	EXPECT_EQ(before, Walk());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, HostOptionsTest, testing::ValuesIn(kOptionsCases),
	[](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

// A replicant made by a creator learns its ID from the first command sent
// to its place, says so, and carries that command out.
TEST_F(HostFixture, ANewReplicantLearnsItsIDFromTheFirstCommand)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(ClockArchive(), BPoint(10, 10)));
	ASSERT_EQ(2, CreateID(NoteArchive("fresh"), BPoint(10, 40)));
	EXPECT_EQ("2: fresh\nThere are 1 desknote replicants out of 2 replicants.\n",
		RunClient({"--list"}).out);
	EXPECT_TRUE(WaitUntil([&] { return HostOut() == "I am 2\n"; })) << HostOut();
	EXPECT_EQ("", RunClient({"--text", "2", "learnt"}).out);
	EXPECT_EQ("2: learnt\nThere are 1 desknote replicants out of 2 replicants.\n",
		RunClient({"--list"}).out);
}

TEST_F(HostFixture, WithoutAHostTheClientSaysTheShelfIsMissing)
{
	ClientRun list = RunClient({"--list"});
	EXPECT_TRUE(list.ExitedWithZero());
	EXPECT_EQ(std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n",
		list.out);
	EXPECT_EQ(std::string(kNoShelf) + "Replicant [3] not found. Try desknote --list\n",
		RunClient({"--text", "3", "x"}).out);
}

// A client waiting on the host gets its error as soon as the host dies.
TEST_F(HostFixture, AClientWaitingOnADyingHostEndsAtOnce)
{
	WriteShelf({"3 desknote hi"});
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	fHost.Signal(SIGSTOP);
	ChildProcess client;
	std::string out = fSession.Root() + "/waiting.out";
	ASSERT_TRUE(client.Start(BuiltProgram("desknote"), {"--list"}, out));
	// It asks the host and blocks on the answer (its main thread reads it).
	ASSERT_TRUE(WaitUntil([&] {
		return ThreadStaysAsleep(client.Pid(), client.Pid(), std::chrono::milliseconds(200));
	}));
	ASSERT_TRUE(client.Running()) << "the client did not wait for the stopped host";

	fHost.Kill();
	int status = client.Wait(std::chrono::milliseconds(3000));
	ASSERT_NE(-1, status) << "the client still waits for a dead host";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n",
		ReadFile(out));
}

// Once its clients are done and the last change is saved, neither the host
// nor the display server wakes up again: not while a team that talked to it
// stays connected either.
TEST_F(HostFixture, OnceTheClientsAreDoneTheHostAndTheServerSleep)
{
	WriteShelf({"3 desknote hi", "4 desknote there"});
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	for (int i = 0; i < 3; i++) {
		ASSERT_TRUE(RunClient({"--list"}).ExitedWithZero());
		ASSERT_TRUE(RunClient({"--text", "3", "round " + std::to_string(i)}).ExitedWithZero());
		ASSERT_TRUE(QueryShelf());
	}

	// The last change reaches the save file within about a second.
	ASSERT_TRUE(WaitUntil([&] {
		return ReadFile(ShelfPath()).find("round 2") != std::string::npos;
	})) << HostErr();
	// Once both have settled, 0.7 s pass with no thread of either waking
	// up.
	ASSERT_TRUE(WaitUntilQuiet(fHost.Pid(), std::chrono::milliseconds(300)));
	ASSERT_TRUE(WaitUntilQuiet(fServer.Pid(), std::chrono::milliseconds(300)));
	long host = ContextSwitches(fHost.Pid());
	long server = ContextSwitches(fServer.Pid());
	ASSERT_GT(host, 0);
	ASSERT_GT(server, 0);
	std::this_thread::sleep_for(std::chrono::milliseconds(700));
	EXPECT_EQ(ContextSwitches(fHost.Pid()), host);
	EXPECT_EQ(ContextSwitches(fServer.Pid()), server);
}

// desknote against a missing, dying or stalled Tracker: every wait ends, the
// lines printed so far stay, the exit status is 0; and what the running
// client maps.

#include "ClientFixture.h"

#include <fstream>

using namespace client_test;

namespace {

const char* kNoShelf = "shelf_messenger not found (Bad port ID)\n";

struct NoHostCase {
	const char* name;
	std::vector<std::string> arguments;
	std::string out;
};

void PrintTo(const NoHostCase& test, std::ostream* out)
{
	*out << test.name;
}

class NoHostTest : public ClientTest, public testing::WithParamInterface<NoHostCase> {};

const NoHostCase kNoHostCases[] = {
	{"List", {"--list"},
		std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n"},
	{"Text", {"--text", "3", "x"},
		std::string(kNoShelf) + "Replicant [3] not found. Try desknote --list\n"},
};

}  // namespace

TEST_P(NoHostTest, ReportsTheShelfMissing)
{
	ClientRun run = RunClient(GetParam().arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, GetParam().out);
	EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(WithoutTracker, NoHostTest, testing::ValuesIn(kNoHostCases),
	[](const testing::TestParamInfo<NoHostCase>& info) { return info.param.name; });

namespace {

// The host aborts on its N-th message. With the shelf below its messages
// are, for --list: 1 and 2 the messenger query (application, then window),
// 3 ID of 0, 4 name of 3, 5 text of 3, 6 ID of 1, 7 name of 5, 8 text of 5;
// for --text 7: 3 ID of 0, 4 ID of 1.
struct DyingCase {
	const char* name;
	int dieAt;
	std::vector<std::string> arguments;
	std::string out;
};

void PrintTo(const DyingCase& test, std::ostream* out)
{
	*out << test.name;
}

class DyingHostTest : public ClientTest, public testing::WithParamInterface<DyingCase> {};

const DyingCase kDyingCases[] = {
	{"InTheMessengerQuery", 1, {"--list"},
		std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n"},
	{"InTheForwardedMessengerQuery", 2, {"--list"},
		std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n"},
	{"InTheFirstIDQuery", 3, {"--list"},
		std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n"},
	// A failed name query skips the replicant; the next ID query fails.
	{"InANameQuery", 7, {"--list"},
		"3: hi\n" + std::string(kNoShelf)
			+ "There are 1 desknote replicants out of 2 replicants.\n"},
	// A text replicant that gave no text still counts.
	{"InAGetText", 8, {"--list"},
		"3: hi\n" + std::string(kNoShelf)
			+ "There are 2 desknote replicants out of 2 replicants.\n"},
	{"InTheTextWalk", 4, {"--text", "7", "x"},
		std::string(kNoShelf) + "Replicant [7] not found. Try desknote --list\n"},
};

}  // namespace

TEST_P(DyingHostTest, EndsTheWalkWithTheLinesSoFar)
{
	const DyingCase& test = GetParam();
	StartHostWith({"3 desknote hi", "5 desknote there", "7 desknote again"},
		{"--die-at", std::to_string(test.dieAt)});
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient(test.arguments);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, test.out);
	EXPECT_EQ(run.err, "");
	EXPECT_EQ(HostLog().size(), (size_t)test.dieAt) << "the host died elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Host, DyingHostTest, testing::ValuesIn(kDyingCases),
	[](const testing::TestParamInfo<DyingCase>& info) { return info.param.name; });

// The client waits while the host holds its first query; meanwhile its
// mappings show the messaging kits and nothing of the drawing and text
// stack. Killing the host ends the wait.
TEST_F(ClientTest, StalledHostHoldsAClientThatMapsOnlyTheMessagingKits)
{
	StartHostWith({"3 desknote hi"}, {"--hold-at", "1"});
	ASSERT_FALSE(HasFatalFailure());
	ChildProcess client;
	std::string out = fSession.Root() + "/client.out";
	ASSERT_TRUE(client.Start(BuiltProgram("desknote"), {"--list"}, out));
	ASSERT_TRUE(WaitUntil([&] { return HostLog().size() == 1; }));
	ASSERT_TRUE(client.Running());

	std::ifstream maps("/proc/" + std::to_string(client.Pid()) + "/maps");
	std::string mapped((std::istreambuf_iterator<char>(maps)),
		std::istreambuf_iterator<char>());
	EXPECT_NE(mapped.find("/libbe.so"), std::string::npos) << mapped;
	for (const char* library : {"libbe_interface", "libpixman", "libfreetype", "libharfbuzz",
			 "libfontconfig", "libSDL2", "libpng"})
		EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is mapped";

	fHost.Kill();
	int status = client.Wait(std::chrono::milliseconds(5000));
	ASSERT_NE(status, -1) << "the client still waits for a dead host";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(ReadFile(out),
		std::string(kNoShelf) + "There are 0 desknote replicants out of 0 replicants.\n");
}

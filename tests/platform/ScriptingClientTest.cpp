// A generic scripting client (scripting_client, written on the platform's
// API alone) against the real desktop host: the suites and property tables
// of the application, the Desktop window, PoseView, the shelf and a
// replicant; counts, gets by index, reverse index, name and ID; deletes;
// and the platform's answers to bad indexes, names and properties
// (B_MESSAGE_NOT_UNDERSTOOD with "error" and "message").

#include "HostFixture.h"

#include <stdio.h>

#include <algorithm>
#include <sstream>

using namespace desktop_host_test;

namespace {

// The signature that Target in the client turns into a messenger. It is also the name the host
// gives back for its "Name" property.
const char* const kTracker = "application/x-vnd.Be-TRAK";
// Innermost specifier first, as the client reads them, with a leading "of". Code that appends the
// path straight after another specifier copies it whole. Code that puts it right after a verb, or
// after an "of" of its own, starts at begin() + 1.
const std::vector<std::string> kShelfPath = {"of", "Shelf", "of", "View", "PoseView", "of",
	"Window", "Desktop"};

// These constants are whole lines as the client prints them, with the two spaces of a top-level
// field and no newline. The tests compare complete output, so a change in the printer's format
// shows up here first.
const char* const kOK = "  error ('LONG'): 0 (No error)";
const char* const kBadIndex =
	"  error ('LONG'): -2147483645 (Index not in range for the data set)";
// An unknown window name, or a view name, ends in this error. An unknown replicant name is
// answered with kBadIndex instead.
const char* const kNameNotFound = "  error ('LONG'): -2147483641 (Name not found)";
const char* const kBadSyntax = "  error ('LONG'): -2147475448 (Bad script syntax)";
const char* const kNoReplicant =
	"  message ('CSTR'): \"Cannot find replicant at/with specified index/name.\"";
const char* const kNoView =
	"  message ('CSTR'): \"Cannot find view at/with specified index/name.\"";
const char* const kNotUnderstood = "  message ('CSTR'): \"Didn't understand the specifier(s)\"";

// Splits at newlines and drops them. Output that ends in a newline gives no empty last element, so
// back() is the last line printed. Empty output gives an empty vector, so callers that take [0] or
// back() need at least one line.
std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// The suites a getsuites reply lists, in order.
std::vector<std::string> Suites(const std::string& out)
{
	std::vector<std::string> suites;
	for (const std::string& line : Lines(out)) {
		// The text searched for is 11 characters long, and the closing quote is one more, which
		// gives the 11 and 12 below. For a first suite of "suite/vnd.Be-shelf", quote is 12 and
		// the line has 42 characters, so 42 - 12 - 12 = 18 are taken, the length of the name.
		size_t quote = line.find("('CSTR'): \"");
		if (line.rfind("  suites", 0) == 0 && quote != std::string::npos)
			suites.push_back(line.substr(quote + 11, line.size() - quote - 12));
	}
	return suites;
}

// The property names of the index-th property table of a suites reply.
std::vector<std::string> Properties(const std::string& out, int index)
{
	// Names come back in table order, and a name with several rows is repeated, as "Replicant" is
	// for the shelf. An index with no table gives an empty list, because the search then runs off
	// the end of the lines.
	std::vector<std::string> names;
	std::vector<std::string> lines = Lines(out);
	// The printer writes an index only for a field of several values, so this prefix matches only
	// in a reply with two or more tables. The levels tested have two or three suites each.
	std::string start = "  messages[" + std::to_string(index) + "] ('SCTD'): ";
	size_t i = 0;
	while (i < lines.size() && lines[i].rfind(start, 0) != 0)
		i++;
	// The header and the rule, then a line per property and its usage.
	for (i += 3; i < lines.size() && !(lines[i].rfind("  ", 0) == 0 && lines[i][2] != ' ');
		 i++) {
		// A property's row starts in the first column, while usage lines are indented. The loop
		// ends at a line with exactly two leading spaces, which is the next top-level field.
		if (lines[i][0] != ' ')
			names.push_back(lines[i].substr(0, lines[i].find(' ')));
	}
	return names;
}

int CountTables(const std::string& out)
{
	// The type is checked as well as the field name, so an entry of "messages" that is not a
	// property table does not count. Each match adds 1 through the bool's conversion to int.
	int tables = 0;
	for (const std::string& line : Lines(out))
		tables += line.rfind("  messages", 0) == 0
			&& line.find("('SCTD')") != std::string::npos;
	return tables;
}

// Starts a host whose Desktop shelf holds three replicants and runs scripting_client against it as
// a separate process. The tests rely on the order of creation: clock, first note and second note
// are indexes 0, 1 and 2.
class ScriptingClientTest : public HostFixture {
protected:
	void SetUp() override
	{
		HostFixture::SetUp();
		// An ASSERT that fails in a called function returns from that function only, so SetUp has
		// to check and stop by itself.
		ASSERT_FALSE(HasFatalFailure());
		StartHost();
		ASSERT_FALSE(HasFatalFailure());
		fClock = CreateID(ClockArchive(), BPoint(0, 0));
		fNote = CreateID(NoteArchive("first"), BPoint(100, 0));
		fLast = CreateID(NoteArchive("second"), BPoint(200, 0));
		// Only the last ID is checked here, but the ID lookups and the create test below build on
		// these values.
		ASSERT_GT(fLast, 0);
	}

	// Runs the client; its output when it ended with status 0.
	std::string Script(std::vector<std::string> arguments, int expectedStatus = 0)
	{
		ChildProcess client;
		// Numbers the output files, so a run never reads what an earlier run of the same test
		// wrote.
		fRuns++;
		std::string out = fSession.Root() + "/script" + std::to_string(fRuns) + ".out";
		std::string err = fSession.Root() + "/script" + std::to_string(fRuns) + ".err";
		EXPECT_TRUE(client.Start(BuiltProgram("scripting_client"), arguments, out, err));
		// The client waits up to 10 seconds to deliver and 10 more for the reply. The 30 seconds
		// here let it give up first and report status 2 itself.
		int status = client.Wait(std::chrono::milliseconds(30000));
		// EXPECT and not ASSERT, since the function returns a value and ASSERT works only in
		// functions that return void.
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedStatus)
			<< "status " << status << ": " << ReadFile(err);
		return ReadFile(out);
	}

	// The client's arguments for a verb and specifiers of the Desktop shelf.
	std::string OnShelf(const char* verb, std::vector<std::string> specifiers)
	{
		// With "count" and {"Replicant"} this runs: count Replicant of Shelf of View PoseView of
		// Window Desktop. With no specifiers the shelf follows the verb directly.
		std::vector<std::string> arguments = {kTracker, verb};
		arguments.insert(arguments.end(), specifiers.begin(), specifiers.end());
		if (!specifiers.empty())
			arguments.push_back("of");
		arguments.insert(arguments.end(), kShelfPath.begin() + 1, kShelfPath.end());
		return Script(arguments);
	}

	// The IDs of the replicants at index 0, 1 and 2 when a test begins. Deleting one shifts the
	// indexes but not the IDs.
	int32 fClock = -1;
	int32 fNote = -1;
	int32 fLast = -1;
	int fRuns = 0;
};

// The format must hold exactly one %d, and the result is cut at 127 characters.
std::string Line(const char* format, int32 value)
{
	char line[128];
	snprintf(line, sizeof(line), format, (int)value);
	return line;
}

}  // namespace

TEST_F(ScriptingClientTest, EveryLevelListsItsSuitesWithAPropertyTableEach)
{
	// One object of the scripting hierarchy: the path to it without a leading "of", its suites in
	// reply order, and the property names in the first suite's table.
	struct Level {
		std::vector<std::string> specifiers;
		std::vector<std::string> suites;
		std::vector<std::string> ownProperties;
	};
	const std::vector<std::string> kDesktop = {"Window", "Desktop"};
	const std::vector<std::string> kPoseView = {"View", "PoseView", "of", "Window", "Desktop"};
	// Drops the leading "of", because the loop below adds one after the verb for every level that
	// has specifiers.
	std::vector<std::string> shelf(kShelfPath.begin() + 1, kShelfPath.end());
	std::vector<std::string> replicant = {"Replicant", "0", "of"};
	replicant.insert(replicant.end(), shelf.begin(), shelf.end());
	const Level kLevels[] = {
		{{}, {"suite/vnd.Be-application", "suite/vnd.Be-looper", "suite/vnd.Be-handler"},
			{"Window", "Window", "Name"}},
		{kDesktop, {"suite/vnd.Be-window", "suite/vnd.Be-looper", "suite/vnd.Be-handler"},
			{"Frame", "Title", "Hidden", "Workspaces", "Flags", "Look", "Feel", "View"}},
		{kPoseView,
			{"suite/vnd.Be-container-view", "suite/vnd.Be-view", "suite/vnd.Be-handler"},
			{"Shelf", "View", "View"}},
		{shelf, {"suite/vnd.Be-shelf", "suite/vnd.Be-handler"},
			{"Replicant", "Replicant", "Replicant"}},
		{replicant, {"suite/vnd.Be-replicant", "suite/vnd.Be-handler"},
			{"ID", "Name", "Signature", "View"}},
	};
	for (const Level& level : kLevels) {
		SCOPED_TRACE(level.suites[0]);
		std::vector<std::string> arguments = {kTracker, "getsuites"};
		if (!level.specifiers.empty())
			arguments.push_back("of");
		arguments.insert(arguments.end(), level.specifiers.begin(), level.specifiers.end());
		std::string out = Script(arguments);
		EXPECT_EQ("reply 'RPLY'", Lines(out)[0]) << out;
		EXPECT_EQ(level.suites, Suites(out)) << out;
		EXPECT_EQ((int)level.suites.size(), CountTables(out)) << out;
		EXPECT_EQ(level.ownProperties, Properties(out, 0)) << out;
		// Each level ends with the handler suite, so the last table is the handler's. For the
		// shelf, with two suites, that is index 1.
		EXPECT_EQ((std::vector<std::string>{"Suites", "Messenger", "InternalName"}),
			Properties(out, (int)level.suites.size() - 1))
			<< out;
		EXPECT_EQ(kOK, Lines(out).back());

		// GET "Suites" carries the same.
		arguments[1] = "get";
		// Turns "getsuites of Window Desktop" into "get Suites of Window Desktop", and a bare
		// "getsuites" into "get Suites". The reply must be the same text.
		arguments.insert(arguments.begin() + 2, "Suites");
		if (level.specifiers.empty())
			arguments.erase(arguments.begin() + 3, arguments.end());
		EXPECT_EQ(out, Script(arguments));
	}
}

TEST_F(ScriptingClientTest, CountsAndGetsByIndexReverseIndexNameAndID)
{
	std::string out = OnShelf("count", {"Replicant"});
	EXPECT_EQ("reply 'RPLY'\n  result ('LONG'): 3\n" + std::string(kOK) + "\n", out);

	out = OnShelf("get", {"ID", "of", "Replicant", "0"});
	EXPECT_EQ("reply 'RPLY'\n" + Line("  result ('LONG'): %d", fClock) + "\n" + kOK + "\n",
		out);
	// Reverse index 1 is the last.
	out = OnShelf("get", {"ID", "of", "Replicant", "-1"});
	EXPECT_EQ("reply 'RPLY'\n" + Line("  result ('LONG'): %d", fLast) + "\n" + kOK + "\n", out);
	// "clock" is neither a keyword nor a number, so the client sends it as a name specifier.
	out = OnShelf("get", {"ID", "of", "Replicant", "clock"});
	EXPECT_EQ("reply 'RPLY'\n" + Line("  result ('LONG'): %d", fClock) + "\n" + kOK + "\n",
		out);
	// The word "id" is needed, since a bare number would be sent as an index.
	out = OnShelf("get", {"Name", "of", "Replicant", "id", std::to_string(fNote)});
	EXPECT_EQ("reply 'RPLY'\n  result ('CSTR'): \"desknote\"\n" + std::string(kOK) + "\n", out);
	out = OnShelf("get", {"Signature", "of", "Replicant", "1"});
	EXPECT_EQ("reply 'RPLY'\n  result ('CSTR'): \"" + std::string(kTestSignature) + "\"\n" + kOK
			+ "\n",
		out);

	// The replicant itself: its archive.
	out = OnShelf("get", {"Replicant", "2"});
	// The archive is a nested message, so its fields are printed two spaces deeper than the result
	// line. Index 2 is the note created with the text "second".
	EXPECT_NE(std::string::npos, out.find("  result ('MSGG'): BMessage('ARCV')\n")) << out;
	EXPECT_NE(std::string::npos, out.find("    text ('CSTR'): \"second\"\n")) << out;

	// The views of the container, counted and reached by index and name.
	out = Script(
		{kTracker, "count", "View", "of", "View", "PoseView", "of", "Window", "Desktop"});
	EXPECT_EQ("reply 'RPLY'\n  result ('LONG'): 3\n" + std::string(kOK) + "\n", out);
	// View 1 is the first note, created at (100, 0). The right and bottom edges of a BRect are
	// inclusive, so 100 to 179 is 80 wide and 0 to 19 is 20 high.
	out = Script({kTracker, "get", "Frame", "of", "View", "1", "of", "View", "PoseView", "of",
		"Window", "Desktop"});
	EXPECT_EQ("reply 'RPLY'\n  result ('RECT'): BRect(100, 0, 179, 19)\n" + std::string(kOK)
			+ "\n",
		out);
	// Three routes to the clock's view: by name straight from the window, by name through
	// PoseView, and by reverse index 3 of 3 views, which is index 0.
	for (std::vector<std::string> arguments :
		{std::vector<std::string>{kTracker, "get", "Frame", "of", "View", "clock", "of",
			 "Window", "Desktop"},
			std::vector<std::string>{kTracker, "get", "Frame", "of", "View", "clock", "of",
				"View", "PoseView", "of", "Window", "Desktop"},
			std::vector<std::string>{kTracker, "get", "Frame", "of", "View", "-3", "of", "View",
				"PoseView", "of", "Window", "Desktop"}}) {
		out = Script(arguments);
		EXPECT_EQ("reply 'RPLY'\n  result ('RECT'): BRect(0, 0, 39, 19)\n" + std::string(kOK)
				+ "\n",
			out);
	}
	out = Script({kTracker, "count", "Window"});
	EXPECT_EQ("reply 'RPLY'\n  result ('LONG'): 1\n" + std::string(kOK) + "\n", out);
	out = Script({kTracker, "get", "Title", "of", "Window", "0"});
	EXPECT_EQ("reply 'RPLY'\n  result ('CSTR'): \"Desktop\"\n" + std::string(kOK) + "\n", out);
}

TEST_F(ScriptingClientTest, SpecifiersThatEndOnAHandlerGiveItsMessenger)
{
	// None of these paths ends on a property with a value of its own, so the answer is a messenger
	// for the object reached. The first path is empty and reaches the application itself.
	for (std::vector<std::string> arguments : {std::vector<std::string>{kTracker, "get"},
			 std::vector<std::string>{kTracker, "get", "Window", "Desktop"},
			 std::vector<std::string>{kTracker, "get", "View", "PoseView", "of", "Window",
				 "Desktop"},
			 std::vector<std::string>{kTracker, "get", "View", "of", "Replicant", "0", "of",
				 "Shelf", "of", "View", "PoseView", "of", "Window", "Desktop"}}) {
		std::string out = Script(arguments);
		// The team must be the host's process, since all these objects live there.
		EXPECT_EQ(0u,
			out.find("reply 'RPLY'\n  result ('MSNG'): BMessenger(team "
				+ std::to_string(fHost.Pid()) + ", valid)\n"))
			<< out;
		EXPECT_EQ(kOK, Lines(out).back());
	}
}

TEST_F(ScriptingClientTest, DeletesAReplicantByIndexAndByID)
{
	std::string out = OnShelf("delete", {"Replicant", "0"});
	EXPECT_EQ("reply 'RPLY'\n" + std::string(kOK) + "\n", out);
	// The first delete moved this replicant from index 2 to index 1, but its ID still finds it.
	out = OnShelf("delete", {"Replicant", "id", std::to_string(fLast)});
	EXPECT_EQ("reply 'RPLY'\n" + std::string(kOK) + "\n", out);
	out = OnShelf("count", {"Replicant"});
	EXPECT_EQ("reply 'RPLY'\n  result ('LONG'): 1\n" + std::string(kOK) + "\n", out);
	// Only the first note is left, now at index 0 with its old ID.
	out = OnShelf("get", {"ID", "of", "Replicant", "0"});
	EXPECT_EQ("reply 'RPLY'\n" + Line("  result ('LONG'): %d", fNote) + "\n" + kOK + "\n", out);
	// Gone is gone.
	out = OnShelf("delete", {"Replicant", "id", std::to_string(fLast)});
	// An ID that is no longer on the shelf is answered like an index out of range.
	EXPECT_EQ("reply 'MNOT'\n" + std::string(kBadIndex) + "\n" + kNoReplicant + "\n", out);
}

TEST_F(ScriptingClientTest, CreatesAReplicantFromAnArchiveFile)
{
	// A 30 by 10 frame differs from the 40 by 20 of the clock made in SetUp, so the frame read at
	// the end shows that this archive was used.
	BMessage archive = ClockArchive(BRect(0, 0, 29, 9));
	std::string path = fSession.Root() + "/clock.archive";
	std::vector<char> bytes = Flat(archive);
	FILE* file = fopen(path.c_str(), "w");
	ASSERT_NE(nullptr, file);
	ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), file));
	// Closing flushes the buffered bytes, which must be in the file before the client reads it.
	fclose(file);

	std::vector<std::string> arguments = {kTracker, "create", "Replicant"};
	arguments.insert(arguments.end(), kShelfPath.begin(), kShelfPath.end());
	// "with" comes last because the client takes every argument after it as name=value. The @
	// makes it add the file's message under "data", and the other value becomes a BPoint.
	arguments.insert(arguments.end(), {"with", "data=@" + path, "location=BPoint(300,40)"});
	std::string out = Script(arguments);
	// The host gives out IDs in rising order, so the new replicant gets the one after fLast.
	EXPECT_EQ("reply 'RPLY'\n" + Line("  id ('LONG'): %d", fLast + 1) + "\n" + kOK + "\n", out);
	out = OnShelf("get",
		{"Frame", "of", "View", "of", "Replicant", "id", std::to_string(fLast + 1)});
	// The archive's frame moved to the location asked for: 300 + 29 = 329 and 40 + 9 = 49.
	EXPECT_EQ("reply 'RPLY'\n  result ('RECT'): BRect(300, 40, 329, 49)\n" + std::string(kOK)
			+ "\n",
		out);
}

TEST_F(ScriptingClientTest, BadIndexesNamesAndPropertiesAreNotUnderstood)
{
	struct Case {
		std::vector<std::string> arguments;
		std::string reply;
	};
	// Here the verb is the first element of the list, and the path's own leading "of" joins it to
	// the shelf.
	auto shelf = [](std::vector<std::string> specifiers) {
		std::vector<std::string> arguments = {kTracker};
		arguments.insert(arguments.end(), specifiers.begin(), specifiers.end());
		arguments.insert(arguments.end(), kShelfPath.begin(), kShelfPath.end());
		return arguments;
	};
	const std::string notFound = "reply 'MNOT'\n" + std::string(kBadIndex) + "\n" + kNoReplicant
		+ "\n";
	const std::string notUnderstood = "reply 'MNOT'\n" + std::string(kBadSyntax) + "\n"
		+ kNotUnderstood + "\n";
	// With three replicants, index 3 is one past the last and reverse index 4 one before the
	// first. "-0" is sent as reverse index 0, which matches nothing because the last item is 1.
	// "Name" is in the application's table but cannot be set, and a shelf is reached through
	// PoseView, not from the window.
	const Case kCases[] = {
		{shelf({"get", "ID", "of", "Replicant", "3"}), notFound},
		{shelf({"get", "ID", "of", "Replicant", "-4"}), notFound},
		{shelf({"get", "ID", "of", "Replicant", "-0"}), notFound},
		{shelf({"get", "Replicant", "nobody"}), notFound},
		{shelf({"delete", "Replicant", "id", "999"}), notFound},
		{{kTracker, "get", "Window", "7"},
			"reply 'MNOT'\n" + std::string(kBadIndex)
				+ "\n  message ('CSTR'): \"Index not in range for the data set\"\n"},
		{{kTracker, "get", "Title", "of", "Window", "Nowhere"},
			"reply 'MNOT'\n" + std::string(kNameNotFound)
				+ "\n  message ('CSTR'): \"Name not found\"\n"},
		{{kTracker, "get", "Frame", "of", "View", "Nothing", "of", "Window", "Desktop"},
			"reply 'MNOT'\n" + std::string(kNameNotFound) + "\n" + kNoView + "\n"},
		{{kTracker, "get", "Frame", "of", "View", "9", "of", "View", "PoseView", "of", "Window",
			 "Desktop"},
			"reply 'MNOT'\n" + std::string(kBadIndex) + "\n" + kNoView + "\n"},
		{{kTracker, "get", "Colour", "of", "Window", "Desktop"}, notUnderstood},
		{{kTracker, "set", "Name", "to", "x"}, notUnderstood},
		{{kTracker, "get", "Shelf", "of", "Window", "Desktop"}, notUnderstood},
		{{kTracker, "get", "Messenger", "of", "Shelf", "of", "View", "clock", "of", "Window",
			 "Desktop"},
			"reply 'MNOT'\n" + std::string(kNameNotFound)
				+ "\n  message ('CSTR'): \"This window doesn't have a shelf\"\n"},
		{shelf({"get", "Colour", "of", "Replicant", "0"}), notUnderstood},
		{{kTracker, "set", "Replicant", "0", "of", "Shelf", "of", "View", "PoseView", "of",
			 "Window", "Desktop", "to", "1"},
			notUnderstood},
	};
	for (const Case& test : kCases) {
		std::string command;
		for (const std::string& argument : test.arguments)
			command += argument + " ";
		// Adds the command line to a failure's message, since all cases share one EXPECT.
		SCOPED_TRACE(command);
		EXPECT_EQ(test.reply, Script(test.arguments));
	}
}

TEST_F(ScriptingClientTest, AnApplicationIsReachedByItsTeamID)
{
	// The client parses an all-digit application as a team and builds the messenger from it
	// without a signature. The server's team below has no application to reach, so the client ends
	// with status 2.
	std::string out = Script({std::to_string(fHost.Pid()), "get", "Name"});
	EXPECT_EQ("reply 'RPLY'\n  result ('CSTR'): \"application/x-vnd.Be-TRAK\"\n"
			+ std::string(kOK) + "\n",
		out);
	// A process that runs no application.
	Script({std::to_string(fServer.Pid()), "get", "Name"}, 2);
}

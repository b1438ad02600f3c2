// A roster lister and a quit command, written on the platform's API alone
// (roster_list, scripting_client), against running applications: each
// application's team, port, flags from its resources and executable as an
// entry_ref; the executable the database records; B_QUIT_REQUESTED by
// signature.

#include "HostFixture.h"

#include <Entry.h>

#include <limits.h>
#include <stdlib.h>

using namespace desktop_host_test;

namespace {

class RosterTest : public HostFixture {
protected:
	std::string Run(const char* program, std::vector<std::string> arguments,
		int expectedStatus = 0)
	{
		ChildProcess child;
		fRuns++;
		std::string out = fSession.Root() + "/run" + std::to_string(fRuns) + ".out";
		EXPECT_TRUE(child.Start(BuiltProgram(program), arguments, out));
		int status = child.Wait(std::chrono::milliseconds(30000));
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedStatus) << status;
		return ReadFile(out);
	}

	// The roster_list line of the team, or "".
	std::string LineOf(pid_t team)
	{
		std::istringstream lines(Run("roster_list", {}));
		std::string prefix = std::to_string(team) + " ";
		for (std::string line; std::getline(lines, line);) {
			if (line.rfind(prefix, 0) == 0)
				return line;
		}
		return "";
	}

	int fRuns = 0;
};

std::string RealPath(const std::string& path)
{
	char resolved[PATH_MAX];
	return realpath(path.c_str(), resolved) != NULL ? resolved : path;
}

}  // namespace

TEST_F(RosterTest, ListsEachApplicationWithItsFlagsAndExecutable)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ChildProcess background;
	ASSERT_TRUE(background.Start(BuiltProgram("platform_background_app"), {}));
	ASSERT_TRUE(WaitUntil([&] { return !LineOf(background.Pid()).empty(); }));

	pid_t host = fHost.Pid();
	std::string line = LineOf(host);
	std::string port = line.substr(0, line.find(" 0x"));
	port = port.substr(port.rfind(' ') + 1);
	EXPECT_EQ(std::to_string(host) + " " + std::to_string(host) + " " + port
			+ " 0x2 exclusive application/x-vnd.Be-TRAK "
			+ RealPath(BuiltProgram("desktop_host")),
		line);
	// Its own resources: B_MULTIPLE_LAUNCH | B_BACKGROUND_APP | B_ARGV_ONLY.
	std::string team = std::to_string(background.Pid());
	line = LineOf(background.Pid());
	EXPECT_EQ(0u, line.find(team + " " + team + " ")) << line;
	EXPECT_NE(std::string::npos,
		line.find(
			" 0xd multiple background argv-only application/x-vnd.desknote-background-test "
			+ RealPath(BuiltProgram("platform_background_app"))))
		<< line;

	// The database, in the platform's entry_ref form.
	EXPECT_EQ(RealPath(BuiltProgram("desktop_host")) + "\n",
		Run("roster_list", {"application/x-vnd.Be-TRAK"}));
	EXPECT_EQ("application/x-vnd.nobody: Application could not be found\n",
		Run("roster_list", {"application/x-vnd.nobody"}, 1));

	// A quit command: B_QUIT_REQUESTED by signature ends it.
	std::string out = Run("scripting_client",
		{"application/x-vnd.desknote-background-test", "quit"});
	EXPECT_EQ(0u, out.find("reply ")) << out;
	EXPECT_NE(-1, background.Wait(std::chrono::milliseconds(10000)));
	EXPECT_EQ("", LineOf(background.Pid()));
}

TEST_F(RosterTest, QuitAsksEveryTeamOfTheSignatureToQuit)
{
	// Two teams of one signature (it launches multiple), found by another
	// process through the roster and reached as BMessenger(NULL, team).
	ChildProcess first, second;
	ASSERT_TRUE(first.Start(BuiltProgram("platform_background_app"), {}));
	ASSERT_TRUE(second.Start(BuiltProgram("platform_background_app"), {}));
	ASSERT_TRUE(WaitUntil(
		[&] { return !LineOf(first.Pid()).empty() && !LineOf(second.Pid()).empty(); }));

	std::string out = Run("platform_quit", {"application/x-vnd.desknote-background-test"});
	const char* kSignature = "application/x-vnd.desknote-background-test";
	for (pid_t team : {first.Pid(), second.Pid()}) {
		EXPECT_NE(std::string::npos,
			out.find(std::string(kSignature) + " (team " + std::to_string(team)
				+ "): asked to quit\n"))
			<< out;
	}
	EXPECT_NE(-1, first.Wait(std::chrono::milliseconds(10000)));
	EXPECT_NE(-1, second.Wait(std::chrono::milliseconds(10000)));

	// Nothing runs under the signature any more.
	ChildProcess quit;
	std::string err = fSession.Root() + "/quit.err";
	ASSERT_TRUE(quit.Start(BuiltProgram("platform_quit"), {kSignature}, "", err));
	int status = quit.Wait(std::chrono::milliseconds(30000));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
	EXPECT_EQ(std::string(kSignature) + ": Operation on invalid team\n", ReadFile(err));
}

TEST_F(RosterTest, AnApplicationReadsItsResourcesAndInfoAndIsHandedRefs)
{
	ChildProcess background;
	std::string out = fSession.Root() + "/background.out";
	ASSERT_TRUE(background.Start(BuiltProgram("platform_background_app"), {}, out));
	ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).find('\n') != std::string::npos; }));
	EXPECT_EQ("ready: application/x-vnd.desknote-background-test, flags 0xd (No error)\n",
		ReadFile(out));

	// Documents to open, as a file manager hands them: B_REFS_RECEIVED with
	// "refs", to BMessenger(NULL, team).
	std::string first = RealPath(fSession.Root()) + "/first.txt";
	std::string second = RealPath(fSession.Root()) + "/second.txt";
	BMessage refs(B_REFS_RECEIVED);
	for (const std::string& path : {first, second}) {
		FILE* file = fopen(path.c_str(), "w");
		ASSERT_NE(nullptr, file);
		fclose(file);
		entry_ref ref;
		ASSERT_EQ(B_OK, get_ref_for_path(path.c_str(), &ref));
		refs.AddRef("refs", &ref);
	}
	BMessenger application(NULL, background.Pid());
	ASSERT_TRUE(application.IsValid());
	ASSERT_EQ(B_OK, application.SendMessage(&refs));
	ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).find(second) != std::string::npos; }));
	EXPECT_EQ("ready: application/x-vnd.desknote-background-test, flags 0xd (No error)\n"
			  "ref: "
			+ first + "\nref: " + second + "\n",
		ReadFile(out));

	ASSERT_EQ(B_OK, application.SendMessage(B_QUIT_REQUESTED));
	EXPECT_NE(-1, background.Wait(std::chrono::milliseconds(10000)));
}

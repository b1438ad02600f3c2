// A session started without a user manager, as the autostart entry and the
// creator's desktop entry start it (`deskctl session start`, `deskctl
// session creator`): the desktop entry brings up the whole session and the
// creator in it; a program killed outright comes back, the Desktop with its
// notes; one that keeps failing is given up after five starts a minute; and
// `deskctl session stop` ends everything, the supervisor included.
#include <DeskControl.h>
#include <TestSession.h>

#include "DesktopShelf.h"
#include "NoteOnShelf.h"

#include <Roster.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <set>
#include <string>

namespace {

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

const std::chrono::milliseconds kStartBound(60000);

bool Alive(pid_t pid)
{
	std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
	size_t end = stat.rfind(')');
	char state = 0;
	return pid > 0 && end != std::string::npos
		&& sscanf(stat.c_str() + end + 1, " %c", &state) == 1 && state != 'Z';
}

class SessionSupervisionTest : public testing::Test {
protected:
	void SetUp() override
	{
		// No user manager and no display: the session runs on its own,
		// headless.
		for (const char* name :
			{"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "DESKNOTE_DISPLAY"}) {
			const char* value = getenv(name);
			if (value != NULL)
				fSaved.push_back({name, value});
			unsetenv(name);
		}
	}

	void TearDown() override
	{
		// Whatever a failed check left: the session's processes are no
		// one's children once `session start` returns.
		RunDeskctl({"session", "stop"});
		for (pid_t pid : fSeen) {
			if (Alive(pid))
				kill(pid, SIGKILL);
		}
		for (auto& saved : fSaved)
			setenv(saved.first.c_str(), saved.second.c_str(), 1);
	}

	std::string Path(const std::string& name) { return fSession.Root() + "/" + name; }

	// Runs deskctl to its end; its exit status, or -1. What it printed is
	// in deskctl.out and deskctl.err.
	int RunDeskctl(const std::vector<std::string>& arguments)
	{
		ChildProcess deskctl;
		if (!deskctl.Start(BuiltProgram("deskctl"), arguments, Path("deskctl.out"),
				Path("deskctl.err")))
			return -1;
		int status = deskctl.Wait(std::chrono::milliseconds(150000));
		return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// `deskctl session start`; what the supervisor prints later goes to
	// start.err too.
	void StartSession()
	{
		ChildProcess start;
		ASSERT_TRUE(start.Start(BuiltProgram("deskctl"), {"session", "start"},
			Path("start.out"), Path("start.err")));
		int status = start.Wait(std::chrono::milliseconds(150000));
		ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< ReadFile(Path("start.err"));
		Remember();
	}

	// The supervisor, from the lock it holds, or -1.
	pid_t Supervisor()
	{
		std::string named = ReadFile(fSession.RuntimeDir() + "/session.lock");
		pid_t pid = (pid_t)atoi(named.c_str());
		return Alive(pid) ? pid : -1;
	}

	// The process that listens on the session's display socket, or -1.
	pid_t Server()
	{
		int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		struct sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		std::string path = DeskControl::DefaultPath();
		snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
		pid_t pid = -1;
		struct ucred credentials;
		socklen_t size = sizeof(credentials);
		if (connect(fd, (struct sockaddr*)&address, sizeof(address)) == 0
			&& getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
			pid = credentials.pid;
		close(fd);
		return pid;
	}

	// The Desktop's process once its shelf answers, or -1.
	pid_t Host()
	{
		BMessenger shelf;
		if (testing_support::FindDesktopShelf(&shelf, 2000000) != B_OK)
			return -1;
		return be_roster->TeamFor(testing_support::kDesktopSignature);
	}

	// Records the session's processes, for the tear-down.
	void Remember()
	{
		for (pid_t pid : {Supervisor(), Server(), Host()}) {
			if (pid > 0)
				fSeen.insert(pid);
		}
	}

	// desknote --list, run to its end.
	std::string List()
	{
		ChildProcess list;
		if (!list.Start(BuiltProgram("desknote"), {"--list"}, Path("list.out"),
				Path("list.err")))
			return "";
		list.Wait(std::chrono::milliseconds(30000));
		return ReadFile(Path("list.out"));
	}

	bool HasWindow(const std::string& title, team_id* team = NULL)
	{
		DeskControl control;
		std::vector<WindowInfo> windows;
		if (control.Connect() != B_OK || control.ListWindows(&windows) != B_OK)
			return false;
		for (const WindowInfo& window : windows) {
			if (window.title == title) {
				if (team != NULL)
					*team = window.team;
				return true;
			}
		}
		return false;
	}

	// Kills program outright and waits until a new one of the kind runs
	// (found by find, different from the one killed).
	pid_t KillAndWaitForAnother(pid_t program, const std::function<pid_t()>& find)
	{
		kill(program, SIGKILL);
		pid_t again = -1;
		WaitUntil(
			[&] {
			again = find();
			return again > 0 && again != program;
			},
			kStartBound);
		Remember();
		return again;
	}

	void ExpectStopped(pid_t supervisor, pid_t server, pid_t host)
	{
		ASSERT_EQ(0, RunDeskctl({"session", "stop"})) << ReadFile(Path("deskctl.err"));
		EXPECT_FALSE(Alive(supervisor));
		EXPECT_FALSE(Alive(server));
		EXPECT_FALSE(Alive(host));
		EXPECT_EQ(-1, Server());
	}

	PrivateSession fSession;
	std::vector<std::pair<std::string, std::string>> fSaved;
	std::set<pid_t> fSeen;
};

}  // namespace

// The desktop entry's command with no session running: the display server,
// the Desktop and the creator, whose window is the launched process's own.
TEST_F(SessionSupervisionTest, TheCreatorsEntryStartsTheSessionWhenNoneRuns)
{
	ASSERT_EQ(-1, Server());
	ChildProcess creator;
	ASSERT_TRUE(creator.Start(BuiltProgram("deskctl"), {"session", "creator"},
		Path("creator.out"), Path("creator.err")));
	team_id team = -1;
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote", &team); }, kStartBound))
		<< ReadFile(Path("creator.err"));
	Remember();
	EXPECT_EQ(creator.Pid(), team) << "the creator runs in place of the launcher";
	EXPECT_TRUE(HasWindow("Desktop"));
	pid_t supervisor = Supervisor();
	pid_t server = Server();
	pid_t host = Host();
	EXPECT_GT(supervisor, 0);
	EXPECT_GT(host, 0);

	// Launched again, it starts no second session: the same server and
	// Desktop, and a second creator.
	ChildProcess second;
	ASSERT_TRUE(second.Start(BuiltProgram("deskctl"), {"session", "creator"},
		Path("second.out"), Path("second.err")));
	ASSERT_TRUE(WaitUntil(
		[&] {
		DeskControl control;
		std::vector<WindowInfo> windows;
		if (control.Connect() != B_OK || control.ListWindows(&windows) != B_OK)
			return false;
		for (const WindowInfo& window : windows) {
			if (window.title == "desknote" && window.team == second.Pid())
				return true;
		}
		return false;
		},
		kStartBound))
		<< ReadFile(Path("second.err"));
	EXPECT_EQ(server, Server());
	EXPECT_EQ(host, Host());
	EXPECT_EQ(supervisor, Supervisor());

	ExpectStopped(supervisor, server, host);
}

// Killed outright, the desktop host comes back with its note; so does the
// display server, and the host with it.
TEST_F(SessionSupervisionTest, AProgramThatFailsIsStartedAgainWithItsNotes)
{
	StartSession();
	pid_t supervisor = Supervisor();
	pid_t server = Server();
	pid_t host = Host();
	EXPECT_GT(supervisor, 0);
	ASSERT_GT(server, 0);
	ASSERT_GT(host, 0);

	// The creator, run once, records where the note's code lies.
	ChildProcess creator;
	ASSERT_TRUE(
		creator.Start(BuiltProgram("desknote"), {}, Path("creator.out"), Path("creator.err")));
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote"); }));
	BMessenger shelf;
	ASSERT_EQ(B_OK, testing_support::FindDesktopShelf(&shelf, 5000000));
	ASSERT_EQ(B_OK,
		testing_support::CreateNoteOnShelf(shelf, "kept through a crash", BPoint(100, 80),
			5000000));
	std::string saved = fSession.Home() + "/.config/desknote/Desktop_shelf";
	ASSERT_TRUE(WaitUntil(
		[&] { return ReadFile(saved).find("kept through a crash") != std::string::npos; }));
	const std::string listing = "1: kept through a crash\n"
								"There are 1 desknote replicants out of 1 replicants.\n";
	ASSERT_EQ(listing, List());

	pid_t newHost = KillAndWaitForAnother(host, [&] { return Host(); });
	ASSERT_GT(newHost, 0) << ReadFile(Path("start.err"));
	EXPECT_EQ(listing, List());
	EXPECT_EQ(server, Server()) << "the server is left alone";
	std::string said = ReadFile(Path("start.err"));
	EXPECT_NE(std::string::npos,
		said.find("deskctl: the desktop host failed: it was killed by "))
		<< said;

	pid_t newServer = KillAndWaitForAnother(server, [&] { return Server(); });
	ASSERT_GT(newServer, 0) << ReadFile(Path("start.err"));
	pid_t thirdHost = -1;
	ASSERT_TRUE(WaitUntil(
		[&] {
		thirdHost = Host();
		return thirdHost > 0 && thirdHost != newHost;
		},
		kStartBound))
		<< ReadFile(Path("start.err"));
	Remember();
	EXPECT_FALSE(Alive(newHost)) << "the host of the lost server is stopped";
	EXPECT_TRUE(HasWindow("Desktop"));
	EXPECT_EQ(listing, List());
	EXPECT_EQ(supervisor, Supervisor());

	ExpectStopped(supervisor, newServer, thirdHost);
	EXPECT_NE(std::string::npos, ReadFile(saved).find("kept through a crash"));
}

// Five starts a minute: the host killed a fifth time stays down, says so,
// and the session goes on with its server.
TEST_F(SessionSupervisionTest, AProgramThatKeepsFailingIsGivenUp)
{
	StartSession();
	pid_t supervisor = Supervisor();
	pid_t server = Server();
	pid_t host = Host();
	ASSERT_GT(host, 0);
	for (int start = 2; start <= 5; start++) {
		host = KillAndWaitForAnother(host, [&] { return Host(); });
		ASSERT_GT(host, 0) << "start " << start << "\n" << ReadFile(Path("start.err"));
	}
	kill(host, SIGKILL);
	const std::string givenUp = "deskctl: the desktop host was started 5 times within 60 s; "
								"it is not started again\n";
	ASSERT_TRUE(WaitUntil([&] {
		return ReadFile(Path("start.err")).find(givenUp) != std::string::npos;
	})) << ReadFile(Path("start.err"));
	EXPECT_EQ(-1, Host());
	EXPECT_EQ(server, Server());
	EXPECT_EQ(supervisor, Supervisor());

	ExpectStopped(supervisor, server, host);
}

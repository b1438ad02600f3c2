// One session at a time: a second display server on the same runtime
// directory, servers started at once, and scripts/session.sh started while a
// session runs. What is refused says so and exits non-zero; what runs is
// left alone. A server says it listens only once clients can connect.
#include "ServerFixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <set>

namespace {

int ExitStatus(int status)
{
	return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Exists(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0;
}

// The processes whose parent is pid, and theirs, found in /proc.
void AddDescendants(pid_t pid, std::set<pid_t>* found)
{
	DIR* proc = opendir("/proc");
	if (proc == NULL)
		return;
	std::vector<pid_t> children;
	while (struct dirent* entry = readdir(proc)) {
		pid_t candidate = atoi(entry->d_name);
		if (candidate <= 0)
			continue;
		std::string stat = ReadFile("/proc/" + std::string(entry->d_name) + "/stat");
		size_t end = stat.rfind(')');
		int parent = 0;
		if (end != std::string::npos && sscanf(stat.c_str() + end + 1, " %*c %d", &parent) == 1
			&& parent == pid)
			children.push_back(candidate);
	}
	closedir(proc);
	for (pid_t child : children) {
		if (found->insert(child).second)
			AddDescendants(child, found);
	}
}

bool Alive(pid_t pid)
{
	std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
	size_t end = stat.rfind(')');
	char state = 0;
	return end != std::string::npos && sscanf(stat.c_str() + end + 1, " %c", &state) == 1
		&& state != 'Z';
}

}  // namespace

// The fixture's server runs; another one on the same runtime directory
// refuses without touching it.
TEST_F(ServerFixture, ASecondServerSaysOneRunsAndLeavesItAlone)
{
	TestClient& client = OpenClient("100,100,199,149", 0x3080c0, {"--title", "first"});
	for (const char* backend : {"headless", "auto"}) {
		std::string log = Session().Root() + "/second-" + backend + ".log";
		ChildProcess second;
		ASSERT_TRUE(second.Start(BuiltProgram("display_server"),
			{"--backend", backend, "--size", "320x200"}, "", log));
		EXPECT_EQ(1, ExitStatus(second.Wait())) << ReadFile(log);
		std::string said = ReadFile(log);
		EXPECT_NE(std::string::npos,
			said.find("display_server: another display server runs on " + Session().RuntimeDir()
				+ "/display\n"))
			<< said;
		EXPECT_EQ(std::string::npos, said.find("listening")) << said;
	}

	// The first still serves, its socket and its client untouched.
	EXPECT_TRUE(Exists(Session().RuntimeDir() + "/display"));
	DeskControl again;
	ASSERT_EQ(B_OK, again.Connect());
	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, again.ListWindows(&windows));
	ASSERT_EQ(1u, windows.size());
	EXPECT_EQ("first", windows[0].title);
	BRect frame;
	ASSERT_EQ(B_OK, again.ScreenFrame(&frame));
	EXPECT_EQ(kWidth - 1, frame.right);
	ASSERT_EQ(B_OK, again.Click(BPoint(120, 120)));
	EXPECT_TRUE(client.WaitFor("_MUP window=1 where=20,20")) << client.Output();

	// Stopped, it takes its socket and its lock file along.
	Server().Signal(SIGTERM);
	EXPECT_EQ(0, ExitStatus(Server().Wait()));
	EXPECT_FALSE(Exists(Session().RuntimeDir() + "/display"));
	EXPECT_FALSE(Exists(Session().RuntimeDir() + "/display.lock"));
}

// Servers started together on a fresh runtime directory: one serves, the
// others refuse; none says it listens but the one that does.
TEST(SessionStartTest, OfServersStartedAtOnceOneServesAndTheOthersRefuse)
{
	PrivateSession session;
	unsetenv("DESKNOTE_DISPLAY");
	const int kServers = 4;
	std::vector<std::unique_ptr<ChildProcess>> servers;
	std::vector<std::string> logs;
	for (int i = 0; i < kServers; i++) {
		logs.push_back(session.Root() + "/server" + std::to_string(i) + ".log");
		servers.emplace_back(new ChildProcess);
	}
	for (int i = 0; i < kServers; i++) {
		ASSERT_TRUE(servers[i]->Start(BuiltProgram("display_server"),
			{"--backend", "headless", "--size", "320x200"}, "", logs[i]));
	}

	// Each ends refused or says it listens.
	auto listening = [&](int i) {
		return ReadFile(logs[i]).find("listening") != std::string::npos;
	};
	std::vector<int> statuses(kServers, -2);
	ASSERT_TRUE(WaitUntil([&] {
		for (int i = 0; i < kServers; i++) {
			if (statuses[i] == -2 && !servers[i]->Running())
				statuses[i] = ExitStatus(servers[i]->Wait());
			if (statuses[i] == -2 && !listening(i))
				return false;
		}
		return true;
	}));
	int serving = -1;
	for (int i = 0; i < kServers; i++) {
		std::string said = ReadFile(logs[i]);
		if (statuses[i] == -2) {
			EXPECT_EQ(-1, serving) << "two serve:\n" << ReadFile(logs[serving]) << said;
			serving = i;
			continue;
		}
		EXPECT_EQ(1, statuses[i]) << said;
		EXPECT_NE(std::string::npos, said.find("another display server")) << said;
		EXPECT_FALSE(listening(i)) << said;
	}
	ASSERT_NE(-1, serving);
	DeskControl control;
	ASSERT_EQ(B_OK, control.Connect());
	BRect frame;
	ASSERT_EQ(B_OK, control.ScreenFrame(&frame));
	EXPECT_EQ(319, frame.right);
	EXPECT_TRUE(servers[serving]->Running());
}

// Whoever waits for the line can connect at once: it comes after the
// socket listens, not before.
TEST(SessionStartTest, AServerSaysItListensOnceClientsCanConnect)
{
	for (int round = 0; round < 3; round++) {
		PrivateSession session;
		unsetenv("DESKNOTE_DISPLAY");
		std::string log = session.Root() + "/server.log";
		ChildProcess server;
		ASSERT_TRUE(server.Start(BuiltProgram("display_server"),
			{"--backend", "headless", "--size", "320x200"}, "", log));
		ASSERT_TRUE(WaitUntil([&] {
			return ReadFile(log).find("listening on " + session.RuntimeDir() + "/display\n")
				!= std::string::npos;
		})) << ReadFile(log);
		DeskControl control;
		EXPECT_EQ(B_OK, control.Connect()) << "round " << round << "\n" << ReadFile(log);
	}
}

// scripts/session.sh, started while a session runs, says so and exits with
// status 1; the session that runs keeps its server, its Desktop and its
// creator, and stops cleanly later.
TEST(SessionStartTest, ASessionStartedWhileOneRunsSaysSoAndLeavesItAlone)
{
	PrivateSession session;
	unsetenv("DESKNOTE_DISPLAY");
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	setenv("DESKNOTE_BUILD_DIR", DESKNOTE_BINARY_DIR, 1);
	std::string script = std::string(DESKNOTE_SOURCE_DIR) + "/scripts/session.sh";
	std::string firstOut = session.Root() + "/first.out";
	std::string firstErr = session.Root() + "/first.err";
	ChildProcess first;
	ASSERT_TRUE(first.Start(script, {"--backend", "headless", "--size", "480x320"}, firstOut,
		firstErr));

	// Running: the Desktop and the creator have their windows.
	DeskControl control;
	std::vector<WindowInfo> before;
	auto titles = [](const std::vector<WindowInfo>& windows) {
		std::multiset<std::string> titles;
		for (const WindowInfo& window : windows)
			titles.insert(window.title);
		return titles;
	};
	bool connected = false;
	ASSERT_TRUE(WaitUntil(
		[&] {
		if (!connected)
			connected = control.Connect() == B_OK;
		if (!connected || control.ListWindows(&before) != B_OK)
			return false;
		std::multiset<std::string> seen = titles(before);
		return seen.count("Desktop") == 1 && seen.count("desknote") == 1
			&& ReadFile(firstOut).find("session: running") != std::string::npos;
		},
		std::chrono::milliseconds(30000)))
		<< ReadFile(firstOut) << ReadFile(firstErr) << before.size() << " windows";
	std::set<pid_t> processes;
	AddDescendants(first.Pid(), &processes);

	std::string secondErr = session.Root() + "/second.err";
	ChildProcess second;
	ASSERT_TRUE(second.Start(script, {"--backend", "headless"}, session.Root() + "/second.out",
		secondErr));
	EXPECT_EQ(1, ExitStatus(second.Wait(std::chrono::milliseconds(30000))))
		<< ReadFile(secondErr);
	EXPECT_NE(std::string::npos,
		ReadFile(secondErr).find("session: a desknote session is already running here"))
		<< ReadFile(secondErr);
	EXPECT_EQ(std::string::npos, ReadFile(session.Root() + "/second.out").find("running"));

	std::vector<WindowInfo> after;
	ASSERT_EQ(B_OK, control.ListWindows(&after));
	EXPECT_EQ(titles(before), titles(after));
	ASSERT_EQ(before.size(), after.size());
	for (size_t i = 0; i < before.size(); i++)
		EXPECT_EQ(before[i].team, after[i].team) << before[i].title;
	BRect frame;
	ASSERT_EQ(B_OK, control.ScreenFrame(&frame));
	EXPECT_EQ(479, frame.right) << "the first session's server answers";

	// Stopped, the first session takes everything it started along.
	first.Signal(SIGTERM);
	EXPECT_NE(-1, first.Wait(std::chrono::milliseconds(30000))) << ReadFile(firstErr);
	EXPECT_TRUE(WaitUntil([&] {
		for (pid_t pid : processes) {
			if (Alive(pid))
				return false;
		}
		return true;
	})) << "processes of the session are left";
	for (pid_t pid : processes) {
		if (Alive(pid))
			kill(pid, SIGKILL);
	}
}

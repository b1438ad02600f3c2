// Helpers for tests that run real processes: a private HOME and runtime
// directory for each test, child processes that are always cleaned up, and
// bounded waits.
#ifndef _TEST_SESSION_H
#define _TEST_SESSION_H

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

// Points HOME, the XDG directories and the runtime directory at a fresh
// temporary directory for the life of the object, and restores them after.
class PrivateSession {
public:
	PrivateSession()
	{
		char pattern[] = "/tmp/desknote-test-XXXXXX";
		const char* made = mkdtemp(pattern);
		fRoot = made != NULL ? made : "/tmp";
		Set("HOME", fRoot + "/home");
		Set("XDG_CONFIG_HOME", fRoot + "/home/.config");
		Set("XDG_DATA_HOME", fRoot + "/home/.local/share");
		Set("XDG_CACHE_HOME", fRoot + "/home/.cache");
		Set("DESKNOTE_RUNTIME_DIR", fRoot + "/run");
		mkdir((fRoot + "/home").c_str(), 0700);
		mkdir((fRoot + "/run").c_str(), 0700);
	}

	~PrivateSession()
	{
		for (auto& saved : fSaved) {
			if (saved.hadValue)
				setenv(saved.name.c_str(), saved.value.c_str(), 1);
			else
				unsetenv(saved.name.c_str());
		}
		if (fRoot.rfind("/tmp/desknote-test-", 0) == 0) {
			std::string command = "rm -rf '" + fRoot + "'";
			int ignored = system(command.c_str());
			(void)ignored;
		}
	}

	const std::string& Root() const { return fRoot; }
	std::string Home() const { return fRoot + "/home"; }
	std::string RuntimeDir() const { return fRoot + "/run"; }

private:
	struct Saved {
		std::string name;
		std::string value;
		bool hadValue;
	};

	void Set(const char* name, const std::string& value)
	{
		const char* old = getenv(name);
		fSaved.push_back({name, old != NULL ? old : "", old != NULL});
		setenv(name, value.c_str(), 1);
	}

	std::string fRoot;
	std::vector<Saved> fSaved;
};

// Waits until the condition holds, polling every few milliseconds, for at
// most `timeout`. The watchdog of every wait on another process.
inline bool WaitUntil(const std::function<bool()>& condition,
	std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// A child process that is killed (SIGKILL) and reaped when the object goes,
// whatever the test did. Its standard output and error can be captured to
// files.
class ChildProcess {
public:
	ChildProcess() = default;
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;
	~ChildProcess() { Kill(); }

	// Starts program with arguments; output goes to the given files (empty:
	// inherited). False when the program could not be started.
	bool Start(const std::string& program, const std::vector<std::string>& arguments,
		const std::string& stdoutPath = "", const std::string& stderrPath = "")
	{
		std::vector<char*> argv;
		argv.push_back(const_cast<char*>(program.c_str()));
		for (const std::string& argument : arguments)
			argv.push_back(const_cast<char*>(argument.c_str()));
		argv.push_back(NULL);

		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		if (!stdoutPath.empty())
			posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(),
				O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (!stderrPath.empty())
			posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(),
				O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int error = posix_spawn(&fPid, program.c_str(), &actions, NULL, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		if (error != 0) {
			fPid = -1;
			return false;
		}
		return true;
	}

	pid_t Pid() const { return fPid; }
	bool Running()
	{
		if (fPid <= 0)
			return false;
		int status;
		pid_t result = waitpid(fPid, &status, WNOHANG);
		if (result == fPid) {
			fExitStatus = status;
			fPid = -1;
			return false;
		}
		return true;
	}

	// Waits for the process to end by itself, at most timeout; its wait
	// status, or -1 when it did not end (it is then killed).
	int Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
	{
		if (fPid <= 0)
			return fExitStatus;
		bool ended = WaitUntil([this] { return !Running(); }, timeout);
		if (!ended) {
			Kill();
			return -1;
		}
		return fExitStatus;
	}

	void Signal(int signal)
	{
		if (fPid > 0)
			kill(fPid, signal);
	}

	void Kill()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		int status;
		waitpid(fPid, &status, 0);
		fExitStatus = status;
		fPid = -1;
	}

private:
	pid_t fPid = -1;
	int fExitStatus = -1;
};

inline std::string ReadFile(const std::string& path)
{
	FILE* file = fopen(path.c_str(), "r");
	if (file == NULL)
		return "";
	std::string content;
	char buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
		content.append(buffer, count);
	fclose(file);
	return content;
}

// Path of a program built into the tree's bin directory.
inline std::string BuiltProgram(const char* name)
{
	return std::string(DESKNOTE_BINARY_DIR) + "/bin/" + name;
}

// The first executable file called name in the directories of PATH
// (/usr/bin:/bin when PATH is unset); empty when there is none.
inline std::string FindProgram(const char* name)
{
	const char* path = getenv("PATH");
	std::string directories = path != NULL ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= directories.size()) {
		size_t end = directories.find(':', start);
		if (end == std::string::npos)
			end = directories.size();
		std::string candidate = directories.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}

// Whether the processes a test starts can idle: under ThreadSanitizer its
// own thread wakes each of them ten times a second, so a check that nothing
// wakes holds only in the other builds.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kProcessesCanIdle = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kProcessesCanIdle = false;
#else
inline constexpr bool kProcessesCanIdle = true;
#endif
#else
inline constexpr bool kProcessesCanIdle = true;
#endif

// Every context switch of every thread of a process so far, or -1. Stays
// the same while none of its threads wakes up.
inline long ContextSwitches(pid_t pid)
{
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	DIR* dir = opendir(tasks.c_str());
	if (dir == NULL)
		return -1;
	long total = 0;
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		std::ifstream status(tasks + "/" + entry->d_name + "/status");
		std::string line;
		while (std::getline(status, line)) {
			if (line.find("ctxt_switches:") != std::string::npos)
				total += atol(line.c_str() + line.find(':') + 1);
		}
	}
	closedir(dir);
	return total;
}

// Whether no thread of process pid woke up (made a context switch) during
// window. False when the process cannot be read.
inline bool StaysQuiet(pid_t pid, std::chrono::milliseconds window)
{
	long before = ContextSwitches(pid);
	std::this_thread::sleep_for(window);
	return before >= 0 && ContextSwitches(pid) == before;
}

// Waits, at most timeout, for a window in which no thread of the process
// wakes up: it has settled.
inline bool WaitUntilQuiet(pid_t pid, std::chrono::milliseconds window,
	std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
{
	return WaitUntil([&] { return StaysQuiet(pid, window); }, timeout);
}

// The state of a thread of a process, as /proc tells it ('R' running, 'S'
// asleep, 'D' asleep uninterruptibly, ...); 0 when there is no such thread.
inline char ThreadState(pid_t pid, pid_t tid)
{
	std::string stat = ReadFile(
		"/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
	// "<tid> (<name>) <state> ...": the name may hold anything but ends at
	// the last parenthesis.
	size_t end = stat.rfind(')');
	if (end == std::string::npos || end + 2 >= stat.size())
		return 0;
	return stat[end + 2];
}

// Whether the thread is blocked: waiting for something, not running.
inline bool ThreadAsleep(pid_t pid, pid_t tid)
{
	char state = ThreadState(pid, tid);
	return state == 'S' || state == 'D';
}

// Whether the thread is found blocked each time it is looked at (every few
// milliseconds) for window: it waits for something.
inline bool ThreadStaysAsleep(pid_t pid, pid_t tid, std::chrono::milliseconds window)
{
	auto end = std::chrono::steady_clock::now() + window;
	do {
		if (!ThreadAsleep(pid, tid))
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	} while (std::chrono::steady_clock::now() < end);
	return true;
}

// Whether the thread is blocked in epoll_wait (or epoll_pwait): where a
// looper waits while it reads a connection itself (LooperQueue.h), and
// only then.
inline bool ThreadWaitsInEpoll(pid_t pid, pid_t tid)
{
	if (!ThreadAsleep(pid, tid))
		return false;
	std::string call = ReadFile(
		"/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
	long number = call.empty() ? -1 : atol(call.c_str());
#ifdef SYS_epoll_wait
	if (number == SYS_epoll_wait)
		return true;
#endif
#ifdef SYS_epoll_pwait2
	if (number == SYS_epoll_pwait2)
		return true;
#endif
	return number == SYS_epoll_pwait;
}

// The names of a process's threads, as the kernel keeps them (15 bytes at
// most).
inline std::vector<std::string> ThreadNames(pid_t pid)
{
	std::vector<std::string> names;
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	DIR* dir = opendir(tasks.c_str());
	if (dir == NULL)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		std::string name = ReadFile(tasks + "/" + entry->d_name + "/comm");
		if (!name.empty() && name.back() == '\n')
			name.pop_back();
		names.push_back(name);
	}
	closedir(dir);
	return names;
}

}  // namespace testing_support

#endif  // _TEST_SESSION_H

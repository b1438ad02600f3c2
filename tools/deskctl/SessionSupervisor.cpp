// SessionSupervisor: the session's programs as children, restarted on
// failure within a limit (SessionSupervisor.h).

#include "SessionSupervisor.h"

#include "DeskControl.h"
#include "ServiceNotify.h"
#include "SessionProcesses.h"

#include <Roster.h>

#include <RuntimeDirectory.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

const char* const kDesktopSignature = "application/x-vnd.Be-TRAK";
const int kRestartDelayMilliseconds = 1000;
// A readiness wait for the supervisor's own children: a host that reads a
// large save file under a sanitizer takes a while.
const int kStartWaitMilliseconds = 60000;

long long NowMilliseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::string LockPath()
{
	std::string directory;
	if (BPrivate::RuntimeDirectory(&directory) != B_OK)
		return "";
	return directory + "/session.lock";
}

// The process named in the lock file open at fd, or 0.
pid_t ReadHolder(int fd)
{
	char text[32] = {};
	ssize_t length = pread(fd, text, sizeof(text) - 1, 0);
	if (length <= 0)
		return 0;
	long value = strtol(text, NULL, 10);
	return value > 0 ? (pid_t)value : 0;
}

// A lock on the whole file that belongs to the open file (not the process),
// so that no child inherits it and testing it from another process takes
// nothing.
struct flock WholeFile(short type)
{
	struct flock lock = {};
	lock.l_type = type;
	lock.l_whence = SEEK_SET;
	return lock;
}

bool Failed(int status)
{
	if (WIFEXITED(status))
		return WEXITSTATUS(status) != 0;
	if (WIFSIGNALED(status)) {
		int signal = WTERMSIG(status);
		return signal != SIGTERM && signal != SIGINT && signal != SIGHUP && signal != SIGPIPE;
	}
	return true;
}

}  // namespace

struct SessionSupervisor::Program {
	const char* name;
	std::vector<std::string> command;
	// Ours to start and restart (else another's, or not wanted).
	bool managed = false;
	// Running: our child, or (for a server that is not ours) watched.
	pid_t pid = -1;
	int pidfd = -1;
	// When a failed program is started again, or -1.
	long long restartAt = -1;
	// When it was started, within the last interval.
	std::deque<long long> starts;

	bool Running() const { return pid > 0; }
};

SessionSupervisor::SessionSupervisor(const std::string& programs) :
	fPrograms(programs),
	fServer(new Program),
	fHost(new Program),
	fLock(-1),
	fSignals(-1)
{
	fServer->name = "the display server";
	fServer->command = {programs + "/display_server", "--backend", "auto"};
	fHost->name = "the desktop host";
	fHost->command = {programs + "/desktop_host"};
}

SessionSupervisor::~SessionSupervisor()
{
	for (Program* program : {fServer, fHost}) {
		if (program->pidfd >= 0)
			close(program->pidfd);
		delete program;
	}
	if (fSignals >= 0)
		close(fSignals);
	if (fLock >= 0)
		close(fLock);
}

pid_t SessionSupervisor::Running()
{
	std::string path = LockPath();
	if (path.empty())
		return -1;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return -1;
	struct flock lock = WholeFile(F_WRLCK);
	pid_t holder = -1;
	if (fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
		holder = ReadHolder(fd);
	close(fd);
	return holder;
}

status_t SessionSupervisor::_TakeLock()
{
	std::string path = LockPath();
	if (path.empty()) {
		fprintf(stderr, "deskctl: no runtime directory for the session\n");
		return B_ERROR;
	}
	fLock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fLock < 0) {
		fprintf(stderr, "deskctl: cannot open %s: %s\n", path.c_str(), strerror(errno));
		return B_ERROR;
	}
	struct flock lock = WholeFile(F_WRLCK);
	if (fcntl(fLock, F_OFD_SETLK, &lock) != 0) {
		if (errno == EAGAIN || errno == EACCES) {
			fprintf(stderr, "deskctl: a session runs here already, supervised by process %d\n",
				(int)ReadHolder(fLock));
			return B_BUSY;
		}
		fprintf(stderr, "deskctl: cannot lock %s: %s\n", path.c_str(), strerror(errno));
		return B_ERROR;
	}
	std::string pid = std::to_string(getpid()) + "\n";
	if (ftruncate(fLock, 0) != 0
		|| pwrite(fLock, pid.data(), pid.size(), 0) != (ssize_t)pid.size()) {
		fprintf(stderr, "deskctl: cannot write %s: %s\n", path.c_str(), strerror(errno));
		return B_ERROR;
	}
	return B_OK;
}

bool SessionSupervisor::_Start(Program& program)
{
	long long now = NowMilliseconds();
	program.restartAt = -1;
	program.starts.push_back(now);
	std::string why;
	pid_t child;
	if (StartService(program.command, &why, &child, kStartWaitMilliseconds) != B_OK) {
		fprintf(stderr, "deskctl: %s did not start: %s\n", program.name, why.c_str());
		return false;
	}
	program.pid = child;
	program.pidfd = OpenProcess(child);
	if (program.pidfd < 0) {
		fprintf(stderr, "deskctl: cannot watch %s: %s\n", program.name, strerror(errno));
		StopChild(child);
		program.pid = -1;
		return false;
	}
	return true;
}

void SessionSupervisor::_Stop(Program& program)
{
	program.restartAt = -1;
	if (!program.Running() || !program.managed)
		return;
	StopChild(program.pid);
	close(program.pidfd);
	program.pidfd = -1;
	program.pid = -1;
}

bool SessionSupervisor::_Reap(Program& program)
{
	close(program.pidfd);
	program.pidfd = -1;
	pid_t pid = program.pid;
	program.pid = -1;
	if (!program.managed)
		return false;
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (!Failed(status))
		return false;
	fprintf(stderr, "deskctl: %s failed: %s\n", program.name, DescribeEnd(status).c_str());
	return true;
}

bool SessionSupervisor::_MayStart(Program& program, long long at)
{
	while (!program.starts.empty()
		&& program.starts.front() <= at - kStartIntervalSeconds * 1000LL)
		program.starts.pop_front();
	if ((int)program.starts.size() < kStartLimit)
		return true;
	fprintf(stderr, "deskctl: %s was started %d times within %d s; it is not started again\n",
		program.name, kStartLimit, kStartIntervalSeconds);
	program.restartAt = -1;
	return false;
}

bool SessionSupervisor::_ScheduleRestart(Program& program)
{
	long long at = NowMilliseconds() + kRestartDelayMilliseconds;
	if (!_MayStart(program, at))
		return false;
	fprintf(stderr, "deskctl: starting %s again in %d s\n", program.name,
		kRestartDelayMilliseconds / 1000);
	program.restartAt = at;
	return true;
}

int SessionSupervisor::_Shutdown(int status)
{
	// The host first: it saves its notes while the server still runs.
	_Stop(*fHost);
	_Stop(*fServer);
	return status;
}

int SessionSupervisor::Run()
{
	if (_TakeLock() != B_OK)
		return 1;

	sigset_t stopping;
	sigemptyset(&stopping);
	sigaddset(&stopping, SIGTERM);
	sigaddset(&stopping, SIGINT);
	sigaddset(&stopping, SIGHUP);
	sigprocmask(SIG_BLOCK, &stopping, NULL);
	signal(SIGPIPE, SIG_IGN);
	fSignals = signalfd(-1, &stopping, SFD_CLOEXEC);
	if (fSignals < 0) {
		fprintf(stderr, "deskctl: no signalfd: %s\n", strerror(errno));
		return 1;
	}

	// What runs already is left to whoever started it.
	pid_t server = DisplayServerProcess(DeskControl::DefaultPath());
	if (server > 0) {
		fServer->pid = server;
		fServer->pidfd = OpenProcess(server);
		if (fServer->pidfd < 0)
			fServer->pid = -1;
	} else {
		fServer->managed = true;
		if (!_Start(*fServer))
			return _Shutdown(1);
	}
	if (!be_roster->IsRunning(kDesktopSignature)) {
		fHost->managed = true;
		if (!_Start(*fHost))
			return _Shutdown(1);
	}
	if (!fServer->managed && !fHost->managed)
		fprintf(stderr, "deskctl: the display server and the desktop host run already\n");
	BPrivate::NotifyServiceReady("the display server and the desktop host run");
	unsetenv("NOTIFY_SOCKET");

	while (true) {
		if (!fServer->Running() && fServer->restartAt < 0)
			return _Shutdown(0);

		std::vector<struct pollfd> watched = {{fSignals, POLLIN, 0}};
		Program* programs[2] = {NULL, NULL};
		for (Program* program : {fServer, fHost}) {
			if (program->Running()) {
				programs[watched.size() - 1] = program;
				watched.push_back({program->pidfd, POLLIN, 0});
			}
		}
		long long due = -1;
		for (Program* program : {fServer, fHost}) {
			if (program->restartAt >= 0 && (due < 0 || program->restartAt < due))
				due = program->restartAt;
		}
		int timeout = due < 0 ? -1 : (int)std::max(0LL, due - NowMilliseconds());
		int ready = poll(watched.data(), watched.size(), timeout);
		if (ready < 0 && errno != EINTR) {
			fprintf(stderr, "deskctl: cannot wait for the session: %s\n", strerror(errno));
			return _Shutdown(1);
		}

		if ((watched[0].revents & POLLIN) != 0)
			return _Shutdown(0);
		for (size_t i = 1; i < watched.size(); i++) {
			if ((watched[i].revents & (POLLIN | POLLHUP)) == 0)
				continue;
			Program& program = *programs[i - 1];
			bool failed = _Reap(program);
			if (&program == fServer) {
				// The host runs only with the server; it starts again
				// once the server is back.
				_Stop(*fHost);
				if (!fServer->managed) {
					fprintf(stderr, "deskctl: the display server ended; so does the session\n");
					return _Shutdown(0);
				}
				if (!failed || !_ScheduleRestart(*fServer))
					return _Shutdown(failed ? 1 : 0);
			} else if (failed && fServer->Running()) {
				_ScheduleRestart(*fHost);
			}
		}

		long long now = NowMilliseconds();
		if (fServer->restartAt >= 0 && fServer->restartAt <= now) {
			if (!_Start(*fServer)) {
				if (!_ScheduleRestart(*fServer))
					return _Shutdown(1);
				continue;
			}
			if (fHost->managed && _MayStart(*fHost, NowMilliseconds()) && !_Start(*fHost))
				_ScheduleRestart(*fHost);
		}
		if (fHost->restartAt >= 0 && fHost->restartAt <= NowMilliseconds()) {
			if (!fServer->Running())
				fHost->restartAt = -1;
			else if (!_Start(*fHost))
				_ScheduleRestart(*fHost);
		}
	}
}

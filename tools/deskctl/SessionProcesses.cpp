// SessionProcesses: fork and exec, pidfds, and a datagram socket for the
// readiness notification.

#include "SessionProcesses.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits up to milliseconds for the process behind pidfd to end; true once
// it has.
bool WaitForEnd(int process, int milliseconds)
{
	struct pollfd watched = {process, POLLIN, 0};
	int ready;
	do
		ready = poll(&watched, 1, milliseconds);
	while (ready < 0 && errno == EINTR);
	return ready > 0;
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& command)
{
	std::vector<char*> arguments;
	for (const std::string& argument : command)
		arguments.push_back(const_cast<char*>(argument.c_str()));
	arguments.push_back(NULL);
	return arguments;
}

// Milliseconds left until deadline (CLOCK_MONOTONIC), at least 0.
int Remaining(const struct timespec& deadline)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	long long left = (deadline.tv_sec - now.tv_sec) * 1000LL
		+ (deadline.tv_nsec - now.tv_nsec) / 1000000;
	return left > 0 ? (int)left : 0;
}

struct timespec DeadlineIn(int milliseconds)
{
	struct timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	deadline.tv_sec += milliseconds / 1000;
	deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000;
	if (deadline.tv_nsec >= 1000000000) {
		deadline.tv_sec++;
		deadline.tv_nsec -= 1000000000;
	}
	return deadline;
}

// Whether a datagram from our user on socket says READY=1.
bool ReadReady(int socket)
{
	char data[4096];
	char control[CMSG_SPACE(sizeof(struct ucred))];
	struct iovec vector = {data, sizeof(data) - 1};
	struct msghdr message = {};
	message.msg_iov = &vector;
	message.msg_iovlen = 1;
	message.msg_control = control;
	message.msg_controllen = sizeof(control);
	ssize_t length = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
	if (length < 0)
		return false;
	data[length] = '\0';
	bool ours = false;
	for (struct cmsghdr* header = CMSG_FIRSTHDR(&message); header != NULL;
		 header = CMSG_NXTHDR(&message, header)) {
		if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS) {
			struct ucred credentials;
			memcpy(&credentials, CMSG_DATA(header), sizeof(credentials));
			ours = credentials.uid == getuid();
		}
	}
	if (!ours)
		return false;
	std::string text = std::string("\n") + data + "\n";
	return text.find("\nREADY=1\n") != std::string::npos;
}

}  // namespace

std::string DescribeEnd(int status)
{
	if (WIFEXITED(status))
		return "it ended with status " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return std::string("it was killed by ") + strsignal(WTERMSIG(status));
	return "it ended";
}

int OpenProcess(pid_t process)
{
	return (int)syscall(SYS_pidfd_open, process, 0);
}

int RunAndWait(const std::vector<std::string>& command)
{
	std::vector<char*> arguments = ArgumentVector(command);
	pid_t child;
	if (posix_spawnp(&child, arguments[0], NULL, NULL, arguments.data(), environ) != 0)
		return -1;
	int status;
	while (waitpid(child, &status, 0) < 0) {
		if (errno != EINTR)
			return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

status_t StartService(const std::vector<std::string>& command, std::string* why, pid_t* started,
	int waitMilliseconds)
{
	// An abstract socket, named for this process: it leaves nothing behind.
	int notify = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (notify < 0) {
		*why = std::string("no socket: ") + strerror(errno);
		return B_ERROR;
	}
	int on = 1;
	setsockopt(notify, SOL_SOCKET, SO_PASSCRED, &on, sizeof(on));
	char name[64];
	snprintf(name, sizeof(name), "desknote-session-%d-%ld", (int)getpid(), (long)time(NULL));
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	memcpy(address.sun_path + 1, name, strlen(name));
	socklen_t length = offsetof(struct sockaddr_un, sun_path) + 1 + strlen(name);
	if (bind(notify, (struct sockaddr*)&address, length) != 0) {
		*why = std::string("cannot listen for its readiness: ") + strerror(errno);
		close(notify);
		return B_ERROR;
	}

	std::vector<char*> arguments = ArgumentVector(command);
	std::string variable = std::string("@") + name;
	pid_t child = fork();
	if (child < 0) {
		*why = std::string("cannot fork: ") + strerror(errno);
		close(notify);
		return B_ERROR;
	}
	if (child == 0) {
		setsid();
		// What a supervisor blocks or ignores for itself is not the
		// program's.
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, NULL);
		signal(SIGPIPE, SIG_DFL);
		int null = open("/dev/null", O_RDONLY);
		if (null >= 0)
			dup2(null, STDIN_FILENO);
		setenv("NOTIFY_SOCKET", variable.c_str(), 1);
		execv(arguments[0], arguments.data());
		fprintf(stderr, "deskctl: cannot run %s: %s\n", arguments[0], strerror(errno));
		_exit(127);
	}

	int process = OpenProcess(child);
	struct timespec deadline = DeadlineIn(waitMilliseconds);
	status_t result = B_TIMED_OUT;
	while (result == B_TIMED_OUT) {
		struct pollfd watched[2] = {{notify, POLLIN, 0}, {process, POLLIN, 0}};
		int ready = poll(watched, process >= 0 ? 2 : 1, Remaining(deadline));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready <= 0)
			break;
		if ((watched[0].revents & POLLIN) != 0 && ReadReady(notify))
			result = B_OK;
		else if (process >= 0 && (watched[1].revents & POLLIN) != 0) {
			int status = 0;
			waitpid(child, &status, 0);
			*why = DescribeEnd(status);
			result = B_ERROR;
		}
	}
	if (result == B_TIMED_OUT) {
		*why = "it did not say it was ready within " + std::to_string(waitMilliseconds / 1000)
			+ " s; it is stopped";
		StopChild(child);
	}
	if (process >= 0)
		close(process);
	close(notify);
	if (result == B_OK && started != NULL)
		*started = child;
	return result;
}

status_t StopProcess(pid_t target, std::string* why, int waitMilliseconds)
{
	int process = OpenProcess(target);
	if (process < 0)
		return errno == ESRCH ? B_OK : B_ERROR;
	if (syscall(SYS_pidfd_send_signal, process, SIGTERM, NULL, 0) != 0 && errno != ESRCH) {
		*why = std::string("cannot signal it: ") + strerror(errno);
		close(process);
		return B_ERROR;
	}
	bool ended = WaitForEnd(process, waitMilliseconds);
	close(process);
	if (!ended) {
		*why = "it still runs " + std::to_string(waitMilliseconds / 1000) + " s after SIGTERM";
		return B_TIMED_OUT;
	}
	return B_OK;
}

int StopChild(pid_t child)
{
	int process = OpenProcess(child);
	kill(child, SIGTERM);
	if (process < 0 || !WaitForEnd(process, kServiceWaitMilliseconds))
		kill(child, SIGKILL);
	if (process >= 0)
		close(process);
	int status = 0;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
	}
	return status;
}

pid_t DisplayServerProcess(const std::string& path)
{
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return -1;
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path)) {
		close(fd);
		return -1;
	}
	memcpy(address.sun_path, path.c_str(), path.size());
	pid_t process = -1;
	struct ucred credentials;
	socklen_t size = sizeof(credentials);
	if (connect(fd, (struct sockaddr*)&address, sizeof(address)) == 0
		&& getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
		&& credentials.uid == getuid()) {
		process = credentials.pid;
	}
	close(fd);
	return process;
}

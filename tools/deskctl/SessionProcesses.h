// The processes of a session started without a user manager: starting a
// server detached and waiting until it says it is ready (the notification
// protocol of service managers, on a socket of our own), stopping one and
// waiting until it is gone, and finding the display server behind its
// socket. Every wait blocks, bounded; nothing polls.
//
// Threading: the main thread only (they fork and wait for children).
#ifndef _SESSION_PROCESSES_H
#define _SESSION_PROCESSES_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>
#include <vector>

// Runs command (found on PATH) and waits for it. Its exit status, or -1
// when it could not run or was killed.
int RunAndWait(const std::vector<std::string>& command);

// How long a program may take to say it is ready, or to end once asked to.
const int kServiceWaitMilliseconds = 20000;

// Starts command (an absolute path and its arguments) as a child in a
// session of its own, with standard input from /dev/null, no signal blocked
// and SIGPIPE at its default, and waits up to waitMilliseconds for it to
// send "READY=1". B_OK once it did, with *child (may be NULL) set to its
// process; otherwise *why says what happened (it ended, with its status; or
// it said nothing, and it is stopped), and the child is reaped.
status_t StartService(const std::vector<std::string>& command, std::string* why,
	pid_t* child = NULL, int waitMilliseconds = kServiceWaitMilliseconds);

// Sends SIGTERM to process (not a child of ours) and waits up to
// waitMilliseconds for it to end. B_OK once it is gone (or was already).
status_t StopProcess(pid_t process, std::string* why,
	int waitMilliseconds = kServiceWaitMilliseconds);

// Sends SIGTERM to child and waits up to kServiceWaitMilliseconds for it to
// end, then SIGKILL; reaps it. Its wait status.
int StopChild(pid_t child);

// What a wait status tells: "it ended with status 1", "it was killed by
// Killed" ...
std::string DescribeEnd(int status);

// A pidfd of process (pidfd_open), or -1 with errno set.
int OpenProcess(pid_t process);

// The process of this user that listens on the display server's socket at
// path, or -1.
pid_t DisplayServerProcess(const std::string& path);

#endif  // _SESSION_PROCESSES_H

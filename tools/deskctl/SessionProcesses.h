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

// Starts command (an absolute path and its arguments) in a session of its
// own, with standard input from /dev/null, and waits up to 20 s for it to
// send "READY=1". B_OK once it did; otherwise *why says what happened (it
// ended, with its status; or it said nothing, and it is stopped).
status_t StartService(const std::vector<std::string>& command, std::string* why);

// Sends SIGTERM to process and waits up to 20 s for it to end. B_OK once it
// is gone (or was already).
status_t StopProcess(pid_t process, std::string* why);

// The process of this user that listens on the display server's socket at
// path, or -1.
pid_t DisplayServerProcess(const std::string& path);

#endif  // _SESSION_PROCESSES_H

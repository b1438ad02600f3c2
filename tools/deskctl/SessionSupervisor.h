// deskctl session run: the session without a user manager, supervised as
// the user units would supervise it. It starts the display server and then
// the desktop host as its children (each waited for until it says it is
// ready), says READY=1 itself once both are (so `deskctl session start`
// can wait for it as for a server), and then sleeps until a child ends or a
// signal comes:
//
//   - a program that fails (a status other than 0, or killed by a signal
//     other than SIGTERM, SIGINT, SIGHUP or SIGPIPE) is started again after
//     a second, at most five starts a minute each, as Restart=on-failure,
//     RestartSec=1, StartLimitBurst=5 and StartLimitIntervalSec=60 do;
//   - the host runs only while the server runs (BindsTo=): when the server
//     ends, the host is stopped, and started again after the server is;
//   - a program that ends cleanly stays stopped; once the server has
//     (cleanly, or for good), the supervisor ends;
//   - SIGTERM, SIGINT or SIGHUP stop the host (which saves its notes), then
//     the server, and end the supervisor.
//
// A server or host that already runs (started by someone else) is not
// started again; the supervisor then only watches a server that is not its
// child, and ends with it. One supervisor runs per runtime directory: it
// holds a lock on <runtime directory>/session.lock, which names it.
//
// Threading: the main thread only; every wait blocks (poll on the
// children's pidfds and a signalfd), with a deadline only while a restart
// is due.
#ifndef _SESSION_SUPERVISOR_H
#define _SESSION_SUPERVISOR_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>

class SessionSupervisor {
public:
	// programs: the folder that holds display_server and desktop_host.
	explicit SessionSupervisor(const std::string& programs);
	~SessionSupervisor();

	// Runs the session until it ends (see above). The exit status: 0 when
	// it ended on request or cleanly, 1 when it could not start, or a
	// program failed too often (a line on standard error says which).
	int Run();

	// The supervisor that holds the session lock of this runtime directory,
	// or -1 when none does.
	static pid_t Running();

	// Starts before giving up, and the interval they are counted in.
	static const int kStartLimit = 5;
	static const int kStartIntervalSeconds = 60;

private:
	struct Program;

	status_t _TakeLock();
	bool _Start(Program& program);
	void _Stop(Program& program);
	// Reaps an ended child; true when it failed.
	bool _Reap(Program& program);
	// Whether program may start at (milliseconds, CLOCK_MONOTONIC) within
	// the start limit; says so when it may not.
	bool _MayStart(Program& program, long long at);
	// Schedules a restart of a failed program, or gives up on it; false
	// when it gave up.
	bool _ScheduleRestart(Program& program);
	int _Shutdown(int status);

	std::string fPrograms;
	Program* fServer;
	Program* fHost;
	int fLock;
	int fSignals;
};

#endif  // _SESSION_SUPERVISOR_H

// The benchmarks' private session and peer processes (see BenchEnvironment.h).

#include "BenchEnvironment.h"

#include "SdBusEcho.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Message.h>

#include <time.h>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace bench {

namespace {

// Starts the peer processes on demand and hands the benchmarks endpoints connected to them. Every
// peer launch goes through StartAndWait(), which returns only once the child has printed a line,
// so the caller can connect straight away. Processes, sockets and bus connections are kept in
// members and reused by later calls; the raw peer and the shelf host are replaced when other sizes
// are asked for. DaemonBus() builds on DaemonAddress(), since the daemon must be up before its
// echo service. RunProgram() stands apart: it times one whole process and keeps no state.
const char* kEchoSignature = "application/x-vnd.desknote-bench-echo";
Environment* sCurrent = NULL;

// A connected pair: ours is close-on-exec, the peer's is inherited.
bool SocketPair(int* ours, int* theirs)
{
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
		return false;
	// Clears close-on-exec, so that the descriptor number given on the peer's command line still
	// names this socket after the exec.
	fcntl(pair[1], F_SETFD, 0);
	*ours = pair[0];
	*theirs = pair[1];
	return true;
}

}  // namespace

std::string Payload()
{
	return std::string(kPayloadLength, 'p');
}

Environment::Environment()
{
}

Environment::~Environment()
{
	// This body runs before the members are destroyed, so pending messages are flushed while the
	// process objects still exist. Either bus may be NULL, which sd-bus accepts.
	sd_bus_flush_close_unref(fPeerBus);
	sd_bus_flush_close_unref(fDaemonBus);
	if (fRawSocket >= 0)
		close(fRawSocket);
}

bool Environment::StartAndWait(ChildProcess* process, const std::string& program,
	const std::vector<std::string>& arguments, const std::string& tag)
{
	std::string out = Root() + "/" + tag + ".out";
	std::string err = Root() + "/" + tag + ".err";
	if (!process->Start(program, arguments, out, err))
		return false;
	// A newline in the output ends the wait, and so does an early exit, which saves waiting for a
	// dead child. The second Running() tells the two apart: a child that printed a line and then
	// exited counts as failed.
	bool ready = WaitUntil([&] {
		return ReadFile(out).find('\n') != std::string::npos || !process->Running();
	}) && process->Running();
	if (!ready) {
		fprintf(stderr, "bench: %s did not start: %s\n", tag.c_str(), ReadFile(err).c_str());
		process->Kill();
	}
	return ready;
}

status_t Environment::EchoPeer(BMessenger* messenger)
{
	if (!fEcho.Running()
		&& !StartAndWait(&fEcho, BuiltProgram("bench_echo_peer"), {"kits", kEchoSignature},
			"echo"))
		return B_ERROR;
	// Team -1 means any team running this signature; status tells whether one was found.
	status_t status;
	*messenger = BMessenger(kEchoSignature, -1, &status);
	return status;
}

int Environment::RawPeer(size_t in, size_t out)
{
	// The peer gets its sizes on the command line and cannot change them, so only an exact match
	// is reused: after RawPeer(200, 200), a call with (200, 400) starts a new peer.
	if (fRaw.Running() && fRawIn == in && fRawOut == out)
		return fRawSocket;
	fRaw.Kill();
	if (fRawSocket >= 0)
		close(fRawSocket);
	// Forgets the closed descriptor at once, so that an early return below cannot leave the
	// destructor a stale number to close.
	fRawSocket = -1;
	int theirs;
	if (!SocketPair(&fRawSocket, &theirs))
		return -1;
	bool started = StartAndWait(&fRaw, BuiltProgram("bench_echo_peer"),
		{"raw", std::to_string(theirs), std::to_string(in), std::to_string(out)}, "raw");
	// The peer has its own copy by now. Keeping this one open would hide the peer's death: a read
	// on our end would block instead of reporting end of file.
	close(theirs);
	if (!started) {
		close(fRawSocket);
		fRawSocket = -1;
		return -1;
	}
	fRawIn = in;
	fRawOut = out;
	return fRawSocket;
}

// A failure leaves fPeerBus NULL, so a later call tries again with a new socket pair.
sd_bus* Environment::PeerBus()
{
	if (fPeerBus != NULL)
		return fPeerBus;
	int ours, theirs;
	if (!SocketPair(&ours, &theirs))
		return NULL;
	bool started = StartAndWait(&fPeerBusServer, BuiltProgram("bench_echo_peer"),
		{"sdbus-peer", std::to_string(theirs)}, "sdbus-peer");
	close(theirs);
	if (!started || OpenPeerBus(ours, false, &fPeerBus) < 0) {
		close(ours);
		fPeerBus = NULL;
	}
	return fPeerBus;
}

std::string Environment::DaemonAddress()
{
	if (!fDaemonAddress.empty())
		return fDaemonAddress;
	std::string config = Root() + "/bus.conf";
	FILE* file = fopen(config.c_str(), "w");
	if (file == NULL)
		return "";
	// The daemon listens inside the session's root. The policy lets the echo service own its name
	// and lets clients send to it.
	fprintf(file,
		"<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
		" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
		"<busconfig>\n"
		"  <type>session</type>\n"
		"  <listen>unix:path=%s/bus</listen>\n"
		"  <auth>EXTERNAL</auth>\n"
		"  <policy context=\"default\">\n"
		"    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
		"    <allow eavesdrop=\"true\"/>\n"
		"    <allow own=\"*\"/>\n"
		"  </policy>\n"
		"</busconfig>\n",
		Root().c_str());
	fclose(file);
	// The address printed by --print-address is also the line that StartAndWait() waits for, so
	// the output read below holds at least one newline.
	if (!StartAndWait(&fDaemon, "/usr/bin/dbus-daemon",
			{"--config-file=" + config, "--nofork", "--print-address"}, "dbus-daemon"))
		return "";
	std::string address = ReadFile(Root() + "/dbus-daemon.out");
	fDaemonAddress = address.substr(0, address.find('\n'));
	return fDaemonAddress;
}

sd_bus* Environment::DaemonBus()
{
	if (fDaemonBus != NULL)
		return fDaemonBus;
	std::string address = DaemonAddress();
	// The echo service prints its line only after it owns its name, so the first call on the
	// connection opened below already finds it.
	if (address.empty()
		|| !StartAndWait(&fDaemonEcho, BuiltProgram("bench_echo_peer"),
			{"sdbus-daemon", address}, "sdbus-daemon"))
		return NULL;
	if (OpenDaemonBus(address.c_str(), &fDaemonBus) < 0)
		fDaemonBus = NULL;
	return fDaemonBus;
}

status_t Environment::ShelfHost(int32 textReplicants)
{
	if (fHost.Running() && fHostReplicants == textReplicants)
		return B_OK;
	fHost.Kill();
	// Holds one line per replicant, such as "1 desknote note number 1"; a count of 0 gives an
	// empty file.
	std::string shelf = Root() + "/shelf-" + std::to_string(textReplicants);
	FILE* file = fopen(shelf.c_str(), "w");
	if (file == NULL)
		return B_ERROR;
	for (int32 id = 1; id <= textReplicants; id++)
		fprintf(file, "%d desknote note number %d\n", (int)id, (int)id);
	// Closing flushes the buffered lines, which must be on disk before the host reads the shelf.
	fclose(file);
	if (!StartAndWait(&fHost, BuiltProgram("shelf_test_host"), {"--shelf", shelf}, "host"))
		return B_ERROR;
	fHostReplicants = textReplicants;
	return B_OK;
}

status_t Environment::HostTimes(int64* first, int64* last, int32* count)
{
	BMessage request('TIME');
	BMessage reply;
	status_t status = BMessenger("application/x-vnd.Be-TRAK").SendMessage(&request, &reply);
	if (status != B_OK)
		return status;
	// The outputs are filled one by one, so a bad reply may leave some of them set; they count
	// only with B_OK.
	if (reply.FindInt64("first", first) != B_OK || reply.FindInt64("last", last) != B_OK
		|| reply.FindInt32("count", count) != B_OK)
		return B_BAD_REPLY;
	return B_OK;
}

// Valid only between the two calls of SetCurrentEnvironment() that main() makes around the run, as
// the pointer is dereferenced unchecked.
Environment& CurrentEnvironment()
{
	return *sCurrent;
}

void SetCurrentEnvironment(Environment* environment)
{
	sCurrent = environment;
}

int64 MonotonicNanoseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// The cast widens before the multiplication: 5 s and 7 ns give 5000000007, too large for 32
	// bits.
	return (int64)now.tv_sec * 1000000000 + now.tv_nsec;
}

double RunProgram(const std::string& program, const std::vector<std::string>& arguments,
	int64* start, int64* end)
{
	// The pointers borrow the callers' strings, which outlive the spawn; the list must end with
	// NULL.
	std::vector<char*> argv;
	argv.push_back(const_cast<char*>(program.c_str()));
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(NULL);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

	// Read after the set-up above, so that only the spawn and the run are timed.
	int64 spawned = MonotonicNanoseconds();
	pid_t pid;
	// Returns the error number itself rather than setting errno, and takes program as a path,
	// without searching PATH.
	int error = posix_spawn(&pid, program.c_str(), &actions, NULL, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (error != 0)
		return -1;
	int status;
	// A signal can interrupt the wait; without the retry, status would be read before it was set.
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	int64 reaped = MonotonicNanoseconds();
	// Death by a signal fails here as well, and start and end stay untouched.
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	if (start != NULL)
		*start = spawned;
	if (end != NULL)
		*end = reaped;
	return (double)(reaped - spawned) / 1000;
}

}  // namespace bench

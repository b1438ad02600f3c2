// What the messaging benchmarks run against: a private session (HOME, the
// XDG directories and the runtime directory under a temporary directory)
// and the peer processes, each started on first use and killed with the
// environment. Used from the benchmarks' thread only.
#ifndef _BENCH_ENVIRONMENT_H
#define _BENCH_ENVIRONMENT_H

#include <Messenger.h>
#include <SupportDefs.h>

#include "TestSession.h"

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

namespace bench {

// The payload of every round trip: a string of this many characters.
const size_t kPayloadLength = 32;
std::string Payload();

class Environment {
public:
	Environment();
	~Environment();

	// The echo application ("application/x-vnd.desknote-bench-echo").
	status_t EchoPeer(BMessenger* messenger);
	// A socket to a raw peer that answers every `in` bytes with `out` bytes;
	// -1 on failure. One raw peer at a time: a new size replaces it.
	int RawPeer(size_t in, size_t out);
	// An sd-bus connection to a peer-to-peer echo server; NULL on failure.
	sd_bus* PeerBus();
	// A private dbus-daemon's address, and a connection to that daemon on
	// which the echo service answers; empty or NULL on failure.
	std::string DaemonAddress();
	sd_bus* DaemonBus();
	// The shelf_test_host standing for the Tracker, with that many text
	// replicants (IDs 1 to count); it replaces a host of another size.
	status_t ShelfHost(int32 textReplicants);
	// When the host received the first and the last message since the
	// previous call (CLOCK_MONOTONIC, nanoseconds), and how many.
	status_t HostTimes(int64* first, int64* last, int32* count);

	std::string Root() const { return fSession.Root(); }

private:
	bool StartAndWait(testing_support::ChildProcess* process, const std::string& program,
		const std::vector<std::string>& arguments, const std::string& tag);

	testing_support::PrivateSession fSession;

	testing_support::ChildProcess fEcho;
	testing_support::ChildProcess fRaw;
	int fRawSocket = -1;
	size_t fRawIn = 0;
	size_t fRawOut = 0;
	testing_support::ChildProcess fPeerBusServer;
	sd_bus* fPeerBus = NULL;
	testing_support::ChildProcess fDaemon;
	std::string fDaemonAddress;
	testing_support::ChildProcess fDaemonEcho;
	sd_bus* fDaemonBus = NULL;
	testing_support::ChildProcess fHost;
	int32 fHostReplicants = -1;
};

// Set by main() for the benchmarks.
Environment& CurrentEnvironment();
void SetCurrentEnvironment(Environment* environment);

// CLOCK_MONOTONIC in nanoseconds, the clock of the host's times.
int64 MonotonicNanoseconds();

// Runs a program to its end, output discarded: the wall time from the spawn
// to the reaped exit in microseconds, or -1 when it did not start or did not
// exit with status 0. start and end, when given, get the times of the spawn
// and of the reaped exit (MonotonicNanoseconds()).
double RunProgram(const std::string& program, const std::vector<std::string>& arguments,
	int64* start = NULL, int64* end = NULL);

}  // namespace bench

#endif  // _BENCH_ENVIRONMENT_H

// One synchronous round trip between two processes: the kits' SendMessage
// (no application on the sending side) against a raw AF_UNIX ping-pong of
// the same bytes, and against sd-bus, peer to peer and through a private
// dbus-daemon, taking turns.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "BenchEnvironment.h"
#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "BenchFigures.h"
#include "SdBusEcho.h"

#include <benchmark/benchmark.h>

#include <errno.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using bench::CurrentEnvironment;

namespace {

using Clock = std::chrono::steady_clock;

bool Transfer(int fd, char* buffer, size_t size, bool reading)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = reading ? read(fd, buffer + done, size - done)
								: write(fd, buffer + done, size - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		done += (size_t)count;
	}
	return true;
}

// The bytes that the router writes for a message sent to another team: a
// 12-byte frame header and the message flattened with its target and its
// return address (a reply carries both as well, so a copy of the message
// sent back as the reply has the same size).
size_t FrameBytes(const BMessage& message)
{
	BMessage outgoing(message);
	BMessage::Private(&outgoing).SetTarget(B_PREFERRED_TOKEN, true);
	BMessage::Private(&outgoing).SetReply(getpid(), 0, B_NULL_TOKEN, false);
	return 12 + (size_t)outgoing.FlattenedSize();
}

BMessage EchoMessage()
{
	BMessage message('ECHO');
	message.AddString("text", bench::Payload().c_str());
	return message;
}

// How many calls of one transport make a turn.
const int kCallsPerTurn = 50;

// The four transports take turns, kCallsPerTurn calls each, so that each
// figure comes from the same moments of a shared, noisy machine as the
// others; each figure is the median over the turns of a call's mean time.
void BM_RoundTripsInTurn(benchmark::State& state)
{
	BMessenger echo;
	if (CurrentEnvironment().EchoPeer(&echo) != B_OK) {
		state.SkipWithError("the echo application did not start");
		return;
	}
	size_t in = FrameBytes(EchoMessage());
	size_t out = in;
	int fd = CurrentEnvironment().RawPeer(in, out);
	sd_bus* peerBus = CurrentEnvironment().PeerBus();
	sd_bus* daemonBus = CurrentEnvironment().DaemonBus();
	if (fd < 0 || peerBus == NULL || daemonBus == NULL) {
		state.SkipWithError(fd < 0 ? "the raw peer did not start"
				: peerBus == NULL
				? "the sd-bus peer did not start"
				: "the private dbus-daemon or its echo service did not start");
		return;
	}

	BMessage message = EchoMessage();
	BMessage reply;
	std::vector<char> request(in, 'q');
	std::vector<char> answer(out);
	std::string payload = bench::Payload();
	const char* failure = NULL;
	auto raw = [&] {
		return Transfer(fd, request.data(), in, false)
			&& Transfer(fd, answer.data(), out, true);
	};
	auto kits = [&] { return echo.SendMessage(&message, &reply) == B_OK; };
	auto peer = [&] { return bench::CallEcho(peerBus, NULL, payload.c_str()) >= 0; };
	auto daemon = [&] {
		return bench::CallEcho(daemonBus, bench::kEchoName, payload.c_str()) >= 0;
	};
	struct Transport {
		const char* figure;
		const char* failure;
		std::function<bool()> call;
		std::vector<double> turns;
	};
	Transport transports[] = {
		{bench::kRawRoundTrip, "the raw peer failed", raw, {}},
		{bench::kKitsRoundTrip, "SendMessage failed", kits, {}},
		{bench::kSdBusPeerRoundTrip, "the sd-bus call failed", peer, {}},
		{bench::kSdBusDaemonRoundTrip, "the sd-bus call through the daemon failed", daemon, {}},
	};

	for (auto _ : state) {
		double total = 0;
		for (Transport& transport : transports) {
			auto start = Clock::now();
			for (int i = 0; i < kCallsPerTurn && failure == NULL; i++) {
				if (!transport.call())
					failure = transport.failure;
			}
			double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start)
								 .count();
			transport.turns.push_back(elapsed / kCallsPerTurn);
			total += elapsed;
		}
		if (failure != NULL) {
			state.SkipWithError(failure);
			return;
		}
		state.SetIterationTime(total / 1e6);
	}
	for (Transport& transport : transports)
		bench::RecordFigure(transport.figure, bench::Median(&transport.turns));
	state.counters["request_bytes"] = (double)in;
	state.counters["reply_bytes"] = (double)out;
	bench::RecordNote("the raw ping-pong moves " + std::to_string(in)
		+ " bytes each way, the "
		  "frames of a SendMessage round trip; the four transports take turns, "
		+ std::to_string(kCallsPerTurn) + " calls each");
}

}  // namespace

BENCHMARK(BM_RoundTripsInTurn)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(4.0);

// One synchronous round trip between two processes: the kits' SendMessage
// (no application on the sending side) against a raw AF_UNIX ping-pong of
// the same bytes, and against sd-bus, peer to peer and through a private
// dbus-daemon.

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

// The mean round trip of the loop that just ran, for the summary; nothing
// for a loop that failed.
void RecordMean(const char* name, benchmark::State& state, Clock::time_point start)
{
	if (state.iterations() == 0 || state.error_occurred())
		return;
	double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
	bench::RecordFigure(name, elapsed / (double)state.iterations());
}

void BM_SendMessageRoundTrip(benchmark::State& state)
{
	BMessenger echo;
	if (CurrentEnvironment().EchoPeer(&echo) != B_OK) {
		state.SkipWithError("the echo application did not start");
		return;
	}
	BMessage message = EchoMessage();
	BMessage reply;
	auto start = Clock::now();
	for (auto _ : state) {
		if (echo.SendMessage(&message, &reply) != B_OK) {
			state.SkipWithError("SendMessage failed");
			break;
		}
	}
	RecordMean(bench::kKitsRoundTrip, state, start);
}

void BM_RawSocketPingPong(benchmark::State& state)
{
	size_t in = FrameBytes(EchoMessage());
	size_t out = in;
	int fd = CurrentEnvironment().RawPeer(in, out);
	if (fd < 0) {
		state.SkipWithError("the raw peer did not start");
		return;
	}
	std::vector<char> request(in, 'q');
	std::vector<char> reply(out);
	auto start = Clock::now();
	for (auto _ : state) {
		if (!Transfer(fd, request.data(), in, false) || !Transfer(fd, reply.data(), out, true)) {
			state.SkipWithError("the raw peer failed");
			break;
		}
	}
	RecordMean(bench::kRawRoundTrip, state, start);
	state.counters["request_bytes"] = (double)in;
	state.counters["reply_bytes"] = (double)out;
	bench::RecordNote("the raw ping-pong moves " + std::to_string(in) + " bytes each way, the "
		"frames of a SendMessage round trip");
}

void BM_SdBusPeerToPeer(benchmark::State& state)
{
	sd_bus* bus = CurrentEnvironment().PeerBus();
	if (bus == NULL) {
		state.SkipWithError("the sd-bus peer did not start");
		return;
	}
	std::string payload = bench::Payload();
	auto start = Clock::now();
	for (auto _ : state) {
		if (bench::CallEcho(bus, NULL, payload.c_str()) < 0) {
			state.SkipWithError("the sd-bus call failed");
			break;
		}
	}
	RecordMean(bench::kSdBusPeerRoundTrip, state, start);
}

void BM_SdBusThroughDaemon(benchmark::State& state)
{
	sd_bus* bus = CurrentEnvironment().DaemonBus();
	if (bus == NULL) {
		state.SkipWithError("the private dbus-daemon or its echo service did not start");
		return;
	}
	std::string payload = bench::Payload();
	auto start = Clock::now();
	for (auto _ : state) {
		if (bench::CallEcho(bus, bench::kEchoName, payload.c_str()) < 0) {
			state.SkipWithError("the sd-bus call failed");
			break;
		}
	}
	RecordMean(bench::kSdBusDaemonRoundTrip, state, start);
}

}  // namespace

BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSocketPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdBusPeerToPeer)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdBusThroughDaemon)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Many teams asking one peer at once, for a while: every answer is right and
// none comes later than a generous watchdog. Under such a load the loopers
// of the peer take connections from its I/O thread and give them back all
// the time (see TeamLink); a hand-over that loses a wake-up leaves a request
// unread for ever, and its client's watchdog fires.
//
// The suite runs it for DESKNOTE_LOAD_SECONDS (30 by default); by hand, run
// it for many minutes:
//   DESKNOTE_LOAD_SECONDS=1200 build/bin/messaging_load_test

#include "TestSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

const char* kSignature = "application/x-vnd.desknote-test-load";

int LoadSeconds()
{
	const char* seconds = getenv("DESKNOTE_LOAD_SECONDS");
	return seconds != NULL && atoi(seconds) > 0 ? atoi(seconds) : 30;
}

}  // namespace

TEST(MessagingLoadTest, ManyTeamsAskingAtOnceAreAllAnsweredInTime)
{
	// Ten windows besides the two of every peer, so that the answers come
	// from many loopers and each connection changes readers all the time;
	// now and then a nap keeps a looper away from its queue for a few ticks.
	const int kClients = 64;
	const char* kMoreWindows = "10";
	const char* kNapsPerThousand = "60";
	const int kWatchdogMs = 10000;
	int seconds = LoadSeconds();

	PrivateSession session;
	ChildProcess peer;
	std::string peerOut = session.Root() + "/peer.out";
	ASSERT_TRUE(peer.Start(BuiltProgram("messaging_peer"), {kSignature, kMoreWindows}, peerOut,
		session.Root() + "/peer.err"));
	ASSERT_TRUE(
		WaitUntil([&] { return ReadFile(peerOut).find("ready") != std::string::npos; }));

	std::vector<std::unique_ptr<ChildProcess>> clients;
	std::vector<std::string> outputs;
	for (int k = 0; k < kClients; k++) {
		outputs.push_back(session.Root() + "/client" + std::to_string(k) + ".out");
		clients.emplace_back(new ChildProcess);
		ASSERT_TRUE(clients.back()->Start(BuiltProgram("messaging_load_client"),
			{kSignature, std::to_string(seconds), std::to_string(k + 1),
				std::to_string(kWatchdogMs), kMoreWindows, kNapsPerThousand},
			outputs.back(), outputs.back() + ".err"));
	}

	long answers = 0;
	for (int k = 0; k < kClients; k++) {
		// Each client ends by itself once its time is up, or at its first
		// late answer.
		int status = clients[(size_t)k]->Wait(
			std::chrono::milliseconds((seconds + 60) * 1000L + kWatchdogMs));
		std::string out = ReadFile(outputs[(size_t)k]) + ReadFile(outputs[(size_t)k] + ".err");
		ASSERT_NE(-1, status) << "client " << k << " hangs: " << out;
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
			<< "client " << k << ": " << out;
		size_t done = out.find("done ");
		if (done != std::string::npos)
			answers += atol(out.c_str() + done + 5);
	}
	printf("%ld answers from %d clients in %d s\n", answers, kClients, seconds);
	EXPECT_GT(answers, 0);
	EXPECT_TRUE(peer.Running()) << ReadFile(session.Root() + "/peer.err");
}

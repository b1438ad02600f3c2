// The real host under a steady load: fifty shell clients at a time, listing
// and setting, started again as soon as each ends, for a while. Every answer
// is checked, and no client may take longer than a generous watchdog: a
// request left unread in the host (a lost wake-up) shows as a client that
// hangs.
//
// The suite runs it for DESKNOTE_LOAD_SECONDS (20 by default); by hand, run
// it for many minutes:
//   DESKNOTE_LOAD_SECONDS=1200 build/bin/desktop_host_load_test

#include "HostFixture.h"

#include <OS.h>

#include <memory>
#include <set>

using namespace desktop_host_test;

namespace {

int LoadSeconds()
{
	const char* seconds = getenv("DESKNOTE_LOAD_SECONDS");
	return seconds != NULL && atoi(seconds) > 0 ? atoi(seconds) : 20;
}

// One shell client of the crowd: its process, what it runs, since when.
struct ClientTurn {
	std::unique_ptr<ChildProcess> process;
	std::vector<std::string> arguments;
	std::string out;
	bigtime_t started = 0;
};

}  // namespace

TEST_F(HostFixture, FiftyClientsListingAndSettingForAWhile)
{
	const int kReplicants = 40;
	const int kClients = 50;
	const bigtime_t kClientWatchdog = 20000000;
	std::vector<std::string> lines;
	for (int id = 1; id <= kReplicants; id++)
		lines.push_back(std::to_string(id) + " desknote old " + std::to_string(id));
	WriteShelf(lines);
	StartHost();
	ASSERT_FALSE(HasFatalFailure());

	// Odd clients set the text of one replicant each (2, 4 ... 40, then
	// again), alternating between two texts; even ones list. A listed text
	// is one that its replicant had.
	auto allowed = [](int id, const std::string& text) {
		std::string n = std::to_string(id);
		return text == "old " + n || text == "a " + n || text == "b " + n;
	};
	auto check = [&](const ClientTurn& run) {
		std::string out = ReadFile(run.out);
		if (run.arguments[0] == "--text")
			return out.empty();
		std::istringstream listed(out);
		std::string line;
		for (int id = 1; id <= kReplicants; id++) {
			std::string prefix = std::to_string(id) + ": ";
			if (!std::getline(listed, line) || line.rfind(prefix, 0) != 0
				|| !allowed(id, line.substr(prefix.size())))
				return false;
		}
		return std::getline(listed, line)
			&& line == "There are 40 desknote replicants out of 40 replicants."
			&& !std::getline(listed, line);
	};

	std::vector<ClientTurn> runs((size_t)kClients);
	long finished = 0;
	int rounds = 0;
	auto start = [&](int k) {
		ClientTurn& run = runs[(size_t)k];
		run.process.reset(new ChildProcess);
		run.arguments = {"--list"};
		if (k % 2 == 1) {
			int id = (k + 1) % kReplicants + 1;
			run.arguments = {"--text", std::to_string(id),
				(rounds % 2 == 0 ? "a " : "b ") + std::to_string(id)};
		}
		run.out = fSession.Root() + "/crowd" + std::to_string(k) + ".out";
		run.started = system_time();
		EXPECT_TRUE(run.process->Start(BuiltProgram("desknote"), run.arguments, run.out,
			run.out + ".err"));
	};
	for (int k = 0; k < kClients; k++)
		start(k);

	bigtime_t end = system_time() + (bigtime_t)LoadSeconds() * 1000000;
	bool starting = true;
	int running = kClients;
	while (running > 0 && !HasFatalFailure()) {
		starting = starting && system_time() < end;
		for (int k = 0; k < kClients; k++) {
			ClientTurn& run = runs[(size_t)k];
			if (run.process == NULL)
				continue;
			if (run.process->Running()) {
				ASSERT_LT(system_time() - run.started, kClientWatchdog)
					<< "client " << k << " (" << run.arguments[0] << ") hangs, after "
					<< finished << " runs";
				continue;
			}
			int status = run.process->Wait();
			ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "client " << k;
			ASSERT_TRUE(check(run))
				<< "client " << k << " (" << run.arguments[0] << ") printed:\n"
				<< ReadFile(run.out);
			finished++;
			run.process.reset();
			running--;
			if (starting) {
				if (k == 0)
					rounds++;
				start(k);
				running++;
			}
		}
		snooze(2000);
	}
	printf("%ld client runs in %d s\n", finished, LoadSeconds());

	// The host still answers, with every replicant.
	EXPECT_EQ((size_t)kReplicants, Walk().size());
}

// The real host under load: killed (SIGKILL) again and again in the middle
// of a stream of creations, deletions and sets, it comes back each time
// with a state that existed and holds every change older than the saving
// delay; fifty shell clients listing and setting at once all get right
// answers. The host saves with a short delay (--save-delay), so the kill
// test runs through as many rounds, each as many saving delays long, in
// less time.

#include "HostFixture.h"

#include <memory>
#include <random>

using namespace desktop_host_test;

namespace {

typedef std::chrono::steady_clock Clock;

// The host's save delay: a change is written within it, a snapshot within
// a tenth of it before.
const int kSaveDelayMs = 250;
// A change acknowledged this long before a kill must have reached the
// disk: the snapshot and the write within 1.1 save delays, plus the write
// itself on a busy machine.
const std::chrono::milliseconds kSavingDelay(kSaveDelayMs * 11 / 10 + 900);
// How long the stream runs between kills, in saving delays: a round longer
// than one must find its older changes saved.
const double kShortestRound = 0.15;
const double kLongestRound = 1.5;

std::string Describe(const std::vector<Seen>& state)
{
	std::string text;
	for (const Seen& seen : state)
		text += std::to_string(seen.id) + ":" + seen.name + "=" + seen.text + " ";
	return text;
}

// The stream goes through many thousands of states; each is kept as a hash
// of its description.
size_t Hash(const std::vector<Seen>& state)
{
	return std::hash<std::string>()(Describe(state));
}

}  // namespace

TEST_F(HostFixture, KilledAgainAndAgainItLosesNothingOlderThanItsSavingDelay)
{
	const unsigned seed = 20261222;
	std::mt19937 random(seed);
	SCOPED_TRACE("seed " + std::to_string(seed));

	std::vector<size_t> history = {Hash({})};
	std::vector<Clock::time_point> acknowledged = {Clock::now()};
	std::vector<Seen> state;
	Clock::time_point killed = Clock::now();
	int made = 0;

	for (int round = 0; round < 20; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		StartHost({"--save-delay", std::to_string(kSaveDelayMs)});
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_EQ(std::string::npos, HostErr().find("damaged")) << HostErr();

		// The restored shelf is one of the states the stream went through,
		// no older than what was acknowledged kSavingDelay before the kill.
		std::vector<Seen> restored = Walk();
		size_t restoredHash = Hash(restored);
		int found = -1;
		for (int k = (int)history.size() - 1; k >= 0 && found < 0; k--) {
			if (history[(size_t)k] == restoredHash)
				found = k;
		}
		ASSERT_GE(found, 0) << "a state that never existed: " << Describe(restored);
		int oldest = 0;
		for (size_t k = 0; k < acknowledged.size(); k++) {
			if (acknowledged[k] + kSavingDelay <= killed)
				oldest = (int)k;
		}
		EXPECT_GE(found, oldest) << "lost changes older than " << kSavingDelay.count()
								 << " ms: state " << found << " of " << history.size()
								 << " is back, " << oldest << " was due";
		// What was lost never happened for what follows.
		history.resize((size_t)found + 1);
		acknowledged.resize((size_t)found + 1);
		state = restored;

		auto until = Clock::now()
			+ std::chrono::milliseconds(
				std::uniform_int_distribution<int>((int)(kSavingDelay.count() * kShortestRound),
					(int)(kSavingDelay.count() * kLongestRound))(random));
		while (Clock::now() < until && !HasFailure()) {
			int choice = std::uniform_int_distribution<int>(0, 9)(random);
			int32 count = (int32)state.size();
			if (count < 3 || (choice < 4 && count < 40)) {
				made++;
				std::string text = "made " + std::to_string(made);
				bool note = choice != 0;
				BPoint where((float)(made % 9) * 70, (float)(made % 17) * 25);
				int32 id = CreateID(note ? NoteArchive(text.c_str()) : ClockArchive(), where);
				ASSERT_GT(id, 0);
				Seen seen = {id, note ? "desknote" : "clock", false, ""};
				if (note) {
					// The new text replicant learns its ID at once.
					BMessage get(REPLICANT_COMMAND);
					get.AddInt32("id", id);
					get.AddInt32("index", count);
					get.AddBool("get_text", true);
					BMessage reply;
					ASSERT_EQ(B_OK, fShelf.SendMessage(&get, &reply, kWatchdog, kWatchdog));
					ASSERT_STREQ(text.c_str(), reply.FindString("text"));
					seen.hasText = true;
					seen.text = text;
				}
				state.push_back(seen);
			} else if (choice < 6) {
				int32 index = std::uniform_int_distribution<int32>(0, count - 1)(random);
				ASSERT_EQ(B_OK, Delete(index));
				state.erase(state.begin() + index);
			} else {
				int32 index = std::uniform_int_distribution<int32>(0, count - 1)(random);
				if (state[(size_t)index].name != "desknote")
					continue;
				made++;
				std::string text = "set " + std::to_string(made);
				SetText(state[(size_t)index].id, index, text.c_str());
				state[(size_t)index].text = text;
			}
			history.push_back(Hash(state));
			acknowledged.push_back(Clock::now());
		}
		killed = Clock::now();
		fHost.Kill();
	}
}

TEST_F(HostFixture, FiftyClientsListingAndSettingAtOnce)
{
	const int kReplicants = 100;
	const int kClients = 50;
	std::vector<std::string> lines;
	for (int id = 1; id <= kReplicants; id++)
		lines.push_back(std::to_string(id) + " desknote old " + std::to_string(id));
	WriteShelf(lines);
	StartHost();
	ASSERT_FALSE(HasFatalFailure());

	// Even clients list; odd ones set the text of replicant 2, 4 ... 50.
	std::vector<std::unique_ptr<ChildProcess>> clients;
	std::vector<std::string> outputs;
	for (int k = 0; k < kClients; k++) {
		outputs.push_back(fSession.Root() + "/crowd" + std::to_string(k) + ".out");
		clients.emplace_back(new ChildProcess);
		std::vector<std::string> arguments = {"--list"};
		if (k % 2 == 1)
			arguments = {"--text", std::to_string(k + 1), "new " + std::to_string(k + 1)};
		ASSERT_TRUE(clients.back()->Start(BuiltProgram("desknote"), arguments, outputs.back(),
			outputs.back() + ".err"));
	}
	for (int k = 0; k < kClients; k++) {
		int status = clients[(size_t)k]->Wait(std::chrono::milliseconds(60000));
		ASSERT_NE(-1, status) << "client " << k << " hangs";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	}

	auto isSet = [](int id) { return id % 2 == 0 && id <= kClients; };
	for (int k = 0; k < kClients; k++) {
		std::string out = ReadFile(outputs[(size_t)k]);
		if (k % 2 == 1) {
			EXPECT_EQ("", out) << "client " << k;
			continue;
		}
		// Every replicant, each with its text from before or after its set.
		std::string expected;
		size_t at = 0;
		for (int id = 1; id <= kReplicants; id++) {
			std::string old = std::to_string(id) + ": old " + std::to_string(id) + "\n";
			std::string set = std::to_string(id) + ": new " + std::to_string(id) + "\n";
			if (isSet(id) && out.compare(at, set.size(), set) == 0) {
				expected += set;
				at += set.size();
			} else {
				expected += old;
				at += old.size();
			}
		}
		expected += "There are 100 desknote replicants out of 100 replicants.\n";
		EXPECT_EQ(expected, out) << "client " << k;
	}

	std::vector<Seen> shelf = Walk();
	ASSERT_EQ((size_t)kReplicants, shelf.size());
	for (int id = 1; id <= kReplicants; id++) {
		EXPECT_EQ(id, shelf[(size_t)id - 1].id);
		EXPECT_EQ((isSet(id) ? "new " : "old ") + std::to_string(id),
			shelf[(size_t)id - 1].text);
	}
}

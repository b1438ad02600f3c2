// The real host against a peer of the same user that misbehaves: one that
// stops reading its answers, one that floods it with requests. Only the
// offender pays: another client's `desknote --list` is answered all along,
// promptly, and the host's memory stays within a bound.

#include "HostFixture.h"

#include "MessengerPrivate.h"

#include <OS.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace desktop_host_test;

namespace {

// How long another client's whole `desknote --list` (starting the process
// included) may take while one peer misbehaves. It takes about as long as
// on a quiet host (see the figures of the messaging benchmark); the bound is
// wide for shared and sanitizer machines, and far below the minutes it took
// when the host read and queued everything a peer sent.
const bigtime_t kListBound = 2000000;

// How much the host's resident memory may grow while one peer misbehaves:
// what one connection may hold is bounded (queued requests: 128 messages and
// 4 MiB of frames; unread answers: 8 MiB), plus the allocators' slack.
const long kGrowthBoundKiB = 96 * 1024;

long ResidentKiB(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return atol(line.c_str() + 6);
	}
	return -1;
}

class HostilePeerTest : public HostFixture {
protected:
	void SetUp() override
	{
		// The sanitizer's quarantine of freed blocks would hide what the
		// host really keeps.
		const char* options = getenv("ASAN_OPTIONS");
		fSavedAsanOptions = options != NULL ? options : "";
		fHadAsanOptions = options != NULL;
		setenv("ASAN_OPTIONS", (fSavedAsanOptions + ":quarantine_size_mb=8").c_str(), 1);
		HostFixture::SetUp();
	}

	void TearDown() override
	{
		StopWatchingMemory();
		fHostile.Kill();
		HostFixture::TearDown();
		if (fHadAsanOptions)
			setenv("ASAN_OPTIONS", fSavedAsanOptions.c_str(), 1);
		else
			unsetenv("ASAN_OPTIONS");
	}

	// Starts the host with one note of that text; the --list output then.
	std::string StartWithANote(const std::string& text)
	{
		StartHost();
		int32 id = CreateID(NoteArchive(text.c_str()));
		EXPECT_GT(id, 0);
		fNoteID = id;
		return std::to_string(id) + ": " + text + "\n"
			+ "There are 1 desknote replicants out of 1 replicants.\n";
	}

	// Starts the hostile peer: count copies of request for the shelf.
	void StartHostile(const BMessage& request, const char* mode, long count)
	{
		std::string path = fSession.Root() + "/request";
		std::vector<char> flat = Flat(request);
		std::ofstream(path, std::ios::binary).write(flat.data(), (std::streamsize)flat.size());
		BMessenger::Private shelf(fShelf);
		fHostileOut = fSession.Root() + "/hostile.out";
		ASSERT_TRUE(fHostile.Start(BuiltProgram("messaging_hostile_peer"),
			{std::to_string(fHost.Pid()), std::to_string(shelf.Port()),
				std::to_string(shelf.Token()), path, mode, std::to_string(count)},
			fHostileOut, fSession.Root() + "/hostile.err"));
		ASSERT_TRUE(WaitUntil([&] {
			return HostileOut().find("connected") != std::string::npos;
		})) << ReadFile(fSession.Root() + "/hostile.err");
	}

	std::string HostileOut() const { return ReadFile(fHostileOut); }

	// How many requests the hostile peer had written when it last said so
	// ("sent N" lines, printed as each ten thousand is passed).
	long HostileSent() const
	{
		std::string out = HostileOut();
		size_t at = out.rfind("sent ");
		return at != std::string::npos ? strtol(out.c_str() + at + 5, NULL, 10) : 0;
	}

	// Samples the host's resident memory until StopWatchingMemory; over the
	// bound, the hostile peer is stopped at once (the test fails).
	void WatchMemory()
	{
		fBaseKiB = ResidentKiB(fHost.Pid());
		ASSERT_GT(fBaseKiB, 0);
		fWatching = true;
		fWatcher = std::thread([this] {
			while (fWatching) {
				long now = ResidentKiB(fHost.Pid());
				if (now > fPeakKiB)
					fPeakKiB = now;
				if (now - fBaseKiB > kGrowthBoundKiB)
					fHostile.Signal(SIGKILL);
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
		});
	}

	void StopWatchingMemory()
	{
		fWatching = false;
		if (fWatcher.joinable())
			fWatcher.join();
	}

	// Runs `desknote --list` to its end: how long it took, in microseconds
	// (-1 when it did not end within the watchdog); its output in *out.
	bigtime_t TimedList(std::string* out)
	{
		fLists++;
		std::string path = fSession.Root() + "/list" + std::to_string(fLists) + ".out";
		ChildProcess client;
		bigtime_t start = system_time();
		EXPECT_TRUE(client.Start(BuiltProgram("desknote"), {"--list"}, path, path + ".err"));
		while (client.Running()) {
			if (system_time() - start > 20000000) {
				client.Kill();
				return -1;
			}
			snooze(500);
		}
		bigtime_t took = system_time() - start;
		*out = ReadFile(path);
		return took;
	}

	// Lists `rounds` times, each expected to print `expected` within the
	// bound; returns the longest.
	bigtime_t ListAgainAndAgain(int rounds, const std::string& expected)
	{
		bigtime_t longest = 0;
		for (int i = 0; i < rounds; i++) {
			std::string out;
			bigtime_t took = TimedList(&out);
			EXPECT_NE(-1, took) << "--list " << i << " never ended";
			if (took < 0)
				return took;
			EXPECT_EQ(expected, out) << "--list " << i;
			longest = std::max(longest, took);
		}
		return longest;
	}

	ChildProcess fHostile;
	std::string fHostileOut;
	int32 fNoteID = 0;
	int fLists = 0;
	std::string fSavedAsanOptions;
	bool fHadAsanOptions = false;
	std::thread fWatcher;
	std::atomic<bool> fWatching{false};
	long fBaseKiB = 0;
	std::atomic<long> fPeakKiB{0};
};

}  // namespace

TEST_F(HostilePeerTest, APeerThatStopsReadingIsCutOffWhileOthersAreAnswered)
{
	// Each answer carries a text of 16 KiB: a few hundred unread ones fill
	// what the host keeps for a peer.
	std::string expected = StartWithANote(std::string(16384, 'x'));
	ASSERT_FALSE(HasFatalFailure());
	bigtime_t quiet = ListAgainAndAgain(1, expected);
	WatchMemory();

	BMessage get(REPLICANT_COMMAND);
	get.AddInt32("id", fNoteID);
	get.AddInt32("index", 0);
	get.AddBool("get_text", true);
	StartHostile(get, "stall", 20000);
	ASSERT_FALSE(HasFatalFailure());

	// The host answers everyone else while the peer fills its queue, then
	// cuts it off and says why.
	std::string cutOff = "closing the connection to team " + std::to_string(fHostile.Pid())
		+ ": it does not read what it is sent";
	bigtime_t longest = 0;
	bool seen = false;
	for (int round = 0; round < 400 && !seen && !HasFailure(); round++) {
		longest = std::max(longest, ListAgainAndAgain(1, expected));
		seen = HostErr().find(cutOff) != std::string::npos;
	}
	EXPECT_TRUE(seen) << HostErr();
	longest = std::max(longest, ListAgainAndAgain(5, expected));
	StopWatchingMemory();

	printf("stalled reader: --list %.1f ms quiet, at most %.1f ms meanwhile; the host grew "
		   "by %.1f MiB at most\n",
		quiet / 1000.0, longest / 1000.0, (fPeakKiB - fBaseKiB) / 1024.0);
	EXPECT_LT(longest, kListBound);
	EXPECT_LT(fPeakKiB - fBaseKiB, kGrowthBoundKiB);
	// It stopped reading the peer's requests long before their end.
	EXPECT_LT(HostileSent(), 20000) << "the host read every request";
}

TEST_F(HostilePeerTest, AFloodIsReadOnlyAsFastAsItIsHandled)
{
	std::string expected = StartWithANote("under the flood");
	ASSERT_FALSE(HasFatalFailure());
	bigtime_t quiet = ListAgainAndAgain(1, expected);
	WatchMemory();

	// A million small requests, as fast as the host takes them; the peer
	// reads its answers.
	BMessage id(B_GET_PROPERTY);
	id.AddSpecifier("ID");
	id.AddSpecifier("Replicant", 0);
	StartHostile(id, "flood", 1000000);
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_TRUE(
		WaitUntil([&] { return HostileSent() >= 20000; }, std::chrono::milliseconds(30000)))
		<< HostileOut();

	bigtime_t longest = ListAgainAndAgain(40, expected);
	StopWatchingMemory();

	printf("flood: --list %.1f ms quiet, at most %.1f ms meanwhile; the host grew by %.1f MiB "
		   "at most\n",
		quiet / 1000.0, longest / 1000.0, (fPeakKiB - fBaseKiB) / 1024.0);
	EXPECT_LT(longest, kListBound);
	EXPECT_LT(fPeakKiB - fBaseKiB, kGrowthBoundKiB);
	// The flooder itself is slowed down, not cut off: it reads its answers.
	std::string flooded = HostileOut();
	EXPECT_EQ(std::string::npos, flooded.find("cut off")) << flooded;
}

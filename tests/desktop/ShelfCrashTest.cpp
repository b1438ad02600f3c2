// A process killed at random moments while it saves the shelf again and
// again leaves, every time, a file that loads whole and is one of the states
// it wrote, and a backup that is an earlier one.

#include "ShelfTestData.h"
#include "TestSession.h"

#include <ShelfArchive.h>
#include <ShelfStore.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;

using namespace shelf_test;

namespace {

// State number n: its counter tells n back, its size varies with n so that a
// torn or mixed file could not pass for another state.
ShelfContents State(int32 n)
{
	ShelfContents contents;
	contents.nextID = n * 10 + 10;
	for (int32 i = 0; i <= n % 4; i++) {
		BMessage archive = Archive(("state " + std::to_string(n)).c_str(),
			(size_t)(n % 7) * 700 + (size_t)i, (uint8)n);
		contents.replicants.push_back(
			Replicant(n * 10 + i + 1, BPoint((float)n, (float)i), archive));
	}
	return contents;
}

// Saves states first, first + 1, ... until killed.
[[noreturn]] void SaveForever(const std::string& path, int32 first)
{
	ShelfStore store(path.c_str());
	for (int32 n = first;; n++) {
		if (store.Save(State(n)) != B_OK)
			_exit(3);
	}
}

TEST(ShelfCrashTest, KilledWhileSavingLeavesAWholeState)
{
	testing_support::PrivateSession session;
	std::string directory = session.Home() + "/shelf";
	ASSERT_TRUE(std::filesystem::create_directories(directory));
	std::string path = directory + "/Desktop_shelf";

	unsigned seed = (unsigned)std::random_device()();
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::mt19937 random(seed);
	std::uniform_int_distribution<int> delayMicroseconds(0, 25000);

	const int kKills = 50;
	int32 seen = -1;
	int changes = 0;
	for (int kill = 0; kill < kKills; kill++) {
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0)
			SaveForever(path, seen + 1);
		// The first round waits for a first save, so every later round has
		// a previous state to fall back on.
		if (seen < 0) {
			ASSERT_TRUE(
				testing_support::WaitUntil([&path] { return std::filesystem::exists(path); }));
		}
		std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
		::kill(child, SIGKILL);
		int status;
		ASSERT_EQ(waitpid(child, &status, 0), child);
		ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself: " << status;

		ShelfContents loaded;
		ShelfLoadReport report;
		ASSERT_EQ(ShelfStore(path.c_str()).Load(&loaded, &report), B_OK)
			<< "after kill " << kill << ": " << report.setAside.String();
		int32 n = loaded.nextID / 10 - 1;
		ASSERT_GE(n, seen) << "an older state came back";
		SCOPED_TRACE("state " + std::to_string(n));
		ExpectSameContents(loaded, State(n));
		if (HasFatalFailure() || HasFailure())
			return;
		if (n != seen)
			changes++;
		seen = n;
	}
	EXPECT_GT(changes, 1) << "the saver hardly ever finished a save";
	// The killed savers' temporary files went with the loads; the backup
	// is a whole state, older than the file's (or the same, for a saver
	// killed between keeping the backup and replacing the file).
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory),
				  std::filesystem::directory_iterator()),
		2);
	ShelfContents backup;
	ASSERT_EQ(ShelfStore((path + ".backup").c_str()).Load(&backup), B_OK);
	int32 n = backup.nextID / 10 - 1;
	EXPECT_LE(n, seen);
	ExpectSameContents(backup, State(n));
}

}  // namespace

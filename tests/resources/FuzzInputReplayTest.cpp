// The storage fuzzers' seed corpora and saved regressions, run through the
// fuzzers' own checks in the normal build, so a regression fails everywhere
// and not only where the fuzzers are built.

#include "ResourceInputChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFuzzDirectory = std::string(DESKNOTE_SOURCE_DIR) + "/fuzz/storage";

typedef const char* (*InputCheck)(const uint8_t*, size_t);

void Replay(const std::string& folder, InputCheck check)
{
	int replayed = 0;
	for (const char* kind : {"corpus", "regressions"}) {
		for (const auto& entry :
			std::filesystem::directory_iterator(kFuzzDirectory + "/" + kind + "/" + folder)) {
			if (!entry.is_regular_file())
				continue;
			SCOPED_TRACE(entry.path().string());
			std::ifstream file(entry.path(), std::ios::binary);
			std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
				std::istreambuf_iterator<char>());
			const char* failure = check(bytes.data(), bytes.size());
			EXPECT_EQ(failure, nullptr) << failure;
			replayed++;
		}
	}
	EXPECT_GT(replayed, 1);
}

TEST(FuzzInputReplayTest, ResourceFileInputs)
{
	Replay("elf", resource_checks::CheckResourceFileInput);
}

TEST(FuzzInputReplayTest, ResourceTableInputs)
{
	Replay("table", resource_checks::CheckResourceTableInput);
}

// The seeds are what they claim to be: the fuzzers start from real resources.
TEST(FuzzInputReplayTest, TheSeedsHoldResources)
{
	std::string path;
	std::ifstream file(kFuzzDirectory + "/corpus/elf/desknote-64.elf", std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	ASSERT_EQ(resource_checks::WriteInput(bytes.data(), bytes.size(), &path), nullptr);
	BResources resources(path.c_str());
	EXPECT_EQ(resources.InitCheck(), B_OK);
	EXPECT_EQ(resources.CountResources(), 7);
}

}  // namespace

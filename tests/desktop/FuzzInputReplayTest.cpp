// The desktop fuzzers' seed corpora and saved regressions, run through the
// fuzzers' own checks in the normal build, so a regression fails everywhere
// and not only where the fuzzers are built.

#include "DesktopInputChecks.h"
#include "ImageInputCheck.h"

#include <BackgroundSettings.h>
#include <Bitmap.h>
#include <ImageLoader.h>
#include <ShelfArchive.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFuzzDirectory = std::string(DESKNOTE_SOURCE_DIR) + "/fuzz/desktop";

// Looks at one level only, and returns the files in whatever order the system lists them. A
// directory that does not exist makes the iterator throw, which gtest reports as a failed test.
std::vector<std::filesystem::path> FilesIn(const std::string& directory)
{
	std::vector<std::filesystem::path> files;
	for (const auto& entry : std::filesystem::directory_iterator(directory)) {
		if (entry.is_regular_file())
			files.push_back(entry.path());
	}
	return files;
}

// Reads raw bytes, without newline translation. An empty file, or one that cannot be opened, gives
// an empty vector.
std::vector<uint8_t> Contents(const std::filesystem::path& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
		std::istreambuf_iterator<char>());
}

// A check returns NULL when the input passed, and otherwise a text saying what went wrong.
typedef const char* (*InputCheck)(const uint8_t*, size_t);

// Needs the folder under both corpus and regressions. It goes on after a failed input, so one run
// can name several bad files.
void Replay(const std::string& folder, InputCheck check)
{
	for (const char* kind : {"corpus", "regressions"}) {
		for (const auto& path : FilesIn(kFuzzDirectory + "/" + kind + "/" + folder)) {
			SCOPED_TRACE(path.string());
			std::vector<uint8_t> bytes = Contents(path);
			const char* failure = check(bytes.data(), bytes.size());
			EXPECT_EQ(failure, nullptr) << failure;
		}
	}
}

TEST(FuzzInputReplayTest, BackgroundSettingsInputs)
{
	Replay("settings", desktop_checks::CheckBackgroundSettingsInput);

	// The seeds are real settings, so fuzzing starts from the inside.
	std::vector<std::filesystem::path> seeds = FilesIn(kFuzzDirectory + "/corpus/settings");
	// Without this an emptied folder would pass: the loop below would have nothing to check.
	ASSERT_FALSE(seeds.empty());
	for (const auto& path : seeds) {
		SCOPED_TRACE(path.string());
		std::vector<uint8_t> bytes = Contents(path);
		BackgroundSettings settings;
		EXPECT_EQ(settings.Unflatten(bytes.data(), bytes.size()), B_OK);
		// Input can parse and still hold nothing, so B_OK alone is not enough.
		EXPECT_GT(settings.CountEntries(), 0);
	}
}

TEST(FuzzInputReplayTest, ShelfFileInputs)
{
	Replay("shelf", desktop_checks::CheckShelfFileInput);

	// Only the corpus has to unflatten; a regression only has to satisfy the check.
	std::vector<std::filesystem::path> seeds = FilesIn(kFuzzDirectory + "/corpus/shelf");
	ASSERT_FALSE(seeds.empty());
	for (const auto& path : seeds) {
		SCOPED_TRACE(path.string());
		std::vector<uint8_t> bytes = Contents(path);
		BMessage message;
		EXPECT_EQ(message.Unflatten((const char*)bytes.data(), (ssize_t)bytes.size()), B_OK);
	}
}

TEST(FuzzInputReplayTest, ImageInputs)
{
	Replay("images", desktop_checks::CheckImageInput);

	std::vector<std::filesystem::path> seeds = FilesIn(kFuzzDirectory + "/corpus/images");
	ASSERT_FALSE(seeds.empty());
	for (const auto& path : seeds) {
		SCOPED_TRACE(path.string());
		BBitmap* bitmap = NULL;
		EXPECT_EQ(ImageLoader::Load(path.c_str(), &bitmap), B_OK);
		// The caller owns the loaded bitmap.
		delete bitmap;
	}
}

}  // namespace

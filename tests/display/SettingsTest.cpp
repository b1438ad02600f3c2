// The settings file: round trip, atomic replacement, hostile content.
#include "DisplaySettings.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

// Checks that DisplaySettings survives saving and loading, keeps its defaults when there is no
// file and refuses content it cannot accept. SetUp gives each fixture test a fresh directory,
// which TearDown removes, so files never carry over between tests. The parse test needs no disk:
// it hands text straight to Parse and uses Format for the way back.
class SettingsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp writes the final name over the X's, so this must be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/display-settings-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fDirectory = pattern;
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fDirectory + "'";
		ASSERT_EQ(0, system(command.c_str()));
	}

	// Returns -1 for a directory that cannot be opened, so a missing one is not mistaken for an
	// empty one.
	int CountFiles(const std::string& directory)
	{
		DIR* dir = opendir(directory.c_str());
		if (dir == NULL)
			return -1;
		int count = 0;
		while (struct dirent* entry = readdir(dir)) {
			if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
				count++;
		}
		closedir(dir);
		return count;
	}

	std::string fDirectory;
};

TEST_F(SettingsTest, SavedSettingsLoadBackInANewDirectory)
{
	DisplaySettings settings;
	ASSERT_EQ(B_OK, settings.SetDesktopColor(0, make_color(1, 2, 3)));
	// 0 and 31 are the two ends of the index range; the parse test below has 32 refused.
	ASSERT_EQ(B_OK, settings.SetDesktopColor(31, make_color(250, 128, 0)));
	settings.SetDoubleClickInterval(350000);
	// Neither config nor desknote exists yet, so Save has to create both levels.
	std::string path = fDirectory + "/config/desknote/display_settings";
	ASSERT_EQ(B_OK, settings.Save(path));

	struct stat info;
	ASSERT_EQ(0, stat((fDirectory + "/config/desknote").c_str(), &info));
	EXPECT_EQ(0700u, info.st_mode & 0777);
	EXPECT_EQ(1, CountFiles(fDirectory + "/config/desknote")) << "no temporary left";

	DisplaySettings loaded;
	ASSERT_EQ(B_OK, loaded.Load(path));
	EXPECT_TRUE(loaded.DesktopColor(0) == make_color(1, 2, 3));
	EXPECT_TRUE(loaded.DesktopColor(31) == make_color(250, 128, 0));
	// An index that was never set must come back as the default.
	EXPECT_TRUE(loaded.DesktopColor(5) == DisplaySettings::kDefaultDesktopColor);
	EXPECT_EQ(350000, loaded.DoubleClickInterval());

	// Saving again replaces the file whole.
	ASSERT_EQ(B_OK, loaded.SetDesktopColor(0, make_color(9, 9, 9)));
	ASSERT_EQ(B_OK, loaded.Save(path));
	DisplaySettings again;
	ASSERT_EQ(B_OK, again.Load(path));
	EXPECT_TRUE(again.DesktopColor(0) == make_color(9, 9, 9));
	EXPECT_EQ(1, CountFiles(fDirectory + "/config/desknote"));
}

TEST_F(SettingsTest, MissingFileKeepsTheDefaults)
{
	DisplaySettings settings;
	// A missing file has its own code, distinct from the B_BAD_DATA of a file that was refused.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, settings.Load(fDirectory + "/none"));
	EXPECT_TRUE(settings.DesktopColor(0) == DisplaySettings::kDefaultDesktopColor);
	EXPECT_EQ(DisplaySettings::kDefaultDoubleClickInterval, settings.DoubleClickInterval());
}

TEST(SettingsParseTest, AcceptsWhatItWritesAndRefusesWhatItDoesNotUnderstand)
{
	// Unknown keys, blank lines, comments, CRLF and a missing last newline are accepted. A known
	// key is strict: desktop_color takes exactly four whole numbers, the index up to 31 and each
	// component up to 255. The twenty-digit number does not fit in 64 bits and must be refused,
	// not wrapped into range.
	struct {
		const char* text;
		status_t expected;
	} cases[] = {
		{"", B_OK},
		{"# only a comment\n\n", B_OK},
		{"desktop_color 3 10 20 30\r\n", B_OK},
		{"future_key whatever it means\n", B_OK},
		{"  desktop_color\t3   10 20 30  ", B_OK},
		{"desktop_color 3 10 20\n", B_BAD_DATA},
		{"desktop_color 3 10 20 30 40\n", B_BAD_DATA},
		{"desktop_color 32 10 20 30\n", B_BAD_DATA},
		{"desktop_color -1 10 20 30\n", B_BAD_DATA},
		{"desktop_color 3 256 20 30\n", B_BAD_DATA},
		{"desktop_color 3 1x 20 30\n", B_BAD_DATA},
		{"desktop_color 3 99999999999999999999 20 30\n", B_BAD_DATA},
		{"double_click_interval 0\n", B_BAD_DATA},
		{"double_click_interval\n", B_BAD_DATA},
	};
	for (const auto& test : cases) {
		DisplaySettings settings;
		EXPECT_EQ(test.expected, settings.Parse(test.text, strlen(test.text)))
			<< "\"" << test.text << "\"";
	}

	DisplaySettings settings;
	// The first line is valid and the second fails on 300. Applying lines as they are read would
	// leave colour 1 at 5, 5, 5, so Parse must check everything before it changes anything.
	const char* bad = "desktop_color 1 5 5 5\ndesktop_color 2 300 0 0\n";
	ASSERT_EQ(B_BAD_DATA, settings.Parse(bad, strlen(bad)));
	EXPECT_TRUE(settings.DesktopColor(1) == DisplaySettings::kDefaultDesktopColor)
		<< "a file with a bad line changes nothing";

	DisplaySettings written;
	written.SetDesktopColor(7, make_color(70, 71, 72));
	std::string text = written.Format();
	DisplaySettings read;
	ASSERT_EQ(B_OK, read.Parse(text.data(), text.size()));
	EXPECT_TRUE(read.DesktopColor(7) == make_color(70, 71, 72));
}

TEST_F(SettingsTest, OversizedFileIsRefused)
{
	std::string path = fDirectory + "/big";
	std::ofstream out(path);
	// One byte over the limit, and all of it a comment that would parse, so only the size can
	// cause the refusal.
	out << std::string(DisplaySettings::kMaxFileSize + 1, '#');
	// Closing flushes the stream; otherwise Load could see a shorter file.
	out.close();
	DisplaySettings settings;
	EXPECT_EQ(B_BAD_DATA, settings.Load(path));
}

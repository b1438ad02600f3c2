// find_directory() under a private HOME and XDG variables.

#include "TemporaryHome.h"

#include <FindDirectory.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FindDirectoryTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fHome.Path().empty()) << "no temporary directory";
		setenv("TMPDIR", (fHome.Path() + "/tmp").c_str(), 1);
	}

	std::string Home(const std::string& rest = "") const { return fHome.Path() + rest; }

	std::string Find(directory_which which, bool create = false)
	{
		BPath path;
		status_t status = find_directory(which, &path, create);
		EXPECT_EQ(status, B_OK) << "directory " << which << ": " << status_text(status);
		return path.Path() != NULL ? path.Path() : "";
	}

	void WriteUserDirs(const std::string& text)
	{
		fs::create_directories(Home("/.config"));
		std::ofstream(Home("/.config/user-dirs.dirs")) << text;
	}

	TemporaryHome fHome;
};

TEST_F(FindDirectoryTest, DefaultsLieUnderHomeAndAreNotCreated)
{
	const struct {
		directory_which which;
		const char* rest;
	} kCases[] = {
		{B_DESKTOP_DIRECTORY, "/Desktop"},
		{B_USER_DIRECTORY, ""},
		{B_USER_SETTINGS_DIRECTORY, "/.config"},
		{B_USER_DATA_DIRECTORY, "/.local/share"},
		{B_USER_CACHE_DIRECTORY, "/.cache"},
		{B_USER_ADDONS_DIRECTORY, "/.local/share/desknote/add-ons"},
		{B_SYSTEM_TEMP_DIRECTORY, "/tmp"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.rest);
		EXPECT_EQ(Find(entry.which), Home(entry.rest));
	}
	EXPECT_TRUE(fs::is_empty(Home())) << "a lookup without create made a directory";
}

TEST_F(FindDirectoryTest, AbsoluteXdgVariablesWinAndRelativeOnesAreIgnored)
{
	setenv("XDG_CONFIG_HOME", "/srv/config", 1);
	setenv("XDG_DATA_HOME", "/srv/data/", 1);
	setenv("XDG_CACHE_HOME", "relative/cache", 1);
	EXPECT_EQ(Find(B_USER_SETTINGS_DIRECTORY), "/srv/config");
	EXPECT_EQ(Find(B_USER_DATA_DIRECTORY), "/srv/data");
	EXPECT_EQ(Find(B_USER_ADDONS_DIRECTORY), "/srv/data/desknote/add-ons");
	EXPECT_EQ(Find(B_USER_CACHE_DIRECTORY), Home("/.cache"));
}

TEST_F(FindDirectoryTest, DesktopFollowsUserDirs)
{
	const struct {
		const char* text;
		std::string expected;
	} kCases[] = {
		{"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", Home("/Schreibtisch")},
		{"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
		 "  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
			Home("/Bureau")},
		{"XDG_DESKTOP_DIR=\"/srv/desk\"", "/srv/desk"},
		{"XDG_DESKTOP_DIR=\"$HOME/\"\n", Home()},
		{"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", Home("/My \"Desk\"")},
		{"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", Home("/B")},
		// Neither absolute nor under $HOME, a commented line, an open quote,
		// another variable that starts with $HOME, a literal dollar.
		{"XDG_DESKTOP_DIR=\"Desk\"\n", Home("/Desktop")},
		{"#XDG_DESKTOP_DIR=\"$HOME/Commented\"\n", Home("/Desktop")},
		{"XDG_DESKTOP_DIR=\"$HOME/Open\n", Home("/Desktop")},
		{"XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", Home("/Desktop")},
		{"XDG_DESKTOP_DIR=\"\\$HOME/x\"\n", Home("/Desktop")},
		{"", Home("/Desktop")},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.text);
		WriteUserDirs(entry.text);
		EXPECT_EQ(Find(B_DESKTOP_DIRECTORY), entry.expected);
	}
}

TEST_F(FindDirectoryTest, UserDirsIsReadFromTheSettingsDirectory)
{
	WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/Ignored\"\n");
	fs::create_directories(Home("/conf"));
	std::ofstream(Home("/conf/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/Pulpit\"\n";
	setenv("XDG_CONFIG_HOME", Home("/conf").c_str(), 1);
	EXPECT_EQ(Find(B_DESKTOP_DIRECTORY), Home("/Pulpit"));
}

TEST_F(FindDirectoryTest, CreateMakesMissingDirectoriesPrivate)
{
	fs::create_directories(Home("/.local"));
	chmod(Home("/.local").c_str(), 0755);

	EXPECT_EQ(Find(B_USER_ADDONS_DIRECTORY, true), Home("/.local/share/desknote/add-ons"));
	for (const char* made :
		{"/.local/share", "/.local/share/desknote", "/.local/share/desknote/add-ons"}) {
		struct stat info;
		ASSERT_EQ(stat(Home(made).c_str(), &info), 0) << made;
		EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
		EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
	}
	struct stat existing;
	ASSERT_EQ(stat(Home("/.local").c_str(), &existing), 0);
	EXPECT_EQ(existing.st_mode & 0777, 0755u) << "an existing directory changed its mode";

	EXPECT_EQ(Find(B_USER_ADDONS_DIRECTORY, true), Home("/.local/share/desknote/add-ons"))
		<< "a second create of an existing directory";
}

TEST_F(FindDirectoryTest, CreateThroughAFileFails)
{
	std::ofstream(Home("/.cache")) << "not a directory";
	BPath path("/somewhere");
	EXPECT_EQ(find_directory(B_USER_CACHE_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
	EXPECT_EQ(path.Path(), nullptr);
	EXPECT_EQ(find_directory(B_USER_CACHE_DIRECTORY, &path, false), B_OK)
		<< "without create the name is given whatever lies there";
}

TEST_F(FindDirectoryTest, WithoutHomeThePasswdEntryAnswers)
{
	unsetenv("HOME");
	struct passwd* entry = getpwuid(getuid());
	if (entry == NULL || entry->pw_dir == NULL || entry->pw_dir[0] != '/')
		GTEST_SKIP() << "this user has no passwd entry with a home directory";
	BPath expected(entry->pw_dir);
	EXPECT_EQ(Find(B_USER_DIRECTORY), expected.Path());

	setenv("HOME", "relative", 1);
	EXPECT_EQ(Find(B_USER_DIRECTORY), expected.Path()) << "a relative HOME is no home";
}

TEST_F(FindDirectoryTest, BadArguments)
{
	BPath path;
	EXPECT_EQ(find_directory(B_USER_DIRECTORY, NULL), B_BAD_VALUE);
	EXPECT_EQ(find_directory((directory_which)12345, &path), B_BAD_VALUE);
	int anything = 0;
	EXPECT_EQ(
		find_directory(B_USER_DIRECTORY, &path, false, reinterpret_cast<BVolume*>(&anything)),
		B_UNSUPPORTED);
	EXPECT_EQ(path.Path(), nullptr);
}

TEST_F(FindDirectoryTest, CForm)
{
	char buffer[B_PATH_NAME_LENGTH];
	ASSERT_EQ(find_directory(B_DESKTOP_DIRECTORY, (dev_t)-1, false, buffer, sizeof(buffer)),
		B_OK);
	EXPECT_EQ(std::string(buffer), Home("/Desktop"));
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 0, true, buffer, sizeof(buffer)), B_OK);
	EXPECT_TRUE(fs::is_directory(Home("/Desktop")));

	int32 exact = (int32)Home("/Desktop").size() + 1;
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 0, false, buffer, exact), B_OK);
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 0, false, buffer, exact - 1),
		B_NAME_TOO_LONG);
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 0, false, buffer, 0), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 0, false, NULL, 10), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_DESKTOP_DIRECTORY, 7, false, buffer, sizeof(buffer)),
		B_UNSUPPORTED);
}

}  // namespace

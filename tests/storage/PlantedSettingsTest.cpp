// Every settings and save file that the system reads from the user's
// folders, planted the ways another user can plant it: a link to their own
// file in a folder that others can write, the user's own file in such a
// folder, a link in the user's folder, a file of another user. None is
// read, what was planted (and what it points to) is kept, and the same
// content laid out by the user is read.

#include "PlantedFiles.h"

#include <BackgroundSettings.h>
#include <DisplaySettings.h>
#include <ShelfStore.h>

#include <AppDefs.h>
#include <Dragger.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>
#include <TypeConstants.h>

#include "AppDatabase.h"
#include "MessageRouter.h"

#include <TestSession.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

using namespace planted_files;
using testing_support::PrivateSession;
using testing_support::ReadFile;

namespace {

const char* kSignature = "application/x-vnd.desknote-planted-test";

std::string Flat(const BMessage& message)
{
	std::string bytes((size_t)message.FlattenedSize(), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

// One file the system reads: where it lies in the session, bytes that say
// something the user would notice, and whether the system took them.
struct Reader {
	const char* name;
	std::function<std::string(const PrivateSession&)> path;
	std::function<std::string()> content;
	std::function<bool(const std::string& path)> takes;
};

std::string ShelfWithANote()
{
	ShelfContents contents;
	ShelfReplicant replicant;
	replicant.uniqueID = 1;
	replicant.archive = BMessage(B_ARCHIVED_OBJECT);
	replicant.archive.AddString("class", "desknoteReplicant");
	replicant.archive.AddString("text", "planted note");
	contents.replicants.push_back(replicant);
	contents.nextID = 2;
	BMessage message;
	EXPECT_EQ(ShelfArchive::Encode(contents, &message), B_OK);
	return Flat(message);
}

std::string DatabaseRecord()
{
	BMessage record;
	record.AddString("signature", kSignature);
	record.AddString("executable", "/planted/executable");
	record.AddString("add_on", "/planted/add-on.so");
	return Flat(record);
}

// Whether a fresh process sees the draggers hidden: the setting is read
// once per process.
bool DraggersHiddenInAFreshProcess()
{
	pid_t child = fork();
	if (child == 0)
		_exit(BDragger::AreDraggersDrawn() ? 0 : 1);
	int status = 0;
	waitpid(child, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

const Reader kReaders[] =
	{
		{"DesktopShelf",
			[](const PrivateSession& session) {
	return session.Home() + "/.config/desknote/Desktop_shelf";
		 },
			ShelfWithANote,
			[](const std::string& path) {
	ShelfContents contents;
	return ShelfStore(path.c_str()).Load(&contents) == B_OK && contents.replicants.size() == 1;
		}},
			 {"DisplaySettings",
				 [](const PrivateSession& session) {
	return session.Home() + "/.config/desknote/display_settings";
			  },
				 [] { return std::string("desktop_color 0 1 2 3\n"); },
				 [](const std::string& path) {
	DisplaySettings settings;
	return settings.Load(path) == B_OK && settings.DesktopColor(0) == make_color(1, 2, 3);
			 }},
			 {"ApplicationDatabase",
				 [](const PrivateSession& session) {
	return session.Home() + "/.local/share/desknote/apps/"
		+ BPrivate::EscapeSignature(kSignature);
			  },
				 DatabaseRecord,
				 [](const std::string&) {
	BPrivate::AppRecord record;
	return BPrivate::LookUpApplication(kSignature, &record) == B_OK
		&& record.addOn == "/planted/add-on.so";
			 }},
			 {"UserDirectories",
				 [](const PrivateSession& session) {
	return session.Home() + "/.config/user-dirs.dirs";
			  },
				 [] { return std::string("XDG_DESKTOP_DIR=\"/planted/Desktop\"\n"); },
				 [](const std::string&) {
	BPath desktop;
	return find_directory(B_DESKTOP_DIRECTORY, &desktop) == B_OK
		&& std::string(desktop.Path()) == "/planted/Desktop";
			 }},
			 {"DraggersSetting",
				 [](const PrivateSession& session) {
	return session.Home() + "/.config/desknote/draggers";
			  },
				 [] { return std::string("hidden\n"); },
				 [](const std::string&) { return DraggersHiddenInAFreshProcess(); }},
	};

// How the file is laid out. folder: the reader's folder, made with the
// given mode (its parents 0700). The content goes to path or, for a link,
// to target.
struct Plant {
	const char* name;
	mode_t folderMode;
	bool link;  // path is a link to a file elsewhere
	bool theirs;  // the file (and the link) belong to another user
	bool taken;  // the system reads it
};

const Plant kPlants[] = {
	{"TheUsersOwn", 0700, false, false, true},
	{"LinkToAnotherUsersFileInAFolderOthersCanWrite", 0777, true, true, false},
	{"OwnFileInAFolderOthersCanWrite", 0777, false, false, false},
	{"OwnFileInAFolderTheGroupCanWrite", 0770, false, false, false},
	{"LinkToTheUsersOwnFile", 0700, true, false, false},
	{"FileOfAnotherUser", 0755, false, true, false},
};

struct Case {
	Reader reader;
	Plant plant;
};

void PrintTo(const Case& test, std::ostream* out)
{
	*out << test.reader.name << "/" << test.plant.name;
}

std::vector<Case> AllCases()
{
	std::vector<Case> cases;
	for (const Reader& reader : kReaders) {
		for (const Plant& plant : kPlants)
			cases.push_back({reader, plant});
	}
	return cases;
}

class PlantedSettingsTest : public testing::TestWithParam<Case> {
protected:
	PrivateSession fSession;
};

TEST_P(PlantedSettingsTest, OnlyWhatTheUserLaidOutIsRead)
{
	const Reader& reader = GetParam().reader;
	const Plant& plant = GetParam().plant;
	if (plant.theirs)
		SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();

	std::string path = reader.path(fSession);
	std::string folder = path.substr(0, path.rfind('/'));
	std::filesystem::create_directories(folder);
	ASSERT_EQ(chmod(folder.c_str(), plant.folderMode), 0);
	std::string content = reader.content();
	std::string target = path;
	if (plant.link) {
		// Somewhere only its owner can write.
		std::string elsewhere = fSession.Root() + "/elsewhere";
		MakeFolder(elsewhere, 0755);
		target = elsewhere + "/file";
		ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
	}
	WriteText(target, content, 0644);
	if (plant.theirs) {
		GiveToAnotherUser(target);
		GiveToAnotherUser(path);
	}

	testing::internal::CaptureStderr();
	bool taken = reader.takes(path);
	std::string told = testing::internal::GetCapturedStderr();
	EXPECT_EQ(taken, plant.taken) << told;

	// What was planted is kept as it was: the file it names is unchanged,
	// and whatever stood at the path is still there or, for the save file,
	// set aside under a name that says so.
	struct stat info;
	std::string kept = lstat(path.c_str(), &info) == 0 ? path : "";
	for (const auto& entry : std::filesystem::directory_iterator(folder)) {
		if (entry.path().string().rfind(path + ".refused-", 0) == 0) {
			EXPECT_EQ(kept, "") << "set aside, and still at its path";
			kept = entry.path().string();
		}
	}
	ASSERT_NE(kept, "") << "what was planted is gone";
	ASSERT_EQ(lstat(kept.c_str(), &info), 0);
	EXPECT_EQ(S_ISLNK(info.st_mode), plant.link);
	EXPECT_EQ(ReadFile(kept), content);
	if (plant.link) {
		EXPECT_EQ(ReadFile(target), content) << "what the link names is untouched";
	}
	if (!plant.taken) {
		EXPECT_NE(told.find(path + " is not read: "), std::string::npos) << told;
	}
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedSettingsTest, testing::ValuesIn(AllCases()),
	[](const testing::TestParamInfo<Case>& info) {
	return std::string(info.param.reader.name) + "_" + info.param.plant.name;
});

// The Desktop directory, whose attribute holds the background: planted as a
// link to another user's directory, or made where others can write.
class PlantedDesktopTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (setxattr(fSession.Home().c_str(), "user.probe", "", 0, 0) != 0)
			GTEST_SKIP() << "the temporary directory's file system has no user xattrs";
		removexattr(fSession.Home().c_str(), "user.probe");
	}

	// A directory with a background on workspace 0.
	void MakeDesktop(const std::string& path, mode_t mode)
	{
		MakeFolder(path, mode);
		BackgroundSettings settings;
		ASSERT_EQ(settings.SetWorkspace(0, "/planted.png", 0, BPoint()), B_OK);
		ASSERT_EQ(settings.WriteTo(path.c_str()), B_OK);
	}

	bool BackgroundShown()
	{
		BackgroundSettings settings;
		return settings.ReadFromDesktop() == B_OK && settings.EntryFor(0) != NULL;
	}

	PrivateSession fSession;
};

TEST_F(PlantedDesktopTest, ADesktopOthersCouldHavePlacedIsNotRead)
{
	std::string desktop = fSession.Home() + "/Desktop";
	MakeDesktop(desktop, 0755);
	EXPECT_TRUE(BackgroundShown()) << "the user's own Desktop is read";

	ASSERT_EQ(chmod(desktop.c_str(), 0777), 0);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(BackgroundShown());
	EXPECT_NE(testing::internal::GetCapturedStderr().find(
				  desktop + " can be written by others (mode 0777)"),
		std::string::npos);

	ASSERT_EQ(chmod(desktop.c_str(), 0755), 0);
	ASSERT_EQ(rename(desktop.c_str(), (fSession.Root() + "/theirs").c_str()), 0);
	ASSERT_EQ(symlink((fSession.Root() + "/theirs").c_str(), desktop.c_str()), 0);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(BackgroundShown());
	EXPECT_NE(testing::internal::GetCapturedStderr().find(desktop + " is a symbolic link"),
		std::string::npos);
}

TEST_F(PlantedDesktopTest, ADesktopOfAnotherUserIsNotRead)
{
	SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();
	std::string desktop = fSession.Home() + "/Desktop";
	MakeDesktop(desktop, 0755);
	GiveToAnotherUser(desktop);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(BackgroundShown());
	EXPECT_NE(testing::internal::GetCapturedStderr().find(desktop + " belongs to user 65534"),
		std::string::npos);
}

}  // namespace

// Writing the draggers setting goes through a temporary file of a new name
// each time, created as new: a link planted where a fixed name would be
// is neither followed nor moved into the setting's place.
TEST(PlantedTemporaryTest, TheDraggersSettingIsWrittenBesideNothingPlanted)
{
	PrivateSession session;
	std::string folder = session.Home() + "/.config/desknote";
	MakeFolder(session.Home() + "/.config", 0700);
	MakeFolder(folder, 0700);
	std::string victim = session.Root() + "/victim";
	{
		std::ofstream(victim) << "theirs\n";
	}
	ASSERT_EQ(0, symlink(victim.c_str(), (folder + "/draggers.new").c_str()));

	ASSERT_EQ(B_OK, BDragger::HideAllDraggers());
	EXPECT_EQ("theirs\n", ReadFile(victim));
	struct stat info;
	ASSERT_EQ(0, lstat((folder + "/draggers").c_str(), &info));
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ("hidden\n", ReadFile(folder + "/draggers"));
	ASSERT_EQ(B_OK, BDragger::ShowAllDraggers());
	EXPECT_EQ("shown\n", ReadFile(folder + "/draggers"));
	EXPECT_EQ("theirs\n", ReadFile(victim));
}

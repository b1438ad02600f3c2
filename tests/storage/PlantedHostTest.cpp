// End to end: the real desktop host and display server, with files that
// another user planted in the user's way. What the user would see: the
// notes the shell client lists, what the processes print, how they exit,
// and the planted files left as they were.

#include "HostFixture.h"
#include "PlantedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using BPrivate::ShelfContents;

using namespace desktop_host_test;
using namespace planted_files;

namespace {

const char* kAddOnSignature = "application/x-vnd.desknote-addon-test";

class PlantedHostTest : public HostFixture {
protected:
	std::string Folder() const { return fSession.Home() + "/.config/desknote"; }

	// A save file with one note, written where the host reads it.
	std::string SaveFileWithANote(const char* text)
	{
		WriteShelf({std::string("7 desknote ") + text});
		return ReadFile(ShelfPath());
	}

	// Names in the save file's folder that start with the save file's.
	std::vector<std::string> SetAside()
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
			std::string name = entry.path().filename().string();
			if (name.rfind("Desktop_shelf.refused-", 0) == 0)
				names.push_back(entry.path().string());
		}
		return names;
	}
};

// The attack: a folder that others can write, and in it a link to a save
// file of theirs. Their notes must not appear as the user's, and their file
// stays as it is, also once the host has saved.
TEST_F(PlantedHostTest, ASaveFileLinkedToAnotherUsersFileIsNotLoaded)
{
	std::string planted = SaveFileWithANote("planted by someone else");
	ASSERT_FALSE(planted.empty());
	std::string theirs = fSession.Root() + "/theirs";
	MakeFolder(theirs, 0755);
	std::string target = theirs + "/notes";
	ASSERT_EQ(rename(ShelfPath().c_str(), target.c_str()), 0);
	ASSERT_EQ(chmod(Folder().c_str(), 0777), 0);
	ASSERT_EQ(symlink(target.c_str(), ShelfPath().c_str()), 0);
	if (CanGiveToAnotherUser()) {
		GiveToAnotherUser(target);
		GiveToAnotherUser(ShelfPath());
	}

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(Walk(), std::vector<Seen>());
	std::string err = HostErr();
	EXPECT_NE(err.find(ShelfPath() + " is not read: " + Folder()
				  + " can be written by others (mode 0777)"),
		std::string::npos)
		<< err;

	// A new note is saved, and the file the link named is untouched.
	ASSERT_EQ(CreateID(NoteArchive("mine")), 1);
	ShelfContents saved;
	EXPECT_TRUE(WaitUntil([&] {
		struct stat info;
		return lstat(ShelfPath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
	})) << HostErr();
	EXPECT_EQ(ReadFile(target), planted);
	ASSERT_EQ(SetAside().size(), 1u);
	EXPECT_TRUE(std::filesystem::is_symlink(SetAside()[0]));
	EXPECT_EQ(std::filesystem::read_symlink(SetAside()[0]).string(), target);
}

// The user's own save file, in a folder made writable by others: not read,
// and not lost either: it is set aside as it was, for the user to take back
// once the folder is theirs alone again.
TEST_F(PlantedHostTest, TheUsersOwnSaveFileInAnUnsafeFolderIsKeptAside)
{
	std::string mine = SaveFileWithANote("the user's own");
	ASSERT_EQ(chmod(Folder().c_str(), 0770), 0);

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(Walk(), std::vector<Seen>());
	ASSERT_EQ(SetAside().size(), 1u);
	std::string err = HostErr();
	EXPECT_NE(err.find(ShelfPath() + " is not read: " + Folder()
				  + " can be written by its group (mode 0770); it is kept as " + SetAside()[0]),
		std::string::npos)
		<< err;
	EXPECT_EQ(ReadFile(SetAside()[0]), mine);

	// Made safe and put back, the notes come back.
	StopHost();
	ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);
	ASSERT_EQ(rename(SetAside()[0].c_str(), ShelfPath().c_str()), 0);
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<Seen> shelf = Walk();
	ASSERT_EQ(shelf.size(), 1u);
	EXPECT_EQ(shelf[0].text, "the user's own");
}

// An add-on whose image declares another application's signature is
// refused inside the host before any of its code runs.
TEST_F(PlantedHostTest, AnAddOnOfAnotherApplicationRunsNoCodeInTheHost)
{
	BPrivate::AppRecord record;
	record.signature = kAddOnSignature;
	record.executable = "/bin/true";
	record.addOn = std::string(DESKNOTE_BINARY_DIR) + "/lib/libaddon_test_other.so";
	ASSERT_EQ(BPrivate::RecordApplication(record), B_OK);

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	BMessage archive = ViewArchive("AddOnTestObject", "planted", BRect(0, 0, 9, 9));
	archive.ReplaceString("add_on", kAddOnSignature);
	BMessage reply = Create(archive);
	EXPECT_EQ(reply.FindInt32("error"), B_OK) << "kept as a zombie";
	Settle();
	EXPECT_EQ(HostOut().find("its code runs"), std::string::npos) << HostOut();
	std::string err = HostErr();
	EXPECT_NE(err.find("the add-on image " + record.addOn
				  + " is refused: it declares the "
					"signature \"application/x-vnd.desknote-someone-else\""),
		std::string::npos)
		<< err;
}

// The display server refuses a runtime directory that is not the user's
// alone: it says which and why, and fails.
class PlantedDisplayServerTest : public testing::Test {
protected:
	// Runs the server with the runtime directory at path; its wait status,
	// and its standard error in *err.
	int RunServer(const std::string& path, std::string* err)
	{
		setenv("DESKNOTE_RUNTIME_DIR", path.c_str(), 1);
		unsetenv("DESKNOTE_DISPLAY");
		ChildProcess server;
		std::string errPath = fSession.Root() + "/server.err";
		EXPECT_TRUE(server.Start(BuiltProgram("display_server"), {"--backend", "headless"}, "",
			errPath));
		int status = server.Wait(std::chrono::milliseconds(10000));
		*err = ReadFile(errPath);
		return status;
	}

	PrivateSession fSession;
};

TEST_F(PlantedDisplayServerTest, ARuntimeDirectoryOfAnotherUserIsRefused)
{
	SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();
	std::string run = fSession.Root() + "/theirs";
	MakeFolder(run, 0700);
	GiveToAnotherUser(run);
	std::string err;
	int status = RunServer(run, &err);
	ASSERT_NE(status, -1) << "the server did not end";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
	EXPECT_NE(err.find(run + " belongs to user 65534"), std::string::npos) << err;
}

TEST_F(PlantedDisplayServerTest, ARuntimeDirectoryOthersCanWriteOrALinkIsRefused)
{
	std::string shared = fSession.Root() + "/shared";
	MakeFolder(shared, 0777);
	std::string err;
	int status = RunServer(shared, &err);
	ASSERT_NE(status, -1) << "the server did not end";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
	EXPECT_NE(err.find(shared + " can be written by others (mode 0777)"), std::string::npos)
		<< err;

	std::string link = fSession.Root() + "/link";
	ASSERT_EQ(symlink(fSession.RuntimeDir().c_str(), link.c_str()), 0);
	status = RunServer(link, &err);
	ASSERT_NE(status, -1) << "the server did not end";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
	EXPECT_NE(err.find(link + " is a symbolic link"), std::string::npos) << err;
}

// Display settings planted in a folder others can write: the server starts,
// says why it ignores them, and shows the default desktop colour.
TEST_F(PlantedDisplayServerTest, PlantedDisplaySettingsAreNotShown)
{
	HeadlessDesktop desktop;
	std::string folder = desktop.Session().Home() + "/.config/desknote";
	std::filesystem::create_directories(folder);
	std::string settings = folder + "/display_settings";
	WriteText(settings, "desktop_color 0 200 10 10\n", 0644);
	ASSERT_EQ(chmod(folder.c_str(), 0777), 0);

	DesktopOptions small;
	small.width = 64;
	small.height = 48;
	ASSERT_TRUE(desktop.Start(small));
	Capture screen = desktop.Screen();
	ASSERT_GT(screen.width, 5);
	EXPECT_EQ(screen.PixelAt(5, 5) & 0xffffff, 0x336698u) << "the default desktop colour";
	std::string err = desktop.ServerErrors();
	EXPECT_NE(err.find(settings + " is not read: " + folder
				  + " can be written by others (mode 0777)"),
		std::string::npos)
		<< err;
	EXPECT_EQ(ReadFile(settings), "desktop_color 0 200 10 10\n");
}

}  // namespace

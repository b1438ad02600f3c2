// UserFile.h: which settings files and code are opened, which are refused
// and the reason given, on real layouts of folders, links and owners.

#include "PlantedFiles.h"

#include <Node.h>
#include <UserFile.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using namespace planted_files;

namespace {

// Builds small trees of folders, files and links on the real disk and checks what the opening
// functions in BPrivate make of them. Two tables of Layout rows drive the parameterized tests: a
// row's make function lays out the case below fRoot and returns a path, and the test opens that
// path and compares the status and the reason with the row. Settings are judged by the file and
// the folder it lies in, code also by the folders and links on the way there. The remaining tests
// cover nodes, setting a refused file aside, and the message about a refusal.
class UserFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp() writes the chosen name over the six X's in place, so it needs a string of its
		// own that it may change.
		std::string pattern = (std::filesystem::temp_directory_path() / "user-file-XXXXXX")
								  .string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		// Set only once the directory exists. TearDown() runs even after a failed SetUp(), and
		// with an empty fRoot it then removes nothing.
		fRoot = pattern;
	}

	void TearDown() override
	{
		// With an error code remove_all() reports instead of throwing, so leftovers that can't be
		// removed don't fail the test.
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}

	std::string fRoot;
};

// What the descriptor reads, from the start.
std::string Contents(int fd)
{
	// pread() at offset 0 doesn't depend on the descriptor's position. 256 bytes are enough for
	// "settings" and for the first four bytes of a library; a failed read and an empty file both
	// give "".
	char buffer[256];
	ssize_t count = pread(fd, buffer, sizeof(buffer), 0);
	return count > 0 ? std::string(buffer, (size_t)count) : "";
}

// One row of either table. The reason is compared only for B_NOT_ALLOWED, so other rows leave it
// empty. anotherUser is read before make runs, so a row that gives files away is skipped where
// that can't be done.
struct Layout {
	const char* name;
	// Lays the case out under root; returns the path to open.
	std::function<std::string(const std::string& root)> make;
	status_t status;
	// Starts right behind fRoot, because the test searches for fRoot + reason. "/conf can be
	// written" therefore matches only if the folder is named, not "/conf/file".
	const char* reason;  // part of the reason, for B_NOT_ALLOWED
	bool anotherUser;  // the layout gives a file to another user
};

// GoogleTest finds this by the type's namespace and prints the row's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const Layout& layout, std::ostream* out)
{
	*out << layout.name;
}

// A settings file "conf/file" holding "settings", in a folder of that mode.
std::string SettingsIn(const std::string& root, mode_t folderMode, mode_t fileMode = 0600)
{
	MakeFolder(root + "/conf", folderMode);
	WriteText(root + "/conf/file", "settings", fileMode);
	return root + "/conf/file";
}

// Modes in the reasons are octal and keep the sticky bit: a folder made with 01777 is told as
// "mode 1777". Where both the group and others can write, as with 0777, the reason speaks of
// others; 0770 and 0620 are needed to get the one about the group.
const Layout kSettingsLayouts[] =
	{
		{"OwnFile", [](const std::string& root) { return SettingsIn(root, 0700); }, B_OK, "",
			false},
		{"OwnFileOthersMayRead",
			[](const std::string& root) { return SettingsIn(root, 0755, 0644); }, B_OK, "",
			false},
		{"FolderReachedThroughALink",
			[](const std::string& root) {
	// Only a link as the last part of the path is refused for settings. Here the link is the
	// folder "via", and the folder it leads to is private, so the file opens. The code table
	// expects the opposite for the same layout.
	SettingsIn(root, 0700);
	symlink((root + "/conf").c_str(), (root + "/via").c_str());
	return root + "/via/file";
		 },
			B_OK, "", false},
		{"Missing",
			[](const std::string& root) {
	MakeFolder(root + "/conf", 0700);
	return root + "/conf/file";
		 },
			B_ENTRY_NOT_FOUND, "", false},
			 {"MissingFolder", [](const std::string& root) { return root + "/none/file"; },
				 B_ENTRY_NOT_FOUND, "", false},
			 {"MissingInAFolderOthersCanWrite",
				 [](const std::string& root) {
	// A file that isn't there is reported as missing, even though the folder's mode would have
	// refused an existing one.
	MakeFolder(root + "/conf", 0777);
	return root + "/conf/file";
			  },
				 B_ENTRY_NOT_FOUND, "", false},
	{"ALink",
		[](const std::string& root) {
	// The link, its target and the folder are all the user's own, so being a link is the one
	// ground for refusal. The target is relative and resolves within "conf".
	SettingsIn(root, 0700);
	rename((root + "/conf/file").c_str(), (root + "/conf/real").c_str());
	symlink("real", (root + "/conf/file").c_str());
	return root + "/conf/file";
	 },
		B_NOT_ALLOWED, "/conf/file is a symbolic link", false},
	{"FolderOthersCanWrite", [](const std::string& root) { return SettingsIn(root, 0777); },
		B_NOT_ALLOWED, "/conf can be written by others (mode 0777)", false},
	{"FolderTheGroupCanWrite", [](const std::string& root) { return SettingsIn(root, 0770); },
		B_NOT_ALLOWED, "/conf can be written by its group (mode 0770)", false},
	{"StickyFolderOthersCanWrite",
		[](const std::string& root) { return SettingsIn(root, 01777); }, B_NOT_ALLOWED,
		"/conf can be written by others (mode 1777)", false},
	{"FileOthersCanWrite", [](const std::string& root) { return SettingsIn(root, 0700, 0606); },
		B_NOT_ALLOWED, "/conf/file can be written by others (mode 0606)", false},
	{"FileTheGroupCanWrite",
		[](const std::string& root) { return SettingsIn(root, 0700, 0620); }, B_NOT_ALLOWED,
		"/conf/file can be written by its group (mode 0620)", false},
	{"FileOfAnotherUser",
		[](const std::string& root) {
	std::string path = SettingsIn(root, 0700);
	GiveToAnotherUser(path);
	return path;
	 },
		B_NOT_ALLOWED, "/conf/file belongs to user 65534", true},
	{"FolderOfAnotherUser",
		[](const std::string& root) {
	std::string path = SettingsIn(root, 0755);
	GiveToAnotherUser(root + "/conf");
	return path;
	 },
		B_NOT_ALLOWED, "/conf belongs to user 65534", true},
	{"ALinkOfAnotherUserToTheirFile",
		[](const std::string& root) {
	// Several grounds meet here: a folder others can write, a link, and another owner for the link
	// and its target. The row expects the folder to be named.
	MakeFolder(root + "/theirs", 0755);
	WriteText(root + "/theirs/notes", "planted", 0644);
	GiveToAnotherUser(root + "/theirs/notes");
	MakeFolder(root + "/conf", 0777);
	std::string path = root + "/conf/file";
	symlink((root + "/theirs/notes").c_str(), path.c_str());
	GiveToAnotherUser(path);
	return path;
	 },
		B_NOT_ALLOWED, "/conf can be written by others", true},
	{"AFifo",
		[](const std::string& root) {
	// A plain open for reading would wait on a fifo until someone writes to it, and no one does.
	// The case thus also shows that the call comes back.
	MakeFolder(root + "/conf", 0700);
	mkfifo((root + "/conf/file").c_str(), 0600);
	return root + "/conf/file";
	 },
		B_BAD_TYPE, "", false},
	{"ADirectory",
		[](const std::string& root) {
	MakeFolder(root + "/conf", 0700);
	MakeFolder(root + "/conf/file", 0700);
	return root + "/conf/file";
	 },
		B_IS_A_DIRECTORY, "", false},
	};

// Joins the temporary directory of UserFileTest with a Layout as the parameter, so one test body
// serves each row.
class SettingsLayoutTest : public UserFileTest, public testing::WithParamInterface<Layout> {};

// A settings file is opened only when no one else can have put it there or
// changed it; a refusal names the culprit, and nothing on the disk changes.
TEST_P(SettingsLayoutTest, OpensOnlyWhatOnlyTheUserCouldHavePlaced)
{
	const Layout& layout = GetParam();
	if (layout.anotherUser)
		SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();
	std::string path = layout.make(fRoot);
	// A fatal assertion in a helper function ends only that helper. Without this check the test
	// would go on with a half-made layout.
	ASSERT_FALSE(HasFatalFailure());
	struct stat before;
	// lstat() looks at a link itself rather than its target, and so also sees a link that leads
	// nowhere. "before" is filled in only if this succeeds.
	bool existed = lstat(path.c_str(), &before) == 0;

	int fd = -1;
	std::string reason;
	status_t status = BPrivate::OpenUserFile(path.c_str(), &fd, &reason);
	EXPECT_EQ(status, layout.status) << status_text(status) << ": " << reason;
	if (status == B_OK) {
		EXPECT_EQ(Contents(fd), "settings");
		close(fd);
	} else {
		// A caller that gets an error has no descriptor to close.
		EXPECT_EQ(fd, -1);
	}
	// Goes by the expected status, not the returned one, so a file opened by mistake fails here
	// too, for want of a reason.
	if (layout.status == B_NOT_ALLOWED) {
		EXPECT_NE(reason.find(fRoot + layout.reason), std::string::npos) << reason;
	}

	struct stat after;
	ASSERT_EQ(lstat(path.c_str(), &after) == 0, existed);
	// The same inode and mode mean that the refused file was neither replaced nor given other
	// permissions.
	if (existed) {
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_mode, before.st_mode);
	}
}

// The row names become part of the test names, so they must be unique within a table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Layouts, SettingsLayoutTest, testing::ValuesIn(kSettingsLayouts),
	[](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// The Desktop directory's attributes: the node may be a directory, and is
// refused as a link.
TEST_F(UserFileTest, NodesAreDirectoriesOrFilesNeverLinks)
{
	MakeFolder(fRoot + "/home", 0700);
	MakeFolder(fRoot + "/home/Desktop", 0755);
	BNode node;
	std::string reason;
	EXPECT_EQ(BPrivate::OpenUserNode((fRoot + "/home/Desktop").c_str(), &node, &reason), B_OK)
		<< reason;
	EXPECT_EQ(node.InitCheck(), B_OK);

	ASSERT_EQ(symlink((fRoot + "/home/Desktop").c_str(), (fRoot + "/home/Linked").c_str()), 0);
	EXPECT_EQ(BPrivate::OpenUserNode((fRoot + "/home/Linked").c_str(), &node, &reason),
		B_NOT_ALLOWED);
	EXPECT_EQ(reason, fRoot + "/home/Linked is a symbolic link");
	// The node still held the Desktop from the successful open above. A refusal must clear it, or
	// a caller could go on using the old directory.
	EXPECT_EQ(node.InitCheck(), B_NO_INIT);

	// 0757 lets others write but not the group, so the reason can only be the one about others.
	ASSERT_EQ(chmod((fRoot + "/home/Desktop").c_str(), 0757), 0);
	EXPECT_EQ(BPrivate::OpenUserNode((fRoot + "/home/Desktop").c_str(), &node, &reason),
		B_NOT_ALLOWED);
	EXPECT_EQ(reason, fRoot + "/home/Desktop can be written by others (mode 0757)");

	ASSERT_EQ(mkfifo((fRoot + "/home/fifo").c_str(), 0600), 0);
	EXPECT_EQ(BPrivate::OpenUserNode((fRoot + "/home/fifo").c_str(), &node, &reason),
		B_BAD_TYPE);
	EXPECT_EQ(BPrivate::OpenUserNode(NULL, &node, &reason), B_BAD_VALUE);
}

// An add-on image "lib/code.so": a copy of a real shared object.
std::string CodeIn(const std::string& folder, mode_t folderMode, mode_t fileMode = 0755)
{
	MakeFolder(folder, folderMode);
	std::string path = folder + "/code.so";
	std::filesystem::copy_file(std::string(DESKNOTE_BINARY_DIR) + "/lib/libtest_empty_addon.so",
		path);
	// Set after the copy, because chmod() isn't cut down by the umask: 0775 really keeps the
	// group's write bit that a row relies on.
	chmod(path.c_str(), fileMode);
	return path;
}

const Layout kCodeLayouts[] =
	{
		{"InAPrivateFolder",
			[](const std::string& root) { return CodeIn(root + "/lib", 0700); }, B_OK, "",
			false},
		{"InTheBuildTree",
			[](const std::string&) {
	// The library itself: libbe.so is the development link to it.
	return std::filesystem::canonical(std::string(DESKNOTE_BINARY_DIR) + "/lib/libbe.so")
		.string();
		 },
			B_OK, "", false},
		{"UnderAStickyFolder",
			[](const std::string& root) {
	// In a sticky folder others may add entries but can't rename or remove the user's "lib", so
	// this is accepted on the way to code. The folder that holds a settings file gets no such
	// exception.
	MakeFolder(root + "/tmp", 01777);
	return CodeIn(root + "/tmp/lib", 0755);
		 },
			B_OK, "", false},
			 {"WithDotDotOnTheWay",
				 [](const std::string& root) {
	// "gone" doesn't exist, so the kernel would fail to walk this path. B_OK means that "gone/.."
	// is dropped from the text first, which leaves "/lib/code.so".
	CodeIn(root + "/lib", 0755);
	return root + "/lib/gone/../code.so";
			  },
				 B_OK, "", false},
	{"ALink",
		[](const std::string& root) {
	std::string real = CodeIn(root + "/lib", 0755);
	symlink(real.c_str(), (root + "/lib/link.so").c_str());
	return root + "/lib/link.so";
	 },
		B_NOT_ALLOWED, "/lib/link.so is a symbolic link", false},
	{"ALinkOnTheWay",
		[](const std::string& root) {
	CodeIn(root + "/lib", 0755);
	symlink((root + "/lib").c_str(), (root + "/via").c_str());
	return root + "/via/code.so";
	 },
		B_NOT_ALLOWED, "/via is a symbolic link", false},
	{"FolderOthersCanWrite",
		[](const std::string& root) { return CodeIn(root + "/shared", 0777); }, B_NOT_ALLOWED,
		"/shared can be written by others (mode 0777)", false},
	{"FolderOnTheWayTheGroupCanWrite",
		[](const std::string& root) {
	// The inner folder's 0755 doesn't help: whoever can write to "group" can rename "lib" and put
	// another in its place.
	MakeFolder(root + "/group", 0775);
	return CodeIn(root + "/group/lib", 0755);
	 },
		B_NOT_ALLOWED, "/group can be written by its group (mode 0775)", false},
	{"FileTheGroupCanWrite",
		[](const std::string& root) { return CodeIn(root + "/lib", 0755, 0775); },
		B_NOT_ALLOWED, "/lib/code.so can be written by its group (mode 0775)", false},
	{"FileOfAnotherUser",
		[](const std::string& root) {
	std::string path = CodeIn(root + "/lib", 0755);
	GiveToAnotherUser(path);
	return path;
	 },
		B_NOT_ALLOWED, "/lib/code.so belongs to user 65534", true},
	{"FolderOfAnotherUser",
		[](const std::string& root) {
	std::string path = CodeIn(root + "/lib", 0755);
	GiveToAnotherUser(root + "/lib");
	return path;
	 },
		B_NOT_ALLOWED, "/lib belongs to user 65534", true},
	{"Missing",
		[](const std::string& root) {
	MakeFolder(root + "/lib", 0755);
	return root + "/lib/code.so";
	 },
		B_ENTRY_NOT_FOUND, "", false},
	{"Relative", [](const std::string&) { return std::string("lib/code.so"); }, B_BAD_VALUE, "",
		false},
	};

// Kept apart from SettingsLayoutTest so that each suite gets its own table and its own opening
// function.
class CodeLayoutTest : public UserFileTest, public testing::WithParamInterface<Layout> {};

// Code is opened only through folders that no one else can change, and
// never through a link.
TEST_P(CodeLayoutTest, OpensOnlyCodeNoOneElseCanChange)
{
	const Layout& layout = GetParam();
	if (layout.anotherUser)
		SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();
	std::string path = layout.make(fRoot);
	ASSERT_FALSE(HasFatalFailure());
	int fd = -1;
	std::string reason;
	status_t status = BPrivate::OpenCodeFile(path.c_str(), &fd, &reason);
	EXPECT_EQ(status, layout.status) << status_text(status) << ": " << reason;
	if (status == B_OK) {
		// Shows that the descriptor is readable and stands at a real library. The literal is in
		// two pieces because "\x7fELF" would take the E as a further hex digit.
		EXPECT_EQ(Contents(fd).substr(0, 4),
			"\x7f"
			"ELF");
		close(fd);
	}
	if (layout.status == B_NOT_ALLOWED) {
		EXPECT_NE(reason.find(fRoot + layout.reason), std::string::npos) << reason;
	}
}

INSTANTIATE_TEST_SUITE_P(Layouts, CodeLayoutTest, testing::ValuesIn(kCodeLayouts),
	[](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// A refused file is renamed aside, never replacing anything; a link is
// moved as a link and what it points to stays as it is.
TEST_F(UserFileTest, ARefusedFileIsSetAsideAsItIs)
{
	WriteText(fRoot + "/target", "theirs", 0644);
	std::string path = fRoot + "/Desktop_shelf";
	ASSERT_EQ(symlink((fRoot + "/target").c_str(), path.c_str()), 0);
	std::string first;
	ASSERT_EQ(BPrivate::SetAsideRefused(path.c_str(), &first), B_OK);
	// rfind() with position 0 can match only at the start, so this asks whether the new name
	// begins with the old path and ".refused-".
	EXPECT_EQ(first.rfind(path + ".refused-", 0), 0u) << first;
	struct stat info;
	EXPECT_NE(lstat(path.c_str(), &info), 0);
	ASSERT_EQ(lstat(first.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ(std::filesystem::read_symlink(first).string(), fRoot + "/target");

	// A second one in the same second takes the next name.
	WriteText(path, "mine");
	// The path was free again, so the write above made a regular file. Had the link still been
	// there, the text would have gone through it into the target.
	std::string second;
	ASSERT_EQ(BPrivate::SetAsideRefused(path.c_str(), &second), B_OK);
	EXPECT_NE(second, first);
	ASSERT_EQ(lstat(first.c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the first one was not replaced";

	FILE* target = fopen((fRoot + "/target").c_str(), "r");
	ASSERT_NE(target, nullptr);
	char text[16] = {};
	// Room for 15 characters is left, so exactly 6 means "theirs" and nothing appended. The zeroed
	// buffer ends the string.
	EXPECT_EQ(fread(text, 1, sizeof(text) - 1, target), 6u);
	fclose(target);
	EXPECT_STREQ(text, "theirs");
	// The second call moved the file away, so nothing is left to set aside.
	EXPECT_EQ(BPrivate::SetAsideRefused(path.c_str(), &second), B_ENTRY_NOT_FOUND);
}

// A refusal is told once per process, however often the file is read.
TEST(TellRefusalTest, TellsEachRefusalOnce)
{
	// What was told is remembered for the whole process, so no earlier test may use the same path
	// and reason.
	testing::internal::CaptureStderr();
	BPrivate::TellRefusal("/a/file", "/a can be written by others (mode 0777)");
	BPrivate::TellRefusal("/a/file", "/a can be written by others (mode 0777)");
	BPrivate::TellRefusal("/a/file", "/a/file is a symbolic link");
	std::string told = testing::internal::GetCapturedStderr();
	// Three calls give two lines: the repeated pair is dropped, while the same path with a new
	// reason is told. Comparing the whole text catches any extra line.
	EXPECT_EQ(told,
		std::string(program_invocation_short_name)
			+ ": /a/file is not read: /a can be written by others (mode 0777)\n"
			+ program_invocation_short_name
			+ ": /a/file is not read: /a/file is a symbolic link\n");
}

}  // namespace

// The storage kit's entries and files: entry_ref and get_ref_for_path,
// BEntry, BFile as a BPositionIO and a BNode, refs in messages and paths
// flattened as refs, and refs made by another team.

#include <AppKit.h>
#include <StorageKit.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using namespace testing_support;

namespace {

// Gives each test a private session directory with an empty "dir" in it. Tests build their paths
// from fRoot and compare them as text with the paths the kit returns.
class StorageTest : public testing::Test {
protected:
	void SetUp() override
	{
		char resolved[PATH_MAX];
		// Resolves symbolic links in the session's path. Without this, a path rebuilt from a ref
		// could name the same file and still differ as text.
		ASSERT_NE(nullptr, realpath(fSession.Root().c_str(), resolved));
		fRoot = resolved;
		ASSERT_EQ(0, mkdir((fRoot + "/dir").c_str(), 0700));
	}

	void WriteFile(const std::string& path, const std::string& content)
	{
		// Creates the file or empties an existing one. The BFile closes it on return, so the
		// content can be read straight afterwards. A failed ASSERT leaves only this helper, and
		// the test goes on.
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(B_OK, file.InitCheck());
		ASSERT_EQ((ssize_t)content.size(), file.Write(content.data(), content.size()));
	}

	PrivateSession fSession;
	std::string fRoot;
};

std::string PathOf(const entry_ref& ref)
{
	// A failure comes back as its error text in parentheses, so a test can expect "(No such file
	// or directory)" in the same way as a path.
	BPath path(&ref);
	return path.InitCheck() == B_OK ? path.Path()
									: "(" + std::string(strerror(path.InitCheck())) + ")";
}

}  // namespace

TEST_F(StorageTest, RefsNameAnEntryByItsDirectoryAndLeaf)
{
	std::string path = fRoot + "/dir/note.txt";
	WriteFile(path, "x");
	entry_ref ref;
	ASSERT_EQ(B_OK, get_ref_for_path(path.c_str(), &ref));
	struct stat st;
	ASSERT_EQ(0, stat((fRoot + "/dir").c_str(), &st));
	// A ref holds the device and inode of the containing directory, not of the file, plus the leaf
	// name. That is why stat is called on "dir".
	EXPECT_EQ(st.st_dev, ref.device);
	EXPECT_EQ(st.st_ino, ref.directory);
	EXPECT_STREQ("note.txt", ref.name);
	EXPECT_EQ(path, PathOf(ref));

	// The entry need not exist; its directory must.
	entry_ref absent;
	ASSERT_EQ(B_OK, get_ref_for_path((fRoot + "/dir/later").c_str(), &absent));
	EXPECT_EQ(fRoot + "/dir/later", PathOf(absent));
	EXPECT_FALSE(BEntry(&absent).Exists());
	// Here the directory "none" itself is missing, unlike "later" above, where only the leaf is.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, get_ref_for_path((fRoot + "/none/x").c_str(), &absent));
	EXPECT_EQ(B_BAD_VALUE, get_ref_for_path("", &absent));

	// Relative paths, dots and "/".
	ASSERT_EQ(0, chdir((fRoot + "/dir").c_str()));
	// The path is resolved from the working directory just set, and its dots must vanish so that
	// the ref equals the one from the absolute path.
	entry_ref relative;
	ASSERT_EQ(B_OK, get_ref_for_path("../dir/./note.txt", &relative));
	EXPECT_EQ(ref, relative);
	// The working directory belongs to the whole process, so it is moved out of this test's
	// directory again.
	ASSERT_EQ(0, chdir("/"));
	entry_ref root;
	ASSERT_EQ(B_OK, get_ref_for_path("/", &root));
	// The root has no parent directory to be named in, so its leaf is ".".
	EXPECT_STREQ(".", root.name);
	EXPECT_EQ("/", PathOf(root));

	// Copies, comparisons, a ref that names nothing known.
	entry_ref copy = ref;
	EXPECT_TRUE(copy == ref);
	// Renaming the copy must leave the original's name alone, or the two would still compare
	// equal.
	copy.set_name("other");
	EXPECT_TRUE(copy != ref);
	// Unequal refs must be ordered one way or the other, as sorted containers need.
	EXPECT_TRUE(ref < copy || copy < ref);
	entry_ref unknown(ref.device, (ino_t)-7, "x");
	EXPECT_EQ("(No such file or directory)", PathOf(unknown));
	// A leaf is a single path component, so a name with a slash is refused.
	entry_ref slashed(ref.device, ref.directory, "a/b");
	EXPECT_EQ(B_BAD_VALUE, BEntry(&slashed).InitCheck());
}

TEST_F(StorageTest, ARefFollowsItsDirectoryAndMadeElsewhereResolvesHere)
{
	// Made by another process, for a directory this one has never seen.
	ASSERT_EQ(0, mkdir((fRoot + "/elsewhere").c_str(), 0700));
	WriteFile(fRoot + "/elsewhere/file", "content");
	ChildProcess maker;
	std::string flat = fRoot + "/ref.message";
	ASSERT_TRUE(maker.Start(BuiltProgram("ref_maker"), {fRoot + "/elsewhere/file", flat}));
	// The message file is complete only once the maker has ended with status 0.
	int status = maker.Wait(std::chrono::milliseconds(10000));
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	BFile file(flat.c_str(), B_READ_ONLY);
	BMessage message;
	ASSERT_EQ(B_OK, message.Unflatten(&file));
	entry_ref ref;
	ASSERT_EQ(B_OK, message.FindRef("ref", &ref));
	EXPECT_EQ(fRoot + "/elsewhere/file", PathOf(ref));
	BFile opened(&ref, B_READ_ONLY);
	// Zero-filled, so the 7 bytes read are followed by a terminator for the string comparison.
	char buffer[16] = {};
	EXPECT_EQ(7, opened.Read(buffer, sizeof(buffer)));
	EXPECT_STREQ("content", buffer);

	// The directory moves: the ref goes with it once the move is known.
	ASSERT_EQ(0, rename((fRoot + "/elsewhere").c_str(), (fRoot + "/moved").c_str()));
	// The ref holds the directory's inode, and the only path known for that inode is now gone.
	EXPECT_EQ("(No such file or directory)", PathOf(ref));
	entry_ref again;
	// Looking up the new path makes the directory's new place known. A rename keeps the inode, so
	// this ref equals the old one, and the old one resolves again.
	ASSERT_EQ(B_OK, get_ref_for_path((fRoot + "/moved/file").c_str(), &again));
	EXPECT_EQ(ref, again);
	EXPECT_EQ(fRoot + "/moved/file", PathOf(ref));
}

TEST_F(StorageTest, EntriesAreQueriedRenamedAndRemoved)
{
	std::string path = fRoot + "/dir/a";
	WriteFile(path, "12345");
	// The target is relative to the link's own directory, so the link leads to dir/a.
	ASSERT_EQ(0, symlink("a", (fRoot + "/dir/link").c_str()));
	BEntry entry(path.c_str());
	ASSERT_EQ(B_OK, entry.InitCheck());
	EXPECT_TRUE(entry.Exists());
	EXPECT_TRUE(entry.IsFile());
	off_t size;
	ASSERT_EQ(B_OK, entry.GetSize(&size));
	EXPECT_EQ(5, size);
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(B_OK, entry.GetName(name));
	EXPECT_STREQ("a", name);
	BEntry parent;
	ASSERT_EQ(B_OK, entry.GetParent(&parent));
	EXPECT_TRUE(parent.IsDirectory());

	// A link is the link unless traversed.
	EXPECT_TRUE(BEntry((fRoot + "/dir/link").c_str()).IsSymLink());
	EXPECT_TRUE(BEntry((fRoot + "/dir/link").c_str(), true) == entry);

	WriteFile(fRoot + "/dir/b", "");
	// Without the second argument a rename does not replace an existing entry. With true, further
	// down, it replaces "b".
	EXPECT_EQ(B_FILE_EXISTS, entry.Rename("b"));
	ASSERT_EQ(B_OK, entry.Rename("c"));
	BPath renamed;
	// The entry follows its own rename and now reports "c".
	ASSERT_EQ(B_OK, entry.GetPath(&renamed));
	EXPECT_STREQ((fRoot + "/dir/c").c_str(), renamed.Path());
	ASSERT_EQ(B_OK, entry.Rename("b", true));
	ASSERT_EQ(B_OK, entry.Remove());
	EXPECT_FALSE(entry.Exists());
	// A directory goes only when empty.
	EXPECT_EQ(B_DIRECTORY_NOT_EMPTY, parent.Remove());
	// A default-made entry has no ref to give and reports B_NO_INIT, while a null result pointer
	// is a bad value.
	entry_ref unset;
	EXPECT_EQ(B_NO_INIT, BEntry().GetRef(&unset));
	EXPECT_EQ(B_BAD_VALUE, entry.GetRef(NULL));
}

TEST_F(StorageTest, FilesReadWriteSeekAndSize)
{
	std::string path = fRoot + "/dir/data";
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	ASSERT_EQ(B_OK, file.InitCheck());
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());
	EXPECT_EQ(6, file.Write("abcdef", 6));
	EXPECT_EQ(6, file.Position());
	// Six bytes were written, so four back from the end is offset 2, and the next three bytes are
	// "cde".
	EXPECT_EQ(2, file.Seek(-4, SEEK_END));
	char buffer[8] = {};
	EXPECT_EQ(3, file.Read(buffer, 3));
	EXPECT_STREQ("cde", buffer);
	// Writes past the end, leaving a gap from 6 to 9 and a size of 10 + 2 = 12.
	EXPECT_EQ(2, file.WriteAt(10, "XY", 2));
	off_t size;
	ASSERT_EQ(B_OK, file.GetSize(&size));
	EXPECT_EQ(12, size);
	// Eight bytes are asked for, but only two lie between offset 10 and the end at 12. The short
	// count is not an error.
	EXPECT_EQ(2, file.ReadAt(10, buffer, 8));
	EXPECT_EQ(B_OK, file.SetSize(4));
	ASSERT_EQ(B_OK, file.GetSize(&size));
	EXPECT_EQ(4, size);
	EXPECT_EQ(B_BAD_VALUE, file.ReadAt(-1, buffer, 1));
	// 17 is not a seek mode.
	EXPECT_EQ(B_BAD_VALUE, file.Seek(0, 17));

	// A BPositionIO: a message flattened into it and read back.
	BMessage message('abcd');
	message.AddString("text", "x");
	ASSERT_EQ(B_OK, file.SetSize(0));
	// Flatten writes at the current position, so the position goes to the start first, and again
	// before Unflatten reads.
	file.Seek(0, SEEK_SET);
	ASSERT_EQ(B_OK, message.Flatten(&file));
	file.Seek(0, SEEK_SET);
	BMessage read;
	ASSERT_EQ(B_OK, read.Unflatten(&file));
	EXPECT_STREQ("x", read.FindString("text"));

	// Attributes of the same file, as a BNode.
	EXPECT_EQ(3, file.WriteAttr("kind", B_STRING_TYPE, 0, "on", 3));
	char attribute[4] = {};
	EXPECT_EQ(3, BNode(path.c_str()).ReadAttr("kind", B_STRING_TYPE, 0, attribute, 3));
	EXPECT_STREQ("on", attribute);

	// A copy opens the same file, at the same place.
	BFile copy(file);
	EXPECT_EQ(file.Position(), copy.Position());

	struct Case {
		const char* name;
		std::string path;
		uint32 mode;
		status_t status;
	};
	// Each case fails for its own reason: a file that must not exist yet, a missing entry, and a
	// directory opened as a file.
	for (const Case& test :
		{Case{"existing", path, B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS},
			Case{"missing", fRoot + "/dir/none", B_READ_ONLY, B_ENTRY_NOT_FOUND},
			Case{"directory", fRoot + "/dir", B_READ_ONLY, B_IS_A_DIRECTORY}}) {
		EXPECT_EQ(test.status, BFile(test.path.c_str(), test.mode).InitCheck()) << test.name;
	}
	BFile readOnly(path.c_str(), B_READ_ONLY);
	// The file opened, but its mode forbids the operation. An unopened BFile, further down, gives
	// B_FILE_ERROR on a read and B_NO_INIT from InitCheck.
	EXPECT_EQ(B_NOT_ALLOWED, readOnly.Write("x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, readOnly.SetSize(0));
	BFile writeOnly(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	EXPECT_EQ(B_NOT_ALLOWED, writeOnly.Read(buffer, 1));
	EXPECT_EQ(B_FILE_ERROR, BFile().Read(buffer, 1));
	EXPECT_EQ(B_NO_INIT, BFile().InitCheck());
}

TEST_F(StorageTest, RefsAndPathsTravelInMessages)
{
	std::string path = fRoot + "/dir/note";
	WriteFile(path, "");
	entry_ref ref;
	ASSERT_EQ(B_OK, get_ref_for_path(path.c_str(), &ref));
	BMessage message(B_REFS_RECEIVED);
	ASSERT_EQ(B_OK, message.AddRef("refs", &ref));
	BPath asPath(path.c_str());
	ASSERT_EQ(B_OK, message.AddFlat("path", &asPath));

	// The platform's layout: int32 device, int64 directory, name and NUL.
	const void* data;
	ssize_t size;
	ASSERT_EQ(B_OK, message.FindData("refs", B_REF_TYPE, &data, &size));
	// 4 bytes of device and 8 of directory make 12, then "note" and its terminator make 5.
	ASSERT_EQ(12 + 5, size);
	int32 device;
	int64 directory;
	// Copied with memcpy, since the 8-byte directory starts at offset 4 and may not be aligned for
	// a direct read.
	memcpy(&device, data, 4);
	memcpy(&directory, static_cast<const char*>(data) + 4, 8);
	EXPECT_EQ((int32)ref.device, device);
	EXPECT_EQ((int64)ref.directory, directory);
	EXPECT_STREQ("note", static_cast<const char*>(data) + 12);
	type_code type;
	ASSERT_EQ(B_OK, message.GetInfo("path", &type, (int32*)NULL));
	// A path is stored under the ref type, so the field added as a ref can also be read into a
	// BPath, as is done below with "refs".
	EXPECT_EQ((type_code)B_REF_TYPE, type);

	std::vector<char> flat((size_t)message.FlattenedSize());
	ASSERT_EQ(B_OK, message.Flatten(flat.data(), (ssize_t)flat.size()));
	BMessage copy;
	ASSERT_EQ(B_OK, copy.Unflatten(flat.data(), (ssize_t)flat.size()));
	entry_ref read;
	ASSERT_EQ(B_OK, copy.FindRef("refs", &read));
	EXPECT_EQ(ref, read);
	EXPECT_TRUE(copy.HasRef("refs"));
	BPath readPath;
	ASSERT_EQ(B_OK, copy.FindFlat("path", &readPath));
	EXPECT_STREQ(path.c_str(), readPath.Path());
	ASSERT_EQ(B_OK, copy.FindFlat("refs", &readPath));
	EXPECT_STREQ(path.c_str(), readPath.Path());

	// The field holds one value, so index 1 is out of range.
	EXPECT_EQ(B_BAD_INDEX, copy.FindRef("refs", 1, &read));
	entry_ref nameless;
	EXPECT_EQ(B_BAD_VALUE, message.AddRef("refs", &nameless));
	BMessage bad;
	// Six bytes are fewer than the 12 that come before a ref's name, so the data cannot be read as
	// a ref even though its type is right.
	bad.AddData("refs", B_REF_TYPE, "short", 6, false);
	EXPECT_EQ(B_BAD_DATA, bad.FindRef("refs", &read));
}

TEST_F(StorageTest, AnApplicationsResourcesAreReadFromAnOpenFile)
{
	// As the platform's programs do: BFile file(path); BAppFileInfo info(&file).
	BFile file(BuiltProgram("platform_background_app").c_str(), B_READ_ONLY);
	ASSERT_EQ(B_OK, file.InitCheck());
	// Moves off the start, so the check of the position below can show that reading the resources
	// leaves the file where the caller had it.
	ASSERT_EQ(100, file.Seek(100, SEEK_SET));
	BAppFileInfo info(&file);
	ASSERT_EQ(B_OK, info.InitCheck());
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, info.GetSignature(signature));
	EXPECT_STREQ("application/x-vnd.desknote-background-test", signature);
	uint32 flags = 0;
	ASSERT_EQ(B_OK, info.GetAppFlags(&flags));
	EXPECT_EQ((uint32)(B_MULTIPLE_LAUNCH | B_BACKGROUND_APP | B_ARGV_ONLY), flags);
	EXPECT_EQ(100, file.Position());
	BResources resources(&file);
	EXPECT_EQ(B_OK, resources.InitCheck());
	EXPECT_NE(nullptr, resources.LoadResource('MIMS', "BEOS:APP_SIG", (size_t*)NULL));

	// A file object that was never opened is refused like a null pointer, by both BResources and
	// BAppFileInfo.
	BFile unopened;
	EXPECT_EQ(B_BAD_VALUE, BResources(&unopened).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BResources((const BFile*)NULL).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BAppFileInfo(&unopened).InitCheck());
	// The set is read-only: nothing to clobber.
	EXPECT_EQ(B_UNSUPPORTED, BResources(&file, true).InitCheck());
}

// Replacing files whole (AtomicFile.h): the target holds the old bytes or
// the new ones, a failure says why and leaves no temporary file, and the
// temporary name is never one that someone could have prepared.

#include "TemporaryHome.h"

#include <AtomicFile.h>
#include <Errors.h>

#include "AppDatabase.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Contents(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

void Put(const std::string& path, const std::string& text)
{
	std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Names(const std::string& directory)
{
	std::vector<std::string> names;
	DIR* listing = opendir(directory.c_str());
	while (listing != NULL) {
		struct dirent* entry = readdir(listing);
		if (entry == NULL)
			break;
		if (entry->d_name[0] != '.')
			names.push_back(entry->d_name);
	}
	if (listing != NULL)
		closedir(listing);
	std::sort(names.begin(), names.end());
	return names;
}

// Files may grow to limit bytes while the object lives: a write that
// crosses it is cut short, the next fails with EFBIG.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t limit)
	{
		getrlimit(RLIMIT_FSIZE, &fSaved);
		fHandler = signal(SIGXFSZ, SIG_IGN);
		struct rlimit lowered = fSaved;
		lowered.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &lowered);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &fSaved);
		signal(SIGXFSZ, fHandler);
	}

private:
	struct rlimit fSaved;
	sighandler_t fHandler;
};

class AtomicFileTest : public testing::Test {
protected:
	void SetUp() override { ASSERT_FALSE(fHome.Path().empty()); }
	std::string Path(const char* name) const { return fHome.Path() + "/" + name; }

	TemporaryHome fHome;
};

}  // namespace

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndLeavesNothingBeside)
{
	std::string path = Path("settings");
	ASSERT_EQ(B_OK, BPrivate::ReplaceFile(path.c_str(), "first\n", 6));
	EXPECT_EQ("first\n", Contents(path));
	struct stat info;
	ASSERT_EQ(0, stat(path.c_str(), &info));
	EXPECT_EQ(0600u, info.st_mode & 0777);

	std::string large(3 * 1024 * 1024, 'x');
	ASSERT_EQ(B_OK, BPrivate::ReplaceFile(path.c_str(), large.data(), large.size(), 0644));
	EXPECT_EQ(large, Contents(path));
	ASSERT_EQ(0, stat(path.c_str(), &info));
	EXPECT_EQ(0644u, info.st_mode & 0777);
	EXPECT_EQ((std::vector<std::string>{"settings"}), Names(fHome.Path()));

	EXPECT_EQ(B_OK, BPrivate::ReplaceFile(path.c_str(), NULL, 0));
	EXPECT_EQ("", Contents(path));
	EXPECT_EQ(B_BAD_VALUE, BPrivate::ReplaceFile(path.c_str(), NULL, 1));
	EXPECT_EQ(B_BAD_VALUE, BPrivate::ReplaceFile("", "x", 1));
}

// Until Commit() the target keeps its bytes; an object dropped uncommitted
// takes its temporary file with it.
TEST_F(AtomicFileTest, NothingChangesBeforeTheCommit)
{
	std::string path = Path("state");
	Put(path, "old");
	{
		BPrivate::AtomicFile file;
		ASSERT_EQ(B_OK, file.Open(path.c_str()));
		EXPECT_EQ(B_BUSY, file.Open(path.c_str()));
		ASSERT_EQ(B_OK, file.Write("new", 3));
		EXPECT_EQ("old", Contents(path));
		EXPECT_EQ("new", Contents(file.TemporaryPath()));
		EXPECT_EQ(2u, Names(fHome.Path()).size());
		EXPECT_FALSE(file.Replaced());
	}
	EXPECT_EQ("old", Contents(path));
	EXPECT_EQ((std::vector<std::string>{"state"}), Names(fHome.Path()));

	// Two writers of one file each write a file of their own; the last
	// rename wins.
	BPrivate::AtomicFile one, two;
	ASSERT_EQ(B_OK, one.Open(path.c_str()));
	ASSERT_EQ(B_OK, two.Open(path.c_str()));
	EXPECT_NE(one.TemporaryPath(), two.TemporaryPath());
	ASSERT_EQ(B_OK, one.Write("one", 3));
	ASSERT_EQ(B_OK, two.Write("two", 3));
	ASSERT_EQ(B_OK, two.Commit());
	ASSERT_EQ(B_OK, one.Commit());
	EXPECT_TRUE(one.Replaced());
	EXPECT_EQ("one", Contents(path));
	EXPECT_EQ(B_NO_INIT, one.Commit());
	EXPECT_EQ(B_NO_INIT, one.Write("x", 1));
}

// A write cut short by a full disk (here, a file size limit) fails with the
// status of the write that failed, not a stale errno; the target keeps its
// bytes and no temporary file is left.
TEST_F(AtomicFileTest, AShortWriteFailsWithItsOwnStatus)
{
	std::string path = Path("big");
	Put(path, "kept");
	std::string data(64 * 1024, 'd');
	status_t status;
	{
		FileSizeLimit limit(1000);
		errno = 0;
		status = BPrivate::ReplaceFile(path.c_str(), data.data(), data.size());
	}
	EXPECT_EQ(status_from_errno(EFBIG), status) << strerror(status);
	EXPECT_EQ("kept", Contents(path));
	EXPECT_EQ((std::vector<std::string>{"big"}), Names(fHome.Path()));
}

// The application database's record is written by the same rule: a failed
// write says why.
TEST_F(AtomicFileTest, TheApplicationDatabaseReportsAShortWrite)
{
	BPrivate::AppRecord record;
	record.signature = "application/x-vnd.desknote-atomic-test";
	record.executable = "/" + std::string(8000, 'e');
	record.addOn = "/usr/lib/x.so";
	// Its folders first, with room enough.
	ASSERT_EQ(B_OK, BPrivate::RecordApplication(record));
	status_t status;
	{
		FileSizeLimit limit(1000);
		errno = 0;
		status = BPrivate::RecordApplication(record);
	}
	EXPECT_EQ(status_from_errno(EFBIG), status) << strerror(status);
	BPrivate::AppRecord read;
	ASSERT_EQ(B_OK, BPrivate::LookUpApplication(record.signature.c_str(), &read));
	EXPECT_EQ(record.executable, read.executable);
}

TEST_F(AtomicFileTest, FailuresLeaveTheTargetAndNoTemporaryFile)
{
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BPrivate::ReplaceFile(Path("missing/file").c_str(), "x", 1));

	// A directory in the way of the rename.
	std::string directory = Path("folder");
	ASSERT_EQ(0, mkdir(directory.c_str(), 0700));
	EXPECT_EQ(B_IS_A_DIRECTORY, BPrivate::ReplaceFile(directory.c_str(), "x", 1));
	EXPECT_EQ((std::vector<std::string>{"folder"}), Names(fHome.Path()));

	// A link at the target is replaced, not followed.
	std::string victim = Path("victim");
	Put(victim, "untouched");
	std::string link = Path("link");
	ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
	ASSERT_EQ(B_OK, BPrivate::ReplaceFile(link.c_str(), "mine", 4));
	EXPECT_EQ("untouched", Contents(victim));
	struct stat info;
	ASSERT_EQ(0, lstat(link.c_str(), &info));
	EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(AtomicFileTest, DirectoriesAreMadeWithTheirParents)
{
	std::string deep = Path("a/b/c");
	ASSERT_EQ(B_OK, BPrivate::CreateDirectories(deep));
	struct stat info;
	ASSERT_EQ(0, stat(deep.c_str(), &info));
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(0700u, info.st_mode & 0777);
	EXPECT_EQ(B_OK, BPrivate::CreateDirectories(deep));
	Put(Path("file"), "");
	EXPECT_EQ(B_NOT_A_DIRECTORY, BPrivate::CreateDirectories(Path("file")));
	EXPECT_EQ(B_NOT_A_DIRECTORY, BPrivate::CreateDirectories(Path("file/below")));
	EXPECT_EQ("/a", BPrivate::DirectoryOf("/a/b"));
	EXPECT_EQ("/", BPrivate::DirectoryOf("/a"));
	EXPECT_EQ(".", BPrivate::DirectoryOf("a"));
}

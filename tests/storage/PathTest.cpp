// BPath: building, cleaning, normalising and taking apart path names.

#include "TemporaryHome.h"

#include <Path.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(PathTest, SetToCleansTheText)
{
	const struct {
		const char* dir;
		const char* leaf;
		const char* expected;
	} kCases[] = {
		{"/a/b", NULL, "/a/b"},
		{"/a//b/", NULL, "/a/b"},
		{"/a/./b/../c", NULL, "/a/c"},
		{"/", NULL, "/"},
		{"/../..", NULL, "/"},
		{"/a", "b/c", "/a/b/c"},
		{"/a", "", "/a"},
		{"/a/b", "..", "/a"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(std::string(entry.dir) + " + " + (entry.leaf ? entry.leaf : "NULL"));
		BPath path;
		EXPECT_EQ(path.SetTo(entry.dir, entry.leaf), B_OK);
		EXPECT_EQ(path.InitCheck(), B_OK);
		EXPECT_STREQ(path.Path(), entry.expected);
	}
}

TEST(PathTest, RelativePathsStartAtTheWorkingDirectory)
{
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	BPath expected(cwd, "some/file");
	BPath path("some/./file");
	EXPECT_EQ(path, expected);
}

TEST(PathTest, BadInputLeavesThePathUnset)
{
	const std::string longComponent(B_FILE_NAME_LENGTH, 'x');
	std::string longPath;
	while (longPath.size() < B_PATH_NAME_LENGTH)
		longPath += "/abcdefgh";
	const struct {
		const char* dir;
		const char* leaf;
		status_t expected;
	} kCases[] = {
		{NULL, NULL, B_BAD_VALUE},
		{"", NULL, B_BAD_VALUE},
		{"/a", "/b", B_BAD_VALUE},
		{"/a", longComponent.c_str(), B_NAME_TOO_LONG},
		{longPath.c_str(), NULL, B_NAME_TOO_LONG},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.expected);
		BPath path("/before");
		EXPECT_EQ(path.SetTo(entry.dir, entry.leaf), entry.expected);
		EXPECT_EQ(path.InitCheck(), entry.expected);
		EXPECT_EQ(path.Path(), nullptr);
		EXPECT_EQ(path.Leaf(), nullptr);
	}
	EXPECT_EQ(BPath().InitCheck(), B_NO_INIT);
}

TEST(PathTest, LeafAndParents)
{
	BPath path("/usr/share/fonts");
	EXPECT_STREQ(path.Leaf(), "fonts");

	const char* kParents[] = {"/usr/share", "/usr", "/"};
	BPath parent(path);
	for (const char* expected : kParents) {
		ASSERT_EQ(parent.GetParent(&parent), B_OK);
		EXPECT_STREQ(parent.Path(), expected);
	}
	EXPECT_STREQ(parent.Leaf(), "");
	BPath above("/kept");
	EXPECT_EQ(parent.GetParent(&above), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(above.InitCheck(), B_NO_INIT);

	EXPECT_EQ(path.GetParent(NULL), B_BAD_VALUE);
	EXPECT_EQ(BPath().GetParent(&above), B_NO_INIT);
}

TEST(PathTest, Append)
{
	BPath path("/home/user");
	EXPECT_EQ(path.Append("Desktop/../notes"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/notes");

	EXPECT_EQ(path.Append("/etc"), B_BAD_VALUE);
	EXPECT_EQ(path.Append(NULL), B_BAD_VALUE);
	EXPECT_EQ(path.Append(std::string(B_FILE_NAME_LENGTH, 'x').c_str()), B_NAME_TOO_LONG);
	EXPECT_STREQ(path.Path(), "/home/user/notes") << "a failed Append changed the path";

	BPath empty;
	EXPECT_EQ(empty.Append("x"), B_NO_INIT);
	EXPECT_EQ(empty.Path(), nullptr);
}

TEST(PathTest, NormalizeResolvesLinksOfTheDirectory)
{
	TemporaryHome home;
	ASSERT_FALSE(home.Path().empty());
	BPath real(home.Path().c_str(), "real", true);
	ASSERT_EQ(real.InitCheck(), B_OK);
	fs::create_directory(real.Path());
	fs::create_directory_symlink(real.Path(), home.Path() + "/link");

	BPath path((home.Path() + "/link").c_str(), "missing-leaf", true);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_EQ(std::string(path.Path()), std::string(real.Path()) + "/missing-leaf");

	BPath plain((home.Path() + "/link").c_str(), "missing-leaf");
	EXPECT_EQ(std::string(plain.Path()), home.Path() + "/link/missing-leaf")
		<< "links are kept without normalize";

	EXPECT_EQ(path.SetTo((home.Path() + "/nowhere").c_str(), "leaf", true), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(path.Path(), nullptr);
}

TEST(PathTest, EqualityCopyAndAssignment)
{
	BPath a("/x/y");
	BPath b("/x//y/");
	EXPECT_TRUE(a == b);
	EXPECT_TRUE(a == "/x/y");
	EXPECT_TRUE(a != "/x");
	EXPECT_TRUE(BPath() == BPath());
	EXPECT_TRUE(BPath() == (const char*)NULL);
	EXPECT_TRUE(a != BPath());

	BPath copy(a);
	a.Unset();
	EXPECT_STREQ(copy.Path(), "/x/y") << "a copy shares storage with its source";
	copy = a;
	EXPECT_EQ(copy.InitCheck(), B_NO_INIT);
	copy = "/z/../w";
	EXPECT_STREQ(copy.Path(), "/w");
}

}  // namespace

// BNode attributes on real extended attributes of a temporary directory.

#include "TemporaryHome.h"

#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

class NodeTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fHome.Path().empty()) << "no temporary directory";
		fDirectory = fHome.Path() + "/dir";
		ASSERT_EQ(mkdir(fDirectory.c_str(), 0700), 0);
		if (setxattr(fDirectory.c_str(), "user.probe", "", 0, 0) != 0)
			GTEST_SKIP() << "the temporary directory's file system has no user xattrs";
		removexattr(fDirectory.c_str(), "user.probe");
		ASSERT_EQ(fNode.SetTo(fDirectory.c_str()), B_OK);
	}

	void Write(const char* name, type_code type, const std::string& value, off_t offset = 0)
	{
		ASSERT_EQ(fNode.WriteAttr(name, type, offset, value.data(), value.size()),
			(ssize_t)value.size())
			<< name;
	}

	// The value as every other program sees it.
	std::string Raw(const std::string& xattrName)
	{
		char buffer[70000];
		ssize_t size = getxattr(fDirectory.c_str(), xattrName.c_str(), buffer, sizeof(buffer));
		return size < 0 ? std::string("<errno ") + std::to_string(errno) + ">"
						: std::string(buffer, (size_t)size);
	}

	std::vector<std::string> Names()
	{
		std::vector<std::string> names;
		char name[B_ATTR_NAME_LENGTH];
		status_t status;
		while ((status = fNode.GetNextAttrName(name)) == B_OK)
			names.push_back(name);
		EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
		std::sort(names.begin(), names.end());
		return names;
	}

	TemporaryHome fHome;
	std::string fDirectory;
	BNode fNode;
};

TEST_F(NodeTest, ValueAndTypeSurviveARoundTrip)
{
	const std::string value("1BOF\x12\0\0\0binary", 14);
	Write("be:bgndimginfo", B_MESSAGE_TYPE, value);

	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("be:bgndimginfo", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_MESSAGE_TYPE);
	EXPECT_EQ(info.size, (off_t)value.size());

	char buffer[64];
	ASSERT_EQ(fNode.ReadAttr("be:bgndimginfo", B_RAW_TYPE, 0, buffer, sizeof(buffer)),
		(ssize_t)value.size())
		<< "the type argument of a read is ignored";
	EXPECT_EQ(std::string(buffer, value.size()), value);

	EXPECT_EQ(Raw("user.be:bgndimginfo"), value) << "other tools see the data itself";
	EXPECT_EQ(Raw("user.be.type:be:bgndimginfo"), "MSGG");

	BNode again(fDirectory.c_str());
	ASSERT_EQ(again.GetAttrInfo("be:bgndimginfo", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_MESSAGE_TYPE) << "the type did not survive a new node";

	Write("be:bgndimginfo", B_INT32_TYPE, "abcd");
	ASSERT_EQ(fNode.GetAttrInfo("be:bgndimginfo", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_INT32_TYPE);
	EXPECT_EQ(info.size, 4) << "a write at offset 0 replaces the whole value";
}

TEST_F(NodeTest, ReadsAtOffsets)
{
	Write("digits", B_STRING_TYPE, "0123456789");
	const struct {
		off_t offset;
		size_t length;
		ssize_t result;
		const char* bytes;
	} kCases[] = {
		{0, 10, 10, "0123456789"},
		{0, 4, 4, "0123"},
		{3, 4, 4, "3456"},
		{8, 10, 2, "89"},
		{10, 4, 0, ""},
		{1000, 4, 0, ""},
		{0, 0, 0, ""},
		{-1, 4, B_BAD_VALUE, ""},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(std::to_string(entry.offset) + "/" + std::to_string(entry.length));
		char buffer[16] = {};
		ssize_t result = fNode.ReadAttr("digits", B_STRING_TYPE, entry.offset, buffer,
			entry.length);
		EXPECT_EQ(result, entry.result);
		if (result >= 0) {
			EXPECT_EQ(std::string(buffer, (size_t)result), entry.bytes);
		}
	}
}

TEST_F(NodeTest, WritesAtOffsetsKeepTheRest)
{
	Write("patch", B_RAW_TYPE, "abc");
	Write("patch", B_RAW_TYPE, "XY", 5);
	EXPECT_EQ(Raw("user.patch"), std::string("abc\0\0XY", 7)) << "the gap is zero-filled";
	Write("patch", B_RAW_TYPE, "Z", 1);
	EXPECT_EQ(Raw("user.patch"), std::string("aZc\0\0XY", 7));
	Write("fresh", B_RAW_TYPE, "q", 2);
	EXPECT_EQ(Raw("user.fresh"), std::string("\0\0q", 3));
}

TEST_F(NodeTest, EmptyValues)
{
	EXPECT_EQ(fNode.WriteAttr("empty", B_STRING_TYPE, 0, NULL, 0), 0);
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("empty", &info), B_OK);
	EXPECT_EQ(info.size, 0);
	EXPECT_EQ(info.type, (uint32)B_STRING_TYPE);
	char buffer[4];
	EXPECT_EQ(fNode.ReadAttr("empty", B_STRING_TYPE, 0, buffer, sizeof(buffer)), 0);
}

TEST_F(NodeTest, AValueFromAnotherToolIsRaw)
{
	ASSERT_EQ(setxattr(fDirectory.c_str(), "user.comment", "hello", 5, 0), 0);
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("comment", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_RAW_TYPE);
	EXPECT_EQ(info.size, 5);

	ASSERT_EQ(setxattr(fDirectory.c_str(), "user.be.type:comment", "LONGER", 6, 0), 0);
	ASSERT_EQ(fNode.GetAttrInfo("comment", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_RAW_TYPE) << "a damaged type companion";
}

TEST_F(NodeTest, MissingAttribute)
{
	attr_info info;
	char buffer[4];
	EXPECT_EQ(fNode.GetAttrInfo("nothing", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fNode.ReadAttr("nothing", B_RAW_TYPE, 0, buffer, sizeof(buffer)),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fNode.ReadAttr("nothing", B_RAW_TYPE, 2, buffer, sizeof(buffer)),
		B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fNode.RemoveAttr("nothing"), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeTest, ListingHidesTypeCompanions)
{
	EXPECT_TRUE(Names().empty());
	ASSERT_EQ(fNode.RewindAttrs(), B_OK);
	Write("be:bgndimginfo", B_MESSAGE_TYPE, "m");
	Write("a", B_INT32_TYPE, "1234");
	ASSERT_EQ(setxattr(fDirectory.c_str(), "user.foreign", "f", 1, 0), 0);

	const std::vector<std::string> kExpected = {"a", "be:bgndimginfo", "foreign"};
	EXPECT_EQ(Names(), kExpected);
	EXPECT_TRUE(Names().empty()) << "the listing restarted without RewindAttrs()";
	ASSERT_EQ(fNode.RewindAttrs(), B_OK);
	EXPECT_EQ(Names(), kExpected);
	EXPECT_EQ(fNode.GetNextAttrName(NULL), B_BAD_VALUE);
}

TEST_F(NodeTest, RemovalTakesTheTypeAlong)
{
	Write("gone", B_MESSAGE_TYPE, "value");
	ASSERT_EQ(fNode.RemoveAttr("gone"), B_OK);
	attr_info info;
	EXPECT_EQ(fNode.GetAttrInfo("gone", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Raw("user.be.type:gone"), "<errno " + std::to_string(ENODATA) + ">");
}

TEST_F(NodeTest, BadNamesAndSizes)
{
	const std::string longestWritten(242, 'w');
	const std::string tooLongToWrite(243, 'w');
	const std::string tooLongToRead(251, 'r');
	char buffer[4];
	attr_info info;

	EXPECT_EQ(fNode.WriteAttr(longestWritten.c_str(), B_RAW_TYPE, 0, "x", 1), 1);
	EXPECT_EQ(fNode.WriteAttr(tooLongToWrite.c_str(), B_RAW_TYPE, 0, "x", 1), B_NAME_TOO_LONG);
	EXPECT_EQ(fNode.GetAttrInfo(tooLongToRead.c_str(), &info), B_NAME_TOO_LONG);
	EXPECT_EQ(fNode.ReadAttr(tooLongToRead.c_str(), B_RAW_TYPE, 0, buffer, 4), B_NAME_TOO_LONG);

	for (const char* reserved : {"be.type:x", "be.type:"}) {
		EXPECT_EQ(fNode.WriteAttr(reserved, B_RAW_TYPE, 0, "x", 1), B_NOT_ALLOWED);
		EXPECT_EQ(fNode.GetAttrInfo(reserved, &info), B_NOT_ALLOWED);
		EXPECT_EQ(fNode.ReadAttr(reserved, B_RAW_TYPE, 0, buffer, 4), B_NOT_ALLOWED);
		EXPECT_EQ(fNode.RemoveAttr(reserved), B_NOT_ALLOWED);
	}
	for (const char* bad : {(const char*)NULL, ""}) {
		EXPECT_EQ(fNode.WriteAttr(bad, B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
		EXPECT_EQ(fNode.GetAttrInfo(bad, &info), B_BAD_VALUE);
	}
	EXPECT_EQ(fNode.GetAttrInfo("x", NULL), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("x", B_RAW_TYPE, 0, NULL, 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("x", B_RAW_TYPE, -1, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.ReadAttr("x", B_RAW_TYPE, 0, NULL, 1), B_BAD_VALUE);

	std::vector<char> huge(65537, 'h');
	EXPECT_EQ(fNode.WriteAttr("huge", B_RAW_TYPE, 0, huge.data(), huge.size()), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("huge", B_RAW_TYPE, (off_t)1 << 40, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.GetAttrInfo("huge", &info), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeTest, AFailedWriteKeepsTheOldTypeAndValue)
{
	Write("kept", B_MESSAGE_TYPE, "old");
	// ext4 keeps all xattrs of a node in one block: a value near the limit
	// does not fit. Where it fits, there is nothing to check here.
	std::vector<char> big(60000, 'b');
	ssize_t result = fNode.WriteAttr("kept", B_INT32_TYPE, 0, big.data(), big.size());
	if (result == (ssize_t)big.size())
		GTEST_SKIP() << "this file system stores a 60000-byte attribute";
	EXPECT_LT(result, 0);
	attr_info info;
	ASSERT_EQ(fNode.GetAttrInfo("kept", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_MESSAGE_TYPE);
	EXPECT_EQ(Raw("user.kept"), "old");
}

TEST_F(NodeTest, AFileAndALinkToIt)
{
	std::string file = fDirectory + "/file";
	std::ofstream(file) << "content";
	std::string link = fDirectory + "/link";
	ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);

	BNode throughLink(link.c_str());
	ASSERT_EQ(throughLink.InitCheck(), B_OK);
	ASSERT_EQ(throughLink.WriteAttr("note", B_STRING_TYPE, 0, "hi", 3), 3);
	BNode copy(throughLink);
	throughLink.Unset();
	attr_info info;
	ASSERT_EQ(copy.GetAttrInfo("note", &info), B_OK) << "the copy lost its node";

	BNode direct(file.c_str());
	ASSERT_EQ(direct.GetAttrInfo("note", &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_STRING_TYPE);
	EXPECT_EQ(info.size, 3);
}

TEST(NodeOpenTest, ANodeThatDidNotOpen)
{
	BNode unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);

	BNode missing("/nonexistent/desknote-node");
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	BNode copy(missing);
	EXPECT_EQ(copy.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(missing.SetTo(NULL), B_BAD_VALUE);
	EXPECT_EQ(missing.SetTo(""), B_BAD_VALUE);

	for (BNode* node : {&unset, &missing}) {
		attr_info info;
		char buffer[B_ATTR_NAME_LENGTH];
		EXPECT_EQ(node->GetAttrInfo("a", &info), B_FILE_ERROR);
		EXPECT_EQ(node->ReadAttr("a", B_RAW_TYPE, 0, buffer, 4), B_FILE_ERROR);
		EXPECT_EQ(node->WriteAttr("a", B_RAW_TYPE, 0, "x", 1), B_FILE_ERROR);
		EXPECT_EQ(node->RemoveAttr("a"), B_FILE_ERROR);
		EXPECT_EQ(node->GetNextAttrName(buffer), B_FILE_ERROR);
		EXPECT_EQ(node->RewindAttrs(), B_FILE_ERROR);
	}
}

TEST(NodeOpenTest, AFileSystemWithoutAttributes)
{
	BNode node("/proc/self/status");
	if (node.InitCheck() != B_OK)
		GTEST_SKIP() << "/proc is not mounted";
	attr_info info;
	char buffer[B_ATTR_NAME_LENGTH];
	EXPECT_EQ(node.GetAttrInfo("a", &info), B_UNSUPPORTED);
	EXPECT_EQ(node.ReadAttr("a", B_RAW_TYPE, 0, buffer, 4), B_UNSUPPORTED);
	EXPECT_EQ(node.WriteAttr("a", B_RAW_TYPE, 0, "x", 1), B_UNSUPPORTED);
	EXPECT_EQ(node.RemoveAttr("a"), B_UNSUPPORTED);
	status_t listing = node.GetNextAttrName(buffer);
	EXPECT_TRUE(listing == B_ENTRY_NOT_FOUND || listing == B_UNSUPPORTED)
		<< status_text(listing);
}

TEST(NodeOpenTest, AFifoOpensWithoutBlocking)
{
	TemporaryHome home;
	ASSERT_FALSE(home.Path().empty());
	std::string fifo = home.Path() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

	// Watchdog: an open() that waits for a writer would hang here forever.
	alarm(10);
	BNode node(fifo.c_str());
	alarm(0);
	ASSERT_EQ(node.InitCheck(), B_OK);
	attr_info info;
	EXPECT_EQ(node.GetAttrInfo("a", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(node.WriteAttr("a", B_RAW_TYPE, 0, "x", 1), B_PERMISSION_DENIED)
		<< "user attributes belong to files and directories only";
}

}  // namespace

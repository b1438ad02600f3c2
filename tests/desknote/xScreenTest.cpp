// xScreen against real "be:bgndimginfo" attributes on a temporary Desktop,
// written as BeOS R5 (BMessage::Flatten) and as Haiku writes them.

#include "HaikuMessageWriter.h"
#include "TemporaryHome.h"

#include <xScreen.h>

#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char kAttribute[] = "be:bgndimginfo";
const char kWorkspaces[] = "be:bgndimginfoworkspaces";

std::vector<char> Flatten(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

BMessage Workspaces(std::initializer_list<int32> values)
{
	BMessage message;
	for (int32 value : values)
		message.AddInt32(kWorkspaces, value);
	return message;
}

// The table as a bit mask, bit i for workspace i.
uint32 Mask(const xScreen& screen)
{
	uint32 mask = 0;
	for (int32 i = 0; i < 32; i++) {
		if (screen.fHasBackgroundImage[i])
			mask |= (uint32)1 << i;
	}
	return mask;
}

class xScreenTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_FALSE(fHome.Path().empty()) << "no temporary directory";
		fDesktop = fHome.Path() + "/Desktop";
		ASSERT_EQ(mkdir(fDesktop.c_str(), 0700), 0);
		BNode probe(fDesktop.c_str());
		if (probe.WriteAttr("probe", B_RAW_TYPE, 0, "", 0) == B_UNSUPPORTED)
			GTEST_SKIP() << "the temporary directory's file system has no user xattrs";
		probe.RemoveAttr("probe");
	}

	void SetAttribute(const std::vector<char>& bytes, type_code type = B_MESSAGE_TYPE,
		const std::string& directory = "")
	{
		BNode desktop((directory.empty() ? fDesktop : directory).c_str());
		ASSERT_EQ(desktop.InitCheck(), B_OK);
		ASSERT_EQ(desktop.WriteAttr(kAttribute, type, 0, bytes.data(), bytes.size()),
			(ssize_t)bytes.size());
	}

	TemporaryHome fHome;
	std::string fDesktop;
};

TEST_F(xScreenTest, TableFromTheAttribute)
{
	BMessage typical;
	for (const char* image : {"/boot/home/a.jpg", "/boot/home/b.png"})
		typical.AddString("be:bgndimginfopath", image);
	typical.AddInt32("be:bgndimginfomode", 1);
	typical.AddInt32("be:bgndimginfomode", 3);
	typical.AddPoint("be:bgndimginfooffset", BPoint(0, 0));
	typical.AddPoint("be:bgndimginfooffset", BPoint(10, 20));
	typical.AddBool("be:bgndimginfoerasetext", true);
	typical.AddBool("be:bgndimginfoerasetext", false);
	typical.AddInt32(kWorkspaces, 0x10);
	typical.AddInt32(kWorkspaces, 0x300);

	BMessage withoutField;
	withoutField.AddString("be:bgndimginfopath", "/boot/home/a.jpg");
	BMessage otherType;
	otherType.AddInt64(kWorkspaces, 0xff);
	std::vector<char> whole = Flatten(Workspaces({1, 6}));
	std::vector<char> truncated(whole.begin(), whole.begin() + whole.size() / 2);
	std::vector<char> garbage = {'1', 'B', 'O', 'F', 0x7f, 0x00, 0x42, 'x', 'y', 'z'};

	HaikuMessageWriter bigEndian;
	bigEndian.SetBigEndian(true).AddInt32(kWorkspaces, {INT32_MIN});

	const struct {
		const char* name;
		std::optional<std::vector<char>> attribute;  // none: no attribute at all
		uint32 expected;
		type_code type;
	} kCases[] = {
		{"no attribute", std::nullopt, 0, B_MESSAGE_TYPE},
		{"size 0", std::vector<char>(), 0, B_MESSAGE_TYPE},
		{"no workspaces field", Flatten(withoutField), 0, B_MESSAGE_TYPE},
		{"workspaces of another type", Flatten(otherType), 0, B_MESSAGE_TYPE},
		{"two values", whole, 0x7, B_MESSAGE_TYPE},
		{"bit 31 only", Flatten(Workspaces({INT32_MIN})), 0x80000000u, B_MESSAGE_TYPE},
		{"all bits", Flatten(Workspaces({-1})), 0xffffffffu, B_MESSAGE_TYPE},
		{"a value of 0", Flatten(Workspaces({0})), 0, B_MESSAGE_TYPE},
		{"0 does not end the values", Flatten(Workspaces({0, 8})), 0x8, B_MESSAGE_TYPE},
		{"a typical Tracker attribute", Flatten(typical), 0x310, B_MESSAGE_TYPE},
		{"stored as raw data", whole, 0x7, B_RAW_TYPE},
		{"truncated", truncated, 0, B_MESSAGE_TYPE},
		{"garbage", garbage, 0, B_MESSAGE_TYPE},
		{"Haiku: two values", HaikuMessageWriter().AddInt32(kWorkspaces, {1, 6}).Bytes(), 0x7,
			B_MESSAGE_TYPE},
		{"Haiku: all bits", HaikuMessageWriter().AddInt32(kWorkspaces, {-1}).Bytes(),
			0xffffffffu, B_MESSAGE_TYPE},
		{"Haiku: no workspaces field",
			HaikuMessageWriter().AddString("be:bgndimginfopath", {"/a.png"}).Bytes(), 0,
			B_MESSAGE_TYPE},
		{"Haiku: another type", HaikuMessageWriter().AddBool(kWorkspaces, {true}).Bytes(), 0,
			B_MESSAGE_TYPE},
		{"Haiku, big-endian: bit 31", bigEndian.Bytes(), 0x80000000u, B_MESSAGE_TYPE},
	};

	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		BNode desktop(fDesktop.c_str());
		desktop.RemoveAttr(kAttribute);
		if (entry.attribute)
			SetAttribute(*entry.attribute, entry.type);
		xScreen screen;
		EXPECT_EQ(Mask(screen), entry.expected)
			<< std::hex << "table 0x" << Mask(screen) << ", expected 0x" << entry.expected;
	}
}

TEST_F(xScreenTest, TheTableIsReadOnceAtConstruction)
{
	SetAttribute(Flatten(Workspaces({0x1})));
	xScreen before;
	SetAttribute(Flatten(Workspaces({0x4, 0x8})));
	xScreen after;
	EXPECT_EQ(Mask(before), 0x1u) << "an existing screen saw the change";
	EXPECT_EQ(Mask(after), 0xcu) << "a new screen did not see the change";
}

TEST_F(xScreenTest, NoDesktopDirectory)
{
	std::filesystem::remove(fDesktop);
	xScreen screen;
	EXPECT_EQ(Mask(screen), 0u);
	EXPECT_FALSE(std::filesystem::exists(fDesktop)) << "the Desktop directory was created";
}

TEST_F(xScreenTest, TheDesktopOfUserDirs)
{
	std::string elsewhere = fHome.Path() + "/Schreibtisch";
	ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
	ASSERT_EQ(mkdir((fHome.Path() + "/.config").c_str(), 0700), 0);
	std::ofstream(fHome.Path() + "/.config/user-dirs.dirs")
		<< "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
	SetAttribute(Flatten(Workspaces({0x1})));
	SetAttribute(Flatten(Workspaces({0x2})), B_MESSAGE_TYPE, elsewhere);

	xScreen screen;
	EXPECT_EQ(Mask(screen), 0x2u);
}

TEST_F(xScreenTest, TheScreenWithoutADisplayServer)
{
	xScreen screen;
	EXPECT_FALSE(screen.IsValid());
	EXPECT_FALSE(screen.Frame().IsValid());
	EXPECT_EQ(screen.DesktopColor(), make_color(51, 102, 152));
	BBitmap* bitmap = reinterpret_cast<BBitmap*>(&screen);
	EXPECT_EQ(screen.GetBitmap(&bitmap, false, NULL), B_NO_INIT);
	EXPECT_EQ(bitmap, nullptr);
}

}  // namespace

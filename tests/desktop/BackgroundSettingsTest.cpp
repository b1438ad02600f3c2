// BackgroundSettings: reading the parallel arrays (R5 and Haiku), choosing
// the entry of a workspace, the set/clear operations, and the attribute on
// a real temporary Desktop directory.

#include "HaikuMessageWriter.h"
#include "TestSession.h"

#include <BackgroundSettings.h>

#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

std::vector<char> Flatten(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

// One entry of an R5 message: path and workspaces, the rest left out.
struct Simple {
	const char* path;
	uint32 workspaces;
};

std::vector<char> R5Entries(std::initializer_list<Simple> entries)
{
	BMessage message;
	for (const Simple& entry : entries)
		message.AddString(B_BACKGROUND_IMAGE, entry.path);
	for (const Simple& entry : entries)
		message.AddInt32(B_BACKGROUND_WORKSPACES, (int32)entry.workspaces);
	return Flatten(message);
}

TEST(BackgroundSettingsTest, ChoosesTheEntryOfAWorkspace)
{
	BMessage noWorkspaces;
	noWorkspaces.AddString(B_BACKGROUND_IMAGE, "/everywhere.png");
	BMessage otherType;
	otherType.AddString(B_BACKGROUND_IMAGE, "/everywhere.png");
	otherType.AddInt64(B_BACKGROUND_WORKSPACES, 1);
	BMessage noPaths;
	noPaths.AddInt32(B_BACKGROUND_WORKSPACES, -1);
	BMessage shortArray;
	shortArray.AddString(B_BACKGROUND_IMAGE, "/first.png");
	shortArray.AddString(B_BACKGROUND_IMAGE, "/second.png");
	shortArray.AddInt32(B_BACKGROUND_WORKSPACES, 1);

	std::vector<char> haiku = HaikuMessageWriter()
								  .AddString(B_BACKGROUND_IMAGE, {"/all.jpg", "/five.jpg"})
								  .AddInt32(B_BACKGROUND_WORKSPACES, {-1, 1 << 5})
								  .AddInt32("be:bgndimginfoset", {0, 0})
								  .Bytes();
	std::vector<char> haikuBigEndian = HaikuMessageWriter()
										   .SetBigEndian(true)
										   .AddString(B_BACKGROUND_IMAGE, {"/last.jpg"})
										   .AddInt32(B_BACKGROUND_WORKSPACES, {INT32_MIN})
										   .Bytes();

	const struct {
		const char* name;
		std::vector<char> bytes;
		int32 workspace;
		const char* expected;  // NULL: no entry
	} kCases[] = {
		{"exact mask before an all-workspaces one listed first",
			R5Entries({{"/all.png", 0xffffffff}, {"/three.png", 1 << 3}}), 3, "/three.png"},
		{"the all-workspaces entry elsewhere",
			R5Entries({{"/all.png", 0xffffffff}, {"/three.png", 1 << 3}}), 4, "/all.png"},
		{"exact mask before a wider one that contains it",
			R5Entries({{"/pair.png", 0x3}, {"/one.png", 0x2}}), 1, "/one.png"},
		{"first containing entry when none is exact",
			R5Entries({{"/one.png", 0x1}, {"/a.png", 0x6}, {"/c.png", 0xc}}), 2, "/a.png"},
		{"bit 31", R5Entries({{"/31.png", 0x80000000}}), 31, "/31.png"},
		{"bit 31 is not bit 30", R5Entries({{"/31.png", 0x80000000}}), 30, NULL},
		{"empty path: an exact colour-only entry wins",
			R5Entries({{"/all.png", 0xffffffff}, {"", 1 << 2}}), 2, ""},
		{"no matching entry", R5Entries({{"/zero.png", 1}}), 1, NULL},
		{"missing workspaces: every workspace", Flatten(noWorkspaces), 17, "/everywhere.png"},
		{"workspaces of another type: every workspace", Flatten(otherType), 9,
			"/everywhere.png"},
		{"short workspaces array: the rest everywhere", Flatten(shortArray), 4, "/second.png"},
		{"no paths: no entries", Flatten(noPaths), 0, NULL},
		{"Haiku format, exact", haiku, 5, "/five.jpg"},
		{"Haiku format, all", haiku, 6, "/all.jpg"},
		{"Haiku big-endian, bit 31", haikuBigEndian, 31, "/last.jpg"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		BackgroundSettings settings;
		ASSERT_EQ(settings.Unflatten(test.bytes.data(), test.bytes.size()), B_OK);
		const BackgroundEntry* entry = settings.EntryFor(test.workspace);
		if (test.expected == NULL) {
			EXPECT_EQ(entry, nullptr);
		} else {
			ASSERT_NE(entry, nullptr);
			EXPECT_STREQ(entry->path.String(), test.expected);
		}
	}
}

TEST(BackgroundSettingsTest, FieldsAndTheirDefaults)
{
	BMessage message;
	message.AddString(B_BACKGROUND_IMAGE, "/full.png");
	message.AddString(B_BACKGROUND_IMAGE, "/bare.png");
	message.AddInt32(B_BACKGROUND_MODE, B_BACKGROUND_MODE_TILED);
	message.AddPoint(B_BACKGROUND_ORIGIN, BPoint(-12, 34.5f));
	message.AddBool(B_BACKGROUND_ERASE_TEXT, false);
	message.AddInt32(B_BACKGROUND_WORKSPACES, 0x30);
	std::vector<char> bytes = Flatten(message);

	BackgroundSettings settings;
	ASSERT_EQ(settings.Unflatten(bytes.data(), bytes.size()), B_OK);
	ASSERT_EQ(settings.CountEntries(), 2);
	const BackgroundEntry* full = settings.EntryAt(0);
	EXPECT_EQ(full->mode, B_BACKGROUND_MODE_TILED);
	EXPECT_EQ(full->offset, BPoint(-12, 34.5f));
	EXPECT_FALSE(full->eraseText);
	EXPECT_EQ(full->workspaces, 0x30u);
	const BackgroundEntry* bare = settings.EntryAt(1);
	EXPECT_EQ(bare->mode, B_BACKGROUND_MODE_USE_ORIGIN);
	EXPECT_EQ(bare->offset, BPoint(0, 0));
	EXPECT_TRUE(bare->eraseText);
	EXPECT_EQ(bare->workspaces, 0xffffffffu);
	EXPECT_EQ(settings.EntryAt(2), nullptr);
	EXPECT_EQ(settings.EntryFor(32), nullptr);
	EXPECT_EQ(settings.EntryFor(-1), nullptr);
}

TEST(BackgroundSettingsTest, BytesThatAreNoMessageGiveNoEntries)
{
	std::vector<char> whole = R5Entries({{"/a.png", 1}});
	const struct {
		const char* name;
		std::vector<char> bytes;
	} kCases[] = {
		{"empty", {}},
		{"truncated", std::vector<char>(whole.begin(), whole.begin() + whole.size() / 2)},
		{"garbage", {'1', 'B', 'O', 'F', 0x7f, 0, 0x42, 'x'}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		BackgroundSettings settings;
		ASSERT_EQ(settings.Unflatten(whole.data(), whole.size()), B_OK);
		EXPECT_NE(settings.Unflatten(test.bytes.data(), test.bytes.size()), B_OK);
		EXPECT_EQ(settings.CountEntries(), 0);
	}
}

TEST(BackgroundSettingsTest, SettingAWorkspaceKeepsTheOthers)
{
	BackgroundSettings settings;
	BackgroundEntry all;
	all.path = "/all.png";
	all.mode = B_BACKGROUND_MODE_TILED;
	all.eraseText = false;
	settings.AddEntry(all);

	ASSERT_EQ(settings.SetWorkspace(2, "/two.png", B_BACKGROUND_MODE_CENTERED, BPoint(5, 6)),
		B_OK);
	const BackgroundEntry* two = settings.EntryFor(2);
	ASSERT_NE(two, nullptr);
	EXPECT_STREQ(two->path.String(), "/two.png");
	EXPECT_EQ(two->mode, B_BACKGROUND_MODE_CENTERED);
	EXPECT_EQ(two->offset, BPoint(5, 6));
	EXPECT_EQ(two->workspaces, 1u << 2);
	EXPECT_FALSE(two->eraseText) << "the flag of the entry that applied before";
	for (int32 other : {0, 1, 3, 31}) {
		ASSERT_NE(settings.EntryFor(other), nullptr);
		EXPECT_STREQ(settings.EntryFor(other)->path.String(), "/all.png");
		EXPECT_EQ(settings.EntryFor(other)->mode, B_BACKGROUND_MODE_TILED);
	}
	// The wide entry was split: it no longer names workspace 2.
	EXPECT_EQ(settings.EntryAt(0)->workspaces, ~(1u << 2));

	// Setting it again replaces its entry instead of adding one.
	ASSERT_EQ(settings.SetWorkspace(2, "/again.png", B_BACKGROUND_MODE_SCALED, BPoint()), B_OK);
	EXPECT_EQ(settings.CountEntries(), 2);
	EXPECT_STREQ(settings.EntryFor(2)->path.String(), "/again.png");

	ASSERT_EQ(settings.ClearWorkspace(0), B_OK);
	EXPECT_EQ(settings.EntryFor(0), nullptr);
	EXPECT_STREQ(settings.EntryFor(1)->path.String(), "/all.png");
	EXPECT_STREQ(settings.EntryFor(2)->path.String(), "/again.png");

	// An entry left with no workspace goes; an empty path clears too.
	ASSERT_EQ(settings.SetWorkspace(2, "", B_BACKGROUND_MODE_USE_ORIGIN, BPoint()), B_OK);
	EXPECT_EQ(settings.EntryFor(2), nullptr);
	EXPECT_EQ(settings.CountEntries(), 1);

	const BackgroundEntry before = *settings.EntryAt(0);
	EXPECT_EQ(settings.SetWorkspace(32, "/x.png", 0, BPoint()), B_BAD_INDEX);
	EXPECT_EQ(settings.SetWorkspace(-1, "/x.png", 0, BPoint()), B_BAD_INDEX);
	EXPECT_EQ(settings.ClearWorkspace(32), B_BAD_INDEX);
	EXPECT_EQ(settings.SetWorkspace(1, "relative.png", 0, BPoint()), B_BAD_VALUE);
	EXPECT_EQ(settings.SetWorkspace(1, NULL, 0, BPoint()), B_BAD_VALUE);
	EXPECT_EQ(settings.SetWorkspace(1, "/x.png", 4, BPoint()), B_BAD_VALUE);
	EXPECT_EQ(settings.SetWorkspace(1, "/x.png", -1, BPoint()), B_BAD_VALUE);
	ASSERT_EQ(settings.CountEntries(), 1);
	EXPECT_EQ(settings.EntryAt(0)->workspaces, before.workspaces)
		<< "refused calls change nothing";
}

TEST(BackgroundSettingsTest, NoOtherWorkspaceChangesItsBackground)
{
	// Workspace 1 shows "/one.png" (exact mask) although "/pair.png", first,
	// names it too. Taking workspace 0 out of "/pair.png" must not leave that
	// entry exact for workspace 1.
	std::vector<char> bytes = R5Entries({{"/pair.png", 0x3}, {"/one.png", 0x2},
		{"/rest.png", 0xfffffffc}, {"/nowhere.png", 0}});
	for (bool clear : {false, true}) {
		SCOPED_TRACE(clear ? "clear" : "set");
		BackgroundSettings settings;
		ASSERT_EQ(settings.Unflatten(bytes.data(), bytes.size()), B_OK);
		if (clear)
			ASSERT_EQ(settings.ClearWorkspace(0), B_OK);
		else
			ASSERT_EQ(settings.SetWorkspace(0, "/zero.png", 0, BPoint()), B_OK);
		ASSERT_NE(settings.EntryFor(1), nullptr);
		EXPECT_STREQ(settings.EntryFor(1)->path.String(), "/one.png");
		EXPECT_STREQ(settings.EntryFor(2)->path.String(), "/rest.png");
		if (clear)
			EXPECT_EQ(settings.EntryFor(0), nullptr);
		else
			EXPECT_STREQ(settings.EntryFor(0)->path.String(), "/zero.png");
		// "/pair.png" showed nowhere else and is gone; the inert entry stays.
		std::vector<std::string> paths;
		for (int32 i = 0; i < settings.CountEntries(); i++)
			paths.push_back(settings.EntryAt(i)->path.String());
		std::vector<std::string> expected = {"/one.png", "/rest.png", "/nowhere.png"};
		if (!clear)
			expected.push_back("/zero.png");
		EXPECT_EQ(paths, expected);
	}
}

class BackgroundAttributeTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDesktop = fSession.Home() + "/Desktop";
		ASSERT_EQ(mkdir(fDesktop.c_str(), 0700), 0);
		BNode probe(fDesktop.c_str());
		if (probe.WriteAttr("probe", B_RAW_TYPE, 0, "", 0) == B_UNSUPPORTED)
			GTEST_SKIP() << "the temporary directory's file system has no user xattrs";
		probe.RemoveAttr("probe");
	}

	testing_support::PrivateSession fSession;
	std::string fDesktop;
};

TEST_F(BackgroundAttributeTest, WrittenAsR5AndReadBack)
{
	BackgroundSettings settings;
	ASSERT_EQ(settings.SetWorkspace(0, "/images/zero.png", B_BACKGROUND_MODE_USE_ORIGIN,
				  BPoint(10, 20)),
		B_OK);
	ASSERT_EQ(settings.SetWorkspace(31, "/images/last.jpg", B_BACKGROUND_MODE_TILED, BPoint()),
		B_OK);
	ASSERT_EQ(settings.WriteToDesktop(), B_OK);

	BNode desktop(fDesktop.c_str());
	attr_info info;
	ASSERT_EQ(desktop.GetAttrInfo(B_BACKGROUND_INFO, &info), B_OK);
	EXPECT_EQ(info.type, (uint32)B_MESSAGE_TYPE);
	std::vector<char> bytes((size_t)info.size);
	ASSERT_EQ(
		desktop.ReadAttr(B_BACKGROUND_INFO, B_MESSAGE_TYPE, 0, bytes.data(), bytes.size()),
		(ssize_t)bytes.size());
	ASSERT_GE(bytes.size(), 4u);
	EXPECT_EQ(std::string(bytes.data(), 4), "1BOF") << "R5 format, little-endian";

	BMessage message;
	ASSERT_EQ(message.Unflatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	const char* const kOrder[] = {B_BACKGROUND_IMAGE, B_BACKGROUND_MODE, B_BACKGROUND_ORIGIN,
		B_BACKGROUND_ERASE_TEXT, B_BACKGROUND_WORKSPACES};
	const type_code kTypes[] = {B_STRING_TYPE, B_INT32_TYPE, B_POINT_TYPE, B_BOOL_TYPE,
		B_INT32_TYPE};
	ASSERT_EQ(message.CountNames(B_ANY_TYPE), 5);
	for (int32 i = 0; i < 5; i++) {
		char* name;
		type_code type;
		int32 count;
		ASSERT_EQ(message.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, kOrder[i]);
		EXPECT_EQ(type, kTypes[i]);
		EXPECT_EQ(count, 2);
	}

	BackgroundSettings read;
	ASSERT_EQ(read.ReadFromDesktop(), B_OK);
	ASSERT_EQ(read.CountEntries(), 2);
	EXPECT_STREQ(read.EntryFor(0)->path.String(), "/images/zero.png");
	EXPECT_EQ(read.EntryFor(0)->offset, BPoint(10, 20));
	EXPECT_STREQ(read.EntryFor(31)->path.String(), "/images/last.jpg");
	EXPECT_EQ(read.EntryFor(31)->mode, B_BACKGROUND_MODE_TILED);
	EXPECT_EQ(read.EntryFor(5), nullptr);

	// Clearing the last workspace removes the attribute altogether.
	ASSERT_EQ(read.ClearWorkspace(0), B_OK);
	ASSERT_EQ(read.ClearWorkspace(31), B_OK);
	ASSERT_EQ(read.WriteToDesktop(), B_OK);
	EXPECT_EQ(desktop.GetAttrInfo(B_BACKGROUND_INFO, &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(read.ReadFromDesktop(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(read.CountEntries(), 0);
}

TEST_F(BackgroundAttributeTest, ReadsAHaikuAttributeOfAnyType)
{
	std::vector<char> bytes = HaikuMessageWriter()
								  .AddString(B_BACKGROUND_IMAGE, {"/haiku.png"})
								  .AddInt32(B_BACKGROUND_MODE, {B_BACKGROUND_MODE_SCALED})
								  .AddInt32(B_BACKGROUND_WORKSPACES, {1 << 4})
								  .Bytes();
	BNode desktop(fDesktop.c_str());
	ASSERT_EQ(desktop.WriteAttr(B_BACKGROUND_INFO, B_RAW_TYPE, 0, bytes.data(), bytes.size()),
		(ssize_t)bytes.size());

	BackgroundSettings settings;
	ASSERT_EQ(settings.ReadFrom(fDesktop.c_str()), B_OK);
	ASSERT_NE(settings.EntryFor(4), nullptr);
	EXPECT_EQ(settings.EntryFor(4)->mode, B_BACKGROUND_MODE_SCALED);
}

TEST(BackgroundSettingsDesktopTest, MissingDesktopDirectory)
{
	testing_support::PrivateSession session;
	BackgroundSettings settings;
	EXPECT_EQ(settings.ReadFromDesktop(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(settings.CountEntries(), 0);
	EXPECT_EQ(settings.ReadFrom(NULL), B_BAD_VALUE);
}

}  // namespace

// rescomp, run as the build runs it: every kind of value read back through
// the stored form, the depfile, and a table of bad definitions, each refused
// with its line and no output.

#include "ResourceTable.h"

#include <AppFileInfo.h>
#include <ColorMap.h>
#include <TypeConstants.h>

#include <Message.h>

#include "TestSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using BPrivate::ResourceEntry;
using BPrivate::ResourceTable;
using testing_support::ChildProcess;
using testing_support::ReadFile;

namespace {

// Runs rescomp as a child process on definitions written to a temporary folder and checks its exit
// status, its messages and the file it makes. Accepted definitions are decoded again with
// ResourceTable and compared value by value. Bad definitions have to end with status 1, bad
// arguments and unwritable outputs with status 2. Compile() leaves its results in fErrors and
// fOutput, which the next call replaces, so they are checked before compiling again.
const std::string kRescomp = std::string(DESKNOTE_BINARY_DIR) + "/bin/rescomp";

// Sixteen rows of sixteen pixels, with the telling ones at known places: k at pixels 0 and 255,
// the d row from pixel 16 and the n row from pixel 32. The last two rows end in a carriage return
// and in blanks, which must not count as pixels.
const char kIcon16[] = "key . transparent\n"
					   "key k index 0\n"
					   "key d rgb 51 102 152\n"
					   "key n rgb 250 250 250\n"
					   "\n"
					   "# a comment between the keys and the rows is fine\n"
					   "k...............\n"
					   "dddddddddddddddd\n"
					   "nnnnnnnnnnnnnnnn\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\n"
					   "................\r\n"
					   "...............k   \n";

// Gives each test its own folder with one valid icon. Definitions name it as icons/small.icon,
// relative to the folder they are in.
class RescompTest : public testing::Test {
protected:
	void SetUp() override
	{
		// A writable array, because mkdtemp replaces the six X in place.
		char pattern[] = "/tmp/desknote-rescomp-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDirectory = pattern;
		// Has to exist before the icon is written, since WriteText() creates files but no folders.
		ASSERT_EQ(mkdir((fDirectory + "/icons").c_str(), 0700), 0);
		WriteText("icons/small.icon", kIcon16);
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fDirectory + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	// Replaces a file of the same name, which lets the table of bad definitions reuse test.rdef
	// and bad.icon for each case.
	void WriteText(const std::string& name, const std::string& text)
	{
		FILE* file = fopen((fDirectory + "/" + name).c_str(), "w");
		ASSERT_NE(file, nullptr);
		fputs(text.c_str(), file);
		fclose(file);
	}

	// Compiles the definition; the exit status, with what it wrote to
	// standard error in fErrors and its output in fOutput ("" when none).
	int Compile(const std::string& definition)
	{
		WriteText("test.rdef", definition);
		std::string output = fDirectory + "/test.rsrc";
		// Without this, the output of an earlier call could pass for the output of this one, and
		// the check that a refused definition writes nothing would mean little.
		unlink(output.c_str());
		ChildProcess rescomp;
		if (!rescomp.Start(kRescomp,
				{"-o", output, "-d", fDirectory + "/test.rsrc.d", fDirectory + "/test.rdef"},
				"", fDirectory + "/errors"))
			return -1;
		int status = rescomp.Wait();
		// Read only after the child has ended, when the file is complete.
		fErrors = ReadFile(fDirectory + "/errors");
		fOutput = ReadFile(output);
		// A child ended by a signal gives -1, like one that did not start, and so cannot be taken
		// for a refusal with status 1.
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	const ResourceEntry* Entry(const ResourceTable& table, type_code type, int32 id)
	{
		const ResourceEntry* entry = table.Find(type, id);
		EXPECT_NE(entry, nullptr) << type << " " << id;
		return entry;
	}

	std::string fDirectory;
	std::string fErrors;
	std::string fOutput;
};

TEST_F(RescompTest, EveryKindOfValueIsStoredAsTheKitsReadIt)
{
	// The flags mix names with a number, and bars with and without blanks: 0x2 | 0x8 | 0x100 | 0x4
	// gives the 0x10e checked below.
	ASSERT_EQ(
		Compile(
			"# every kind\n"
			"resource 'MIMS' 1 \"BEOS:APP_SIG\" string \"app/x-a \\\"quoted\\\"\\t\\x41\\\\\"\n"
			"resource 'LONG' -2 \"\" int32 -5   # a comment after a value\n"
			"resource 'ULNG' 0x10 \"hex\" uint32 0xFFFFFFFF\n"
			"resource 'APPF' 1 \"BEOS:APP_FLAGS\" app_flags B_EXCLUSIVE_LAUNCH | "
			"B_ARGV_ONLY|0x100"
			" | B_BACKGROUND_APP\n"
			"resource 'APPV' 1 \"BEOS:APP_VERSION\" version 4 3 2 golden_master 1 \"S\" "
			"\"L\\nM\"\n"
			"resource 'MSGG' 1 \"BEOS:FILE_TYPES\" message\n"
			"resource 'MSGG' 2 \"other\" message 'abcd'\n"
			"resource 'MICN' 101 \"BEOS:M:STD_ICON\" icon 16 \"icons/small.icon\"\n"),
		0)
		<< fErrors;
	ResourceTable table;
	ASSERT_EQ(table.Decode(fOutput.data(), fOutput.size()), B_OK);
	ASSERT_EQ(table.CountEntries(), 8);
	// The entries keep the order of the definitions, from the first to the last of the eight.
	EXPECT_EQ(table.EntryAt(0)->type, (type_code)'MIMS');
	EXPECT_EQ(table.EntryAt(7)->type, (type_code)'MICN');

	const ResourceEntry* text = Entry(table, 'MIMS', 1);
	// The 20 bytes are 19 characters and the terminating zero, which is stored too. The explicit
	// length keeps that zero in the expected string.
	EXPECT_EQ(std::string(static_cast<const char*>(text->data), text->size),
		std::string("app/x-a \"quoted\"\tA\\", 20));
	const ResourceEntry* number = Entry(table, 'LONG', -2);
	EXPECT_STREQ(number->name, "");
	ASSERT_EQ(number->size, 4u);
	EXPECT_EQ(*static_cast<const int32*>(number->data), -5);
	// The id was written as 0x10, so it is found as 16.
	EXPECT_EQ(*static_cast<const uint32*>(Entry(table, 'ULNG', 16)->data), 0xffffffffu);
	// The platform's values: exclusive 0x2, background 0x4, argv only 0x8.
	EXPECT_EQ(*static_cast<const uint32*>(Entry(table, 'APPF', 1)->data), 0x10eu);

	const ResourceEntry* version = Entry(table, 'APPV', 1);
	// The size has to match before the copy, which reads a whole version_info from the entry.
	ASSERT_EQ(version->size, sizeof(version_info));
	version_info info;
	memcpy(&info, version->data, sizeof(info));
	EXPECT_EQ(info.major, 4u);
	EXPECT_EQ(info.middle, 3u);
	EXPECT_EQ(info.minor, 2u);
	EXPECT_EQ(info.variety, (uint32)B_GOLDEN_MASTER_VERSION);
	EXPECT_EQ(info.internal, 1u);
	EXPECT_STREQ(info.short_info, "S");
	EXPECT_STREQ(info.long_info, "L\nM");
	// The unused ends of the texts are zeros, not stack garbage.
	for (size_t i = 2; i < sizeof(info.short_info); i++)
		ASSERT_EQ(info.short_info[i], 0) << i;

	// A message without a code gets what 0, the other one keeps 'abcd'. Both are empty but still
	// have to unflatten.
	for (int32 id : {1, 2}) {
		const ResourceEntry* entry = Entry(table, 'MSGG', id);
		BMessage message;
		ASSERT_EQ(
			message.Unflatten(static_cast<const char*>(entry->data), (ssize_t)entry->size),
			B_OK);
		EXPECT_EQ(message.what, id == 1 ? 0u : (uint32)'abcd');
		EXPECT_TRUE(message.IsEmpty());
	}

	const ResourceEntry* icon = Entry(table, 'MICN', 101);
	// One byte per pixel, row after row: 16 * 16 = 256. Pixel 32 is therefore the first of the
	// third row.
	ASSERT_EQ(icon->size, 256u);
	const uint8* pixels = static_cast<const uint8*>(icon->data);
	const color_map* colors = system_colors();
	EXPECT_EQ(pixels[0], 0);
	EXPECT_EQ(pixels[1], B_TRANSPARENT_MAGIC_CMAP8);
	// Compared as a colour, so the test does not depend on the index rescomp picks for it.
	EXPECT_EQ(colors->color_list[pixels[16]], make_color(51, 102, 152));
	// Not a colour of the map: the nearest, a grey of the ramp.
	EXPECT_EQ(colors->color_list[pixels[32]], make_color(247, 247, 247));
	EXPECT_EQ(pixels[255], 0);

	// A make rule that names the icon as well as the definition, so a changed icon leads to a new
	// compile.
	EXPECT_EQ(ReadFile(fDirectory + "/test.rsrc.d"),
		fDirectory + "/test.rsrc: " + fDirectory + "/test.rdef " + fDirectory
			+ "/icons/small.icon\n");
}

// Several cases sit just past a limit: the id 2147483648 is one more than int32 holds, a short
// text has 64 bytes where 63 fit, and an icon key has index 256 where 255 is the last.
TEST_F(RescompTest, BadDefinitionsAreRefusedWithTheirLineAndNoOutput)
{
	// Shared by the cases whose fault is in the icon file; the definition itself is correct.
	const char* icon = "resource 'ICON' 1 \"i\" icon 16 \"icons/bad.icon\"\n";
	struct {
		const char* what;
		std::string definition;
		std::string iconText;  // written to icons/bad.icon
		// A part of the expected error, searched for anywhere in the message.
		const char* message;
	} cases[] = {
		{"a line of something else", "string \"x\"\n", "", "starts with 'resource'"},
		{"a short type code", "resource 'ABC' 1 \"n\" string \"x\"\n", "", "four characters"},
		{"an id past int32", "resource 'TEXT' 2147483648 \"n\" string \"x\"\n", "", "int32"},
		{"an id that is not a number", "resource 'TEXT' one \"n\" string \"x\"\n", "", "int32"},
		{"an unknown kind", "resource 'TEXT' 1 \"n\" strng \"x\"\n", "", "strng"},
		{"a missing value", "resource 'TEXT' 1 \"n\" string\n", "", "expected"},
		{"an unclosed string", "resource 'TEXT' 1 \"n\" string \"x\n", "", "not closed"},
		{"an unknown escape", "resource 'TEXT' 1 \"n\" string \"\\q\"\n", "", "escape"},
		{"a repeated id",
			"resource 'TEXT' 1 \"a\" string \"x\"\n"
			"resource 'TEXT' 1 \"b\" string \"y\"\n",
			"", "came before"},
		{"a repeated name",
			"resource 'TEXT' 1 \"a\" string \"x\"\n"
			"resource 'TEXT' 2 \"a\" string \"y\"\n",
			"", "came before"},
		{"a uint32 out of range", "resource 'ULNG' 1 \"n\" uint32 -1\n", "", "range"},
		{"an unknown app flag", "resource 'APPF' 1 \"n\" app_flags B_FAST_LAUNCH\n", "",
			"B_FAST_LAUNCH"},
		{"two launch modes",
			"resource 'APPF' 1 \"n\" app_flags B_SINGLE_LAUNCH | B_MULTIPLE_LAUNCH\n", "",
			"launch mode"},
		{"a dangling bar", "resource 'APPF' 1 \"n\" app_flags B_ARGV_ONLY |\n", "", "FLAG"},
		{"a variety past final", "resource 'APPV' 1 \"n\" version 1 0 0 6 0 \"s\" \"l\"\n", "",
			"variety"},
		{"a short text of 64 bytes",
			"resource 'APPV' 1 \"n\" version 1 0 0 final 0 \"" + std::string(64, 's')
				+ "\" \"l\"\n",
			"", "63 bytes"},
		{"an icon of another size", "resource 'ICON' 1 \"n\" icon 24 \"icons/small.icon\"\n",
			"", "16|32"},
		{"a missing icon", "resource 'ICON' 1 \"n\" icon 16 \"icons/none.icon\"\n", "",
			"cannot read"},
		{"an icon row too short", icon, "key . transparent\n" + std::string(15, '.') + "\n",
			"15 pixels, 16 expected"},
		{"an icon with an undefined key", icon,
			"key . transparent\nx" + std::string(15, '.') + "\n", "not a key"},
		{"an icon with a key defined twice", icon, "key . transparent\nkey . index 3\n",
			"twice"},
		{"an icon key out of range", icon, "key . index 256\n", "0 to 255"},
		{"an icon with too few rows", icon, "key . transparent\n" + std::string(16, '.') + "\n",
			"1 rows, 16 expected"},
	};
	for (const auto& bad : cases) {
		SCOPED_TRACE(bad.what);
		WriteText("icons/bad.icon", bad.iconText);
		EXPECT_EQ(Compile("# first line\n" + bad.definition), 1);
		EXPECT_NE(fErrors.find(bad.message), std::string::npos) << fErrors;
		// A match at position 0 means the message starts with the program's name and the path of a
		// file in the test's folder.
		EXPECT_EQ(fErrors.rfind("rescomp: " + fDirectory, 0), 0u) << fErrors;
		// The error is on the definition's last line, after the comment.
		std::string line = ":"
			+ std::to_string(1 + std::count(bad.definition.begin(), bad.definition.end(), '\n'))
			+ ": ";
		EXPECT_NE(fErrors.find(line), std::string::npos) << fErrors;
		EXPECT_EQ(fOutput, "");
	}
}

TEST_F(RescompTest, BadArgumentsAndUnwritableOutputsFailWithStatus2)
{
	// A correct definition, so that a failure can only come from the arguments or the output path.
	WriteText("valid.rdef", "resource 'TEXT' 1 \"n\" string \"x\"\n");
	std::string valid = fDirectory + "/valid.rdef";
	// In turn: nothing at all, an option without its value, no definition, an unknown option, two
	// definitions, and an output in a folder that does not exist.
	for (const std::vector<std::string>& arguments :
		std::vector<std::vector<std::string>>{{}, {"-o"}, {"-o", fDirectory + "/x.rsrc"},
			{"-x", valid}, {"-o", fDirectory + "/x.rsrc", valid, valid},
			{"-o", fDirectory + "/missing-folder/x.rsrc", valid}}) {
		// Started directly, because Compile() always passes a complete set of arguments.
		ChildProcess rescomp;
		ASSERT_TRUE(rescomp.Start(kRescomp, arguments, "", fDirectory + "/errors"));
		int status = rescomp.Wait();
		ASSERT_TRUE(WIFEXITED(status));
		EXPECT_EQ(WEXITSTATUS(status), 2);
		EXPECT_NE(ReadFile(fDirectory + "/errors"), "");
	}
}

}  // namespace

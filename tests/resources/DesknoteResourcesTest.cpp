// The resources of the built desknote executable, read back from the file on
// disk: every entry of its definition, BAppFileInfo's view of them, and the
// icons' pixels against their drawings.

#include <AppFileInfo.h>
#include <ColorMap.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <Message.h>

#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the resources of the built program along two paths and expects them to agree. BResources
// gives the raw entries, whose bytes are checked directly, and BAppFileInfo gives the same data
// decoded into its own types. The icons take a third step: their pixel indexes are turned into
// colours through the system colour map and compared with the text drawings in the source tree.
// The program must therefore have been built before these tests run, and the source directory must
// still be present.
const std::string kDesknote = std::string(DESKNOTE_BINARY_DIR) + "/bin/desknote";
const std::string kIcons = std::string(DESKNOTE_SOURCE_DIR) + "/desknote/resources/icons";
// An array and not a pointer, so that sizeof in the table of expected entries counts the text with
// its closing NUL.
const char kSignature[] = "application/x-vnd.kvo-desknote";
const char kLongVersion[] = "v0.1a\nText notes for the desktop, by the desknote developers";

TEST(DesknoteResourcesTest, TheExecutableHoldsEveryResourceOfItsDefinition)
{
	BResources resources(kDesknote.c_str());
	ASSERT_EQ(resources.InitCheck(), B_OK) << kDesknote;
	ASSERT_EQ(resources.CountResources(), 7);

	struct {
		type_code type;
		int32 id;
		const char* name;
		// Zero means that the size is not checked, as for the flattened message.
		size_t size;
	} expected[] = {
		{'MIMS', 1, "BEOS:APP_SIG", sizeof(kSignature)},
		{'MIMS', 2, "BEOS:TYPE", sizeof("application/x-vnd.Be-elfexecutable")},
		{'APPF', 1, "BEOS:APP_FLAGS", 4},
		{'APPV', 1, "BEOS:APP_VERSION", 340},
		{'MSGG', 1, "BEOS:FILE_TYPES", 0},
		{'ICON', 101, "BEOS:L:STD_ICON", 32 * 32},
		{'MICN', 101, "BEOS:M:STD_ICON", 16 * 16},
	};
	// The table is in the order in which the file lists its entries, so reordering the definition
	// also fails here.
	for (int32 i = 0; i < 7; i++) {
		SCOPED_TRACE(expected[i].name);
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		ASSERT_TRUE(resources.GetResourceInfo(i, &type, &id, &name, &size));
		EXPECT_EQ(type, expected[i].type);
		EXPECT_EQ(id, expected[i].id);
		EXPECT_STREQ(name, expected[i].name);
		if (expected[i].size != 0) {
			EXPECT_EQ(size, expected[i].size);
		}
		// Compares addresses, not contents: looking an entry up by id and by name must lead to the
		// same loaded data.
		EXPECT_EQ(resources.LoadResource(type, id, NULL),
			resources.LoadResource(type, name, NULL));
	}

	EXPECT_STREQ(static_cast<const char*>(resources.LoadResource('MIMS', 1, NULL)), kSignature);
	EXPECT_STREQ(static_cast<const char*>(resources.LoadResource('MIMS', 2, NULL)),
		"application/x-vnd.Be-elfexecutable");
	uint32 flags;
	// Copied out because the resource's bytes need not be aligned for a uint32.
	memcpy(&flags, resources.LoadResource('APPF', 1, NULL), sizeof(flags));
	EXPECT_EQ(flags, 1u);

	// The version_info's layout byte by byte: five uint32s, then the texts.
	const uint8* version = static_cast<const uint8*>(resources.LoadResource('APPV', 1, NULL));
	uint32 numbers[5];
	memcpy(numbers, version, sizeof(numbers));
	EXPECT_EQ(numbers[0], 0u);
	EXPECT_EQ(numbers[1], 1u);
	EXPECT_EQ(numbers[2], 0u);
	EXPECT_EQ(numbers[3], 1u);
	EXPECT_EQ(numbers[4], 3u);
	// The five numbers take 20 bytes. The short text has the 64 bytes from there to 84, and the
	// long one the remaining 256, which makes the 340 of the table.
	EXPECT_STREQ(reinterpret_cast<const char*>(version + 20), "desknote");
	EXPECT_STREQ(reinterpret_cast<const char*>(version + 84), kLongVersion);

	size_t size;
	const void* types = resources.LoadResource('MSGG', 1, &size);
	// Filled beforehand to show that Unflatten() replaces both the what code and the old fields.
	BMessage message('junk');
	message.AddInt32("left over", 1);
	ASSERT_EQ(message.Unflatten(static_cast<const char*>(types), (ssize_t)size), B_OK);
	EXPECT_EQ(message.what, 0u);
	EXPECT_TRUE(message.IsEmpty());
}

TEST(DesknoteResourcesTest, BAppFileInfoReadsTheApplicationsIdentity)
{
	BAppFileInfo info(kDesknote.c_str());
	ASSERT_EQ(info.InitCheck(), B_OK);

	char text[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetSignature(text), B_OK);
	EXPECT_STREQ(text, kSignature);
	ASSERT_EQ(info.GetType(text), B_OK);
	EXPECT_STREQ(text, "application/x-vnd.Be-elfexecutable");

	// A value the file does not hold, so a call that succeeds without writing is noticed.
	uint32 flags = 0xffff;
	ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
	EXPECT_EQ(flags, (uint32)B_MULTIPLE_LAUNCH);

	version_info version;
	ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
	EXPECT_EQ(version.major, 0u);
	EXPECT_EQ(version.middle, 1u);
	EXPECT_EQ(version.minor, 0u);
	EXPECT_EQ(version.variety, (uint32)B_ALPHA_VERSION);
	EXPECT_EQ(version.internal, 3u);
	EXPECT_STREQ(version.short_info, "desknote");
	EXPECT_STREQ(version.long_info, kLongVersion);
	EXPECT_EQ(info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND), B_NAME_NOT_FOUND);

	// Filled with an entry first: an empty result then proves that the call cleared the message.
	BMessage types('junk');
	types.AddString("types", "text/plain");
	ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
	EXPECT_TRUE(types.IsEmpty());

	uint8 large[32 * 32], mini[16 * 16];
	EXPECT_EQ(info.GetIconData(B_LARGE_ICON, large), B_OK);
	EXPECT_EQ(info.GetIconData(B_MINI_ICON, mini), B_OK);
	// The buffer is big enough for 24 by 24 pixels, so only the unknown size can be the reason for
	// the refusal.
	EXPECT_EQ(info.GetIconData((icon_size)24, large), B_BAD_VALUE);
	EXPECT_EQ(info.GetIconData(B_MINI_ICON, NULL), B_BAD_VALUE);
	EXPECT_EQ(info.GetSignature(NULL), B_BAD_VALUE);
}

TEST(DesknoteResourcesTest, MissingResourcesAndFilesAreReported)
{
	// The running test program itself: a valid executable, so InitCheck() succeeds, but one
	// without these resources.
	BAppFileInfo info("/proc/self/exe");
	ASSERT_EQ(info.InitCheck(), B_OK);
	char signature[B_MIME_TYPE_LENGTH];
	uint32 flags;
	EXPECT_EQ(info.GetSignature(signature), B_NAME_NOT_FOUND);
	EXPECT_EQ(info.GetAppFlags(&flags), B_NAME_NOT_FOUND);

	BAppFileInfo unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.GetSignature(signature), B_NO_INIT);
	BAppFileInfo missing("/nonexistent/desknote");
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	// The reason for the failed opening is given by InitCheck() alone; later calls just report
	// that there is no file.
	EXPECT_EQ(missing.GetAppFlags(&flags), B_NO_INIT);
}

// An icon drawing: each key's colour (nullopt: transparent) and the rows.
struct Drawing {
	std::map<char, std::optional<rgb_color>> keys;
	std::vector<std::string> rows;
};

// Takes lines of the form "key X transparent" or "key X red green blue", and keeps every other
// line as a row of pixels. Blank lines and lines starting with # are skipped, so # can't be the
// first pixel of a row. A file that can't be opened gives an empty drawing, which the caller
// notices by the number of rows.
Drawing ReadDrawing(const std::string& path)
{
	Drawing drawing;
	std::ifstream file(path);
	std::string line;
	while (std::getline(file, line)) {
		if (line.empty() || line[0] == '#')
			continue;
		std::istringstream words(line);
		std::string first, key, kind;
		words >> first;
		if (first != "key") {
			drawing.rows.push_back(line);
			continue;
		}
		words >> key >> kind;
		if (kind == "transparent") {
			drawing.keys[key[0]] = std::nullopt;
		} else {
			int red, green, blue;
			words >> red >> green >> blue;
			drawing.keys[key[0]] = make_color((uint8)red, (uint8)green, (uint8)blue);
		}
	}
	return drawing;
}

// Every colour of the drawings is one of the system colour map's, so each
// pixel must be exactly its key's colour.
TEST(DesknoteResourcesTest, TheIconsArePixelForPixelTheirDrawings)
{
	BAppFileInfo info(kDesknote.c_str());
	const color_map* colors = system_colors();
	for (icon_size which : {B_LARGE_ICON, B_MINI_ICON}) {
		// The enum's value is the side in pixels, which also selects the drawing's file name.
		int32 side = (int32)which;
		SCOPED_TRACE(side);
		std::vector<uint8> pixels((size_t)(side * side));
		ASSERT_EQ(info.GetIconData(which, pixels.data()), B_OK);
		Drawing drawing = ReadDrawing(kIcons + "/desknote-" + std::to_string(side) + ".icon");
		ASSERT_EQ((int32)drawing.rows.size(), side);
		int32 transparent = 0;
		for (int32 y = 0; y < side; y++) {
			for (int32 x = 0; x < side; x++) {
				uint8 index = pixels[(size_t)(y * side + x)];
				// at() throws for a character that has no key line, so a typing error in a drawing
				// fails the test instead of passing as some colour.
				const std::optional<rgb_color>& color = drawing.keys.at(drawing.rows[y][x]);
				if (!color.has_value()) {
					ASSERT_EQ(index, B_TRANSPARENT_MAGIC_CMAP8) << x << "," << y;
					transparent++;
				} else {
					// Compares colours and not indexes, because the map holds some colours at more
					// than one index.
					ASSERT_EQ(colors->color_list[index], *color) << x << "," << y;
				}
			}
		}
		// A shape with a transparent surround, not a filled square.
		EXPECT_EQ(pixels[0], B_TRANSPARENT_MAGIC_CMAP8);
		// The limit is half the area: 512 of 1024 pixels for the large icon and 128 of 256 for the
		// mini one.
		EXPECT_GT(transparent, 0);
		EXPECT_LT(transparent, side * side / 2);
	}
}

}  // namespace

// Add-on images (image.h): load_add_on loads only what the user or root
// could have put there, runs none of a refused image's code, counts loads
// of one file; get_image_symbol finds what the image itself defines, of
// the type asked for.

#include "PlantedFiles.h"

#include <image.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace planted_files;

namespace {

// AddOnTestObject::Instantiate(BMessage*).
const char* kInstantiate = "_ZN15AddOnTestObject11InstantiateEP8BMessage";

std::string BuiltImage(const char* which)
{
	return std::string(DESKNOTE_BINARY_DIR) + "/lib/libaddon_test_" + which + ".so";
}

int Loads()
{
	const char* loads = getenv("DESKNOTE_ADDON_TEST_LOADS");
	return loads != NULL ? atoi(loads) : 0;
}

class ImageTest : public testing::Test {
protected:
	void SetUp() override { unsetenv("DESKNOTE_ADDON_TEST_LOADS"); }

	testing_support::PrivateSession fSession;
};

}  // namespace

TEST_F(ImageTest, AnImageIsLoadedOnceAndItsOwnSymbolsFound)
{
	image_id image = load_add_on(BuiltImage("right").c_str());
	ASSERT_GT(image, 0) << strerror(image);
	EXPECT_EQ(1, Loads());
	EXPECT_EQ(image, load_add_on(BuiltImage("right").c_str()));
	EXPECT_EQ(1, Loads()) << "the same file is not loaded twice";

	void* symbol = NULL;
	EXPECT_EQ(B_OK, get_image_symbol(image, kInstantiate, B_SYMBOL_TYPE_TEXT, &symbol));
	EXPECT_NE(nullptr, symbol);
	EXPECT_EQ(B_ENTRY_NOT_FOUND,
		get_image_symbol(image, kInstantiate, B_SYMBOL_TYPE_DATA, &symbol));
	EXPECT_EQ(nullptr, symbol);
	ASSERT_EQ(B_OK,
		get_image_symbol(image, "be_add_on_signature", B_SYMBOL_TYPE_DATA, &symbol));
	EXPECT_STREQ("application/x-vnd.desknote-addon-test", (const char*)symbol);
	EXPECT_EQ(B_ENTRY_NOT_FOUND,
		get_image_symbol(image, "be_add_on_signature", B_SYMBOL_TYPE_TEXT, &symbol));
	EXPECT_EQ(B_OK, get_image_symbol(image, "be_add_on_signature", B_SYMBOL_TYPE_ANY, &symbol));
	// The libraries it uses are not the image.
	EXPECT_EQ(B_ENTRY_NOT_FOUND,
		get_image_symbol(image, "status_from_errno", B_SYMBOL_TYPE_ANY, &symbol));
	EXPECT_EQ(B_ENTRY_NOT_FOUND,
		get_image_symbol(image, "no_such_symbol", B_SYMBOL_TYPE_ANY, &symbol));
	EXPECT_EQ(B_BAD_VALUE, get_image_symbol(image, NULL, B_SYMBOL_TYPE_ANY, &symbol));
	EXPECT_EQ(B_BAD_VALUE, get_image_symbol(image, kInstantiate, B_SYMBOL_TYPE_ANY, NULL));

	EXPECT_EQ(B_OK, unload_add_on(image));
	EXPECT_EQ(B_OK, get_image_symbol(image, kInstantiate, B_SYMBOL_TYPE_TEXT, &symbol))
		<< "loaded twice, unloaded once";
	EXPECT_EQ(B_OK, unload_add_on(image));
	EXPECT_EQ(B_BAD_IMAGE_ID,
		get_image_symbol(image, kInstantiate, B_SYMBOL_TYPE_TEXT, &symbol));
	EXPECT_EQ(B_BAD_IMAGE_ID, unload_add_on(image));
	EXPECT_EQ(B_BAD_IMAGE_ID, unload_add_on(-1));
}

TEST_F(ImageTest, WhatCouldHaveBeenPlantedIsNeverLoaded)
{
	std::string root = fSession.Root();
	MakeFolder(root + "/shared", 0777);
	std::string planted = root + "/shared/addon.so";
	std::filesystem::copy_file(BuiltImage("right"), planted);
	chmod(planted.c_str(), 0755);
	EXPECT_EQ(B_NOT_ALLOWED, load_add_on(planted.c_str()));

	MakeFolder(root + "/mine", 0700);
	std::string writable = root + "/mine/addon.so";
	std::filesystem::copy_file(BuiltImage("right"), writable);
	chmod(writable.c_str(), 0666);
	EXPECT_EQ(B_NOT_ALLOWED, load_add_on(writable.c_str()));
	EXPECT_EQ(0, Loads()) << "no code of a refused image runs";

	WriteText(root + "/mine/text.so", "not a shared object\n", 0644);
	EXPECT_EQ(B_MISSING_LIBRARY, load_add_on((root + "/mine/text.so").c_str()));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, load_add_on((root + "/mine/missing.so").c_str()));
	EXPECT_EQ(B_BAD_VALUE, load_add_on("relative/addon.so"));
	EXPECT_EQ(B_BAD_VALUE, load_add_on(NULL));
}

// instantiate_object() and the add-on image that the application database
// records: an image is checked before any of its code runs (its place on
// the disk, its owner and mode, the signature it declares), and exactly the
// file that was checked is loaded.

#include "PlantedFiles.h"

#include <AppDefs.h>
#include <Archivable.h>
#include <Message.h>

#include "AppDatabase.h"

#include <TestSession.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace planted_files;
using testing_support::PrivateSession;

namespace {

// Record() stores the image under this signature and Archive() asks for it, so both must use the
// same string. The first row of kRefusals spells it out again in its expected text.
const char* kSignature = "application/x-vnd.desknote-addon-test";

std::string BuiltImage(const char* which)
{
	return std::string(DESKNOTE_BINARY_DIR) + "/lib/libaddon_test_" + which + ".so";
}

// The image copied into a folder of that mode under root.
std::string CopyInto(const std::string& folder, const char* which, mode_t folderMode)
{
	// The copy itself gets mode 0755, so with a folder of mode 0777 it is the folder alone that
	// others can write.
	MakeFolder(folder, folderMode);
	std::string path = folder + "/addon.so";
	std::filesystem::copy_file(BuiltImage(which), path);
	chmod(path.c_str(), 0755);
	return path;
}

// Reads the count that CountLoad() in AddOnTestImage.cpp keeps in this process's environment.
// Unset means 0: no image code has run since SetUp().
int Loads()
{
	const char* loads = getenv("DESKNOTE_ADDON_TEST_LOADS");
	return loads != NULL ? atoi(loads) : 0;
}

BMessage Archive()
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "AddOnTestObject");
	archive.AddString("add_on", kSignature);
	return archive;
}

class AddOnLoadTest : public testing::Test {
protected:
	// The environment belongs to the whole process, so a count left by an earlier test would be
	// taken for a load in this one.
	void SetUp() override { unsetenv("DESKNOTE_ADDON_TEST_LOADS"); }

	// A failed assertion here returns from Record() only; the calling test runs on with the
	// failure noted.
	void Record(const std::string& image)
	{
		BPrivate::AppRecord record;
		record.signature = kSignature;
		record.executable = "/bin/true";
		record.addOn = image;
		ASSERT_EQ(BPrivate::RecordApplication(record), B_OK);
	}

	PrivateSession fSession;
};

// One image that must be refused, and how the refusal shows.
struct Refusal {
	const char* name;
	// A function, not a path, because the table is built before any test has a session root to put
	// files in.
	std::function<std::string(const std::string& root)> image;  // what is recorded
	status_t error;  // errno after instantiate_object
	const char* reason;  // part of CheckRecordedAddOn's explanation
	// Set where the row has to give a file to another user, which not every environment permits;
	// the test is then skipped.
	bool anotherUser;
};

// Lets GoogleTest print the row's name for the parameter instead of its raw bytes.
void PrintTo(const Refusal& refusal, std::ostream* out)
{
	*out << refusal.name;
}

const Refusal kRefusals[] =
	{
		{"DeclaresAnotherSignature", [](const std::string&) { return BuiltImage("other"); },
			B_NOT_ALLOWED,
			"is refused: it declares the signature "
			"\"application/x-vnd.desknote-someone-else\", not "
			"\"application/x-vnd.desknote-addon-test\"",
			false},
		{"DeclaresNoSignature", [](const std::string&) { return BuiltImage("unsigned"); },
			B_NOT_ALLOWED, "is refused: it declares no signature", false},
		{"InAFolderOthersCanWrite",
			[](const std::string& root) { return CopyInto(root + "/shared", "right", 0777); },
			B_NOT_ALLOWED, "/shared can be written by others (mode 0777)", false},
		{"ALinkToTheImage",
			[](const std::string& root) {
	// The folder is private and the link's target declares the right signature, which leaves the
	// link as the reason.
	MakeFolder(root + "/lib", 0700);
	symlink(BuiltImage("right").c_str(), (root + "/lib/addon.so").c_str());
	return root + "/lib/addon.so";
		 },
			B_NOT_ALLOWED, "/lib/addon.so is a symbolic link", false},
		{"ALinkOnTheWay",
			[](const std::string& root) {
	// Here the last part of the path is the built file itself; the link is the folder above it.
	symlink((std::string(DESKNOTE_BINARY_DIR) + "/lib").c_str(), (root + "/lib").c_str());
	return root + "/lib/libaddon_test_right.so";
		 },
			B_NOT_ALLOWED, "/lib is a symbolic link", false},
			  {"AnImageOfAnotherUser",
				  [](const std::string& root) {
	std::string path = CopyInto(root + "/lib", "right", 0755);
	// Comes last, since the copy must be written and have its mode set while it is still ours.
	GiveToAnotherUser(path);
	return path;
			   },
				  B_NOT_ALLOWED, "/lib/addon.so belongs to user 65534", true},
	{"NotASharedObject",
		[](const std::string& root) {
	MakeFolder(root + "/lib", 0700);
	// Folder and mode give no cause for refusal, so the file's content decides.
	WriteText(root + "/lib/addon.so", "not a shared object\n", 0644);
	return root + "/lib/addon.so";
	 },
		B_MISSING_LIBRARY, "is not a shared object", false},
	{"Missing", [](const std::string& root) { return root + "/lib/addon.so"; },
		B_NAME_NOT_FOUND, "cannot be opened", false},
	};

class AddOnRefusalTest : public AddOnLoadTest, public testing::WithParamInterface<Refusal> {};

// A refused image runs no code at all: not even its constructors.
TEST_P(AddOnRefusalTest, RunsNoneOfItsCode)
{
	const Refusal& refusal = GetParam();
	// Asked before the image is made, because making it already needs the right to change owners.
	if (refusal.anotherUser)
		SKIP_UNLESS_ANOTHER_USER_CAN_OWN_FILES();
	std::string image = refusal.image(fSession.Root());
	// A fatal failure in a helper ends only that helper, so it is checked for here.
	ASSERT_FALSE(HasFatalFailure());
	Record(image);

	BMessage archive = Archive();
	// Cleared so that the value compared below can't be left over from the setup.
	errno = 0;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	EXPECT_EQ(object, nullptr);
	EXPECT_EQ(errno, refusal.error) << strerror(errno);
	EXPECT_EQ(Loads(), 0) << "the image's code ran";

	std::string reason;
	// The two calls name a missing file differently: for the row "Missing", errno is
	// B_NAME_NOT_FOUND but the check returns B_ENTRY_NOT_FOUND. Every other row expects the same
	// status from both.
	EXPECT_EQ(BPrivate::CheckRecordedAddOn(kSignature, &reason),
		refusal.error == B_NAME_NOT_FOUND ? B_ENTRY_NOT_FOUND : refusal.error);
	EXPECT_NE(reason.find("the add-on image " + image), std::string::npos) << reason;
	EXPECT_NE(reason.find(refusal.reason), std::string::npos) << reason;
}

// The row's name becomes the end of the test's name, as in
// Images/AddOnRefusalTest.RunsNoneOfItsCode/Missing, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Images, AddOnRefusalTest, testing::ValuesIn(kRefusals),
	[](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The image that declares the archive's signature, where no one else can
// change it, is loaded once and builds the object.
TEST_F(AddOnLoadTest, TheRecordedImageIsLoadedOnce)
{
	Record(CopyInto(fSession.Root() + "/lib", "right", 0700));
	BMessage archive = Archive();
	// Starts out invalid, so an id of 0 or more shows that the call filled it in.
	image_id id = B_BAD_IMAGE_ID;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive, &id));
	ASSERT_NE(object, nullptr) << strerror(errno);
	EXPECT_GE(id, 0);
	EXPECT_EQ(Loads(), 1);
	EXPECT_STREQ(getenv("DESKNOTE_ADDON_TEST_IMAGE"), "right");

	// Made while the first object still lives. Had the constructor run again, the count would be
	// 2.
	std::unique_ptr<BArchivable> again(instantiate_object(&archive));
	EXPECT_NE(again, nullptr);
	EXPECT_EQ(Loads(), 1) << "the image is loaded once";
	std::string reason;
	EXPECT_EQ(BPrivate::CheckRecordedAddOn(kSignature, &reason), B_OK) << reason;
}

// Nothing in the database for the signature, or a database entry that
// someone else could have written: nothing is loaded.
TEST_F(AddOnLoadTest, AnEntryOthersCouldHaveWrittenIsNotRead)
{
	// Nothing is recorded yet in this session, so the lookup finds no entry for the signature.
	BMessage archive = Archive();
	errno = 0;
	EXPECT_EQ(instantiate_object(&archive), nullptr);
	EXPECT_EQ(errno, B_NAME_NOT_FOUND);

	Record(BuiltImage("right"));
	std::string apps = fSession.Home() + "/.local/share/desknote/apps";
	// Follows Record(), so that the entry exists when its folder is opened to others. The image
	// has the right signature, and only the folder's mode is changed.
	ASSERT_EQ(chmod(apps.c_str(), 0777), 0);
	errno = 0;
	// Captures what this one call prints: instantiate_object() returns just NULL and errno, and
	// the explanation goes to stderr.
	testing::internal::CaptureStderr();
	EXPECT_EQ(instantiate_object(&archive), nullptr);
	std::string told = testing::internal::GetCapturedStderr();
	EXPECT_EQ(errno, B_NOT_ALLOWED);
	EXPECT_EQ(Loads(), 0);
	EXPECT_NE(told.find(apps + " can be written by others (mode 0777)"), std::string::npos)
		<< told;
	std::string reason;
	EXPECT_EQ(BPrivate::CheckRecordedAddOn(kSignature, &reason), B_NOT_ALLOWED);
	EXPECT_NE(reason.find("the application database's entry " + apps), std::string::npos)
		<< reason;
}

}  // namespace

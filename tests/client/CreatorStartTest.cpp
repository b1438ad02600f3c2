// desknote without options: the creator's application comes from the add-on
// image beside the executable (../lib/libdesknote-addon.so), which must be a
// loadable image that exports desknote_create_application. Each test lays
// out its own copy of the executable with the image it needs.

#include "AppDatabase.h"
#include "ClientFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

using namespace client_test;

namespace {

const std::string kLibraries = std::string(DESKNOTE_BINARY_DIR) + "/lib/";
const char* kUnavailable = "desknote: the creator is not available: ";

class CreatorStartTest : public ClientTest {
protected:
	// A copy of the executable in <root>/inst/bin, beside an empty lib/.
	std::string InstallExecutable()
	{
		std::string root = fSession.Root() + "/inst";
		std::filesystem::create_directories(root + "/bin");
		std::filesystem::create_directories(root + "/lib");
		std::filesystem::copy_file(BuiltProgram("desknote"), root + "/bin/desknote");
		fAddOn = root + "/lib/libdesknote-addon.so";
		return root + "/bin/desknote";
	}

	void InstallAddOn(const std::string& from, mode_t mode)
	{
		std::filesystem::copy_file(from, fAddOn);
		ASSERT_EQ(chmod(fAddOn.c_str(), mode), 0);
	}

	std::string fAddOn;
};

}  // namespace

TEST_F(CreatorStartTest, RunsTheApplicationThatTheAddOnMakes)
{
	std::string program = InstallExecutable();
	InstallAddOn(kLibraries + "libtest_creator_addon.so", 0755);
	ClientRun run = RunClient({}, program);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, "creator ran\n");
	EXPECT_EQ(run.err, "");

	// The application recorded the image it came from, by its real path.
	BPrivate::AppRecord record;
	ASSERT_EQ(BPrivate::LookUpApplication("application/x-vnd.kvo-desknote", &record), B_OK);
	EXPECT_EQ(record.executable, program);
	EXPECT_EQ(record.addOn, std::filesystem::canonical(fAddOn).string());
}

namespace {

struct RefusalCase {
	const char* name;
	const char* image;  // copied from the build's lib/; NULL for none
	mode_t mode;
	const char* reason;  // part of the reason given
};

void PrintTo(const RefusalCase& test, std::ostream* out)
{
	*out << test.name;
}

class CreatorRefusalTest : public CreatorStartTest,
						   public testing::WithParamInterface<RefusalCase> {};

const RefusalCase kRefusalCases[] = {
	{"NoImage", NULL, 0, "No such file or directory"},
	{"WritableByOthers", "libtest_creator_addon.so", 0757, "not loaded"},
	{"WritableByTheGroup", "libtest_creator_addon.so", 0775, "not loaded"},
	{"NoEntryPoint", "libtest_empty_addon.so", 0755,
		"does not export desknote_create_application"},
};

}  // namespace

TEST_P(CreatorRefusalTest, SaysWhyAndExitsWithZero)
{
	const RefusalCase& test = GetParam();
	std::string program = InstallExecutable();
	if (test.image != NULL)
		InstallAddOn(kLibraries + test.image, test.mode);
	ASSERT_FALSE(HasFatalFailure());
	ClientRun run = RunClient({}, program);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.out, "");
	EXPECT_EQ(run.err.rfind(kUnavailable, 0), 0u) << run.err;
	EXPECT_NE(run.err.find(test.reason), std::string::npos) << run.err;
	EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(AddOnImages, CreatorRefusalTest, testing::ValuesIn(kRefusalCases),
	[](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(CreatorStartTest, AFileThatIsNoImageIsRefused)
{
	std::string program = InstallExecutable();
	FILE* file = fopen(fAddOn.c_str(), "w");
	ASSERT_NE(file, nullptr);
	fputs("not a shared object\n", file);
	fclose(file);
	ClientRun run = RunClient({}, program);
	EXPECT_TRUE(run.ExitedWithZero());
	EXPECT_EQ(run.err.rfind(kUnavailable, 0), 0u) << run.err;
	EXPECT_NE(run.err.find("libdesknote-addon.so"), std::string::npos) << run.err;
}

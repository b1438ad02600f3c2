// The Desktop's background on the screen: on a workspace with an image, a
// capture shows the image placed by its mode over the workspace's colour; on
// one without, the colour alone; a workspace switch, and the control tool's
// "background" command, repaint.

#include "HostFixture.h"

#include "BackgroundSettings.h"
#include "TestImages.h"

#include <Screen.h>

using namespace desktop_host_test;

namespace {

const uint32 kRed = 0xff0000;
const uint32 kGreen = 0x00ff00;
const uint32 kBlue = 0x0000ff;
const uint32 kWhite = 0xffffff;
const int kBlock = 32;  // the image: 64 x 64, four blocks of 32

struct Probe {
	int32 x;
	int32 y;
	uint32 color;
};

rgb_color Color(uint32 value)
{
	return make_color((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

struct BackgroundCase {
	const char* name;
	int32 workspace;
	std::vector<std::string> arguments;  // of deskctl background; empty: none set
	uint32 desktopColor;
	std::vector<Probe> probes;
};

void PrintTo(const BackgroundCase& test, std::ostream* out)
{
	*out << test.name;
}

// On the 640 x 480 screen.
const BackgroundCase kCases[] = {
	{"NoImage", 0, {}, 0x0a141e,
		{{0, 0, 0x0a141e}, {320, 240, 0x0a141e}, {639, 479, 0x0a141e}}},
	{"Centered", 1, {"--mode", "centered"}, 0x28323c,
		{{288 + 5, 208 + 5, kRed}, {288 + 40, 208 + 5, kGreen}, {288 + 5, 208 + 40, kBlue},
			{288 + 63, 208 + 63, kWhite}, {287, 208, 0x28323c}, {10, 10, 0x28323c}}},
	{"Tiled", 2, {"--mode", "tiled"}, 0x505050,
		{{5, 5, kRed}, {37, 5, kGreen}, {64 + 5, 64 + 40, kBlue}, {639, 479, kGreen}}},
	{"Scaled", 3, {"--mode", "scaled"}, 0x646464,
		{{100, 100, kRed}, {540, 100, kGreen}, {100, 380, kBlue}, {540, 380, kWhite}}},
	{"AtAnOffset", 4, {"--mode", "origin", "--offset", "100,50"}, 0x787878,
		{{100, 50, kRed}, {163, 113, kWhite}, {99, 50, 0x787878}, {100, 49, 0x787878},
			{164, 114, 0x787878}}},
};

class HostBackgroundTest : public HostFixture,
						   public testing::WithParamInterface<BackgroundCase> {
protected:
	// Runs deskctl; its exit status.
	int Deskctl(std::vector<std::string> arguments)
	{
		ChildProcess tool;
		std::string err = fSession.Root() + "/deskctl.err";
		EXPECT_TRUE(tool.Start(BuiltProgram("deskctl"), arguments, "", err));
		int status = tool.Wait();
		EXPECT_TRUE(WIFEXITED(status)) << ReadFile(err);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// Waits until every probe shows its colour (the host repaints after
	// the message that asks it to).
	bool Shows(const std::vector<Probe>& probes, std::string* wrong)
	{
		return WaitUntil(
			[&] {
			Capture screen = Screen();
			wrong->clear();
			for (const Probe& probe : probes) {
				uint32 pixel = screen.PixelAt(probe.x, probe.y) & 0xffffff;
				if (pixel != probe.color) {
					char text[80];
					snprintf(text, sizeof(text), "(%d, %d) is %06x, not %06x; ", (int)probe.x,
						(int)probe.y, (unsigned)pixel, (unsigned)probe.color);
					*wrong += text;
				}
			}
			return wrong->empty();
			},
			std::chrono::milliseconds(5000));
	}
};

}  // namespace

TEST_P(HostBackgroundTest, ACaptureShowsTheWorkspacesBackground)
{
	const BackgroundCase& test = GetParam();
	std::string image = fSession.Home() + "/background.png";
	ASSERT_TRUE(test_images::WritePng(image, 2 * kBlock, 2 * kBlock,
		test_images::Quadrants(kBlock, 0xff000000 | kRed, 0xff000000 | kGreen,
			0xff000000 | kBlue, 0xff000000 | kWhite)));
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(B_OK, control.SetDesktopColor(test.workspace, Color(test.desktopColor), false));
	ASSERT_EQ(B_OK, control.SetDesktopColor(5, Color(0x102030), false));
	// As deskctl desktop-color does after setting a colour.
	ASSERT_EQ(B_OK, BMessenger("application/x-vnd.Be-TRAK").SendMessage('Tbgr'));
	if (!test.arguments.empty()) {
		std::vector<std::string> arguments = {"background", "--workspace",
			std::to_string(test.workspace), image};
		arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
		ASSERT_EQ(0, Deskctl(arguments));
	}

	ASSERT_EQ(B_OK, control.ActivateWorkspace(test.workspace));
	std::string wrong;
	EXPECT_TRUE(Shows(test.probes, &wrong)) << wrong;

	// Another workspace, with no image, shows its own colour everywhere.
	ASSERT_EQ(B_OK, control.ActivateWorkspace(5));
	EXPECT_TRUE(
		Shows({{0, 0, 0x102030}, {320, 240, 0x102030}, {5, 5, 0x102030}, {639, 479, 0x102030}},
			&wrong))
		<< wrong;

	// Back again, then without the image: the colour alone.
	ASSERT_EQ(B_OK, control.ActivateWorkspace(test.workspace));
	EXPECT_TRUE(Shows(test.probes, &wrong)) << wrong;
	ASSERT_EQ(0,
		Deskctl({"background", "--workspace", std::to_string(test.workspace), "none"}));
	uint32 color = test.desktopColor;
	EXPECT_TRUE(Shows({{test.probes[0].x, test.probes[0].y, color}, {320, 240, color}}, &wrong))
		<< wrong;
}

INSTANTIATE_TEST_SUITE_P(Modes, HostBackgroundTest, testing::ValuesIn(kCases),
	[](const testing::TestParamInfo<BackgroundCase>& info) { return info.param.name; });

// deskctl desktop-color tells the host too: the Desktop shows the new
// colour at once; deskctl background prints what a workspace shows.
TEST_F(HostFixture, TheControlToolsChangesShowAtOnce)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ChildProcess tool;
	ASSERT_TRUE(tool.Start(BuiltProgram("deskctl"), {"desktop-color", "#123456", "--session"}));
	ASSERT_EQ(0, WEXITSTATUS(tool.Wait()));
	EXPECT_TRUE(WaitUntil([&] { return (Screen().PixelAt(320, 240) & 0xffffff) == 0x123456; },
		std::chrono::milliseconds(5000)));

	std::string image = fSession.Home() + "/small.png";
	ASSERT_TRUE(test_images::WritePng(image, 4, 4,
		test_images::Quadrants(2, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff)));
	std::string out = fSession.Root() + "/background.out";
	ChildProcess set;
	ASSERT_TRUE(set.Start(BuiltProgram("deskctl"), {"background", image, "--mode", "tiled"}));
	ASSERT_EQ(0, WEXITSTATUS(set.Wait()));
	ChildProcess get;
	ASSERT_TRUE(get.Start(BuiltProgram("deskctl"), {"background"}, out));
	ASSERT_EQ(0, WEXITSTATUS(get.Wait()));
	EXPECT_EQ(image + " tiled 0,0\n", ReadFile(out));
	ChildProcess bad;
	ASSERT_TRUE(bad.Start(BuiltProgram("deskctl"), {"background", image, "--mode", "sideways"},
		"", fSession.Root() + "/bad.err"));
	EXPECT_EQ(2, WEXITSTATUS(bad.Wait()));
}

// The Desktop follows its background whoever changes it: a colour set by
// any program through the screen (the display server tells the Desktop),
// and settings written to the Desktop directory by a program that tells
// nobody.
TEST_F(HostFixture, TheDesktopFollowsChangesThatNobodyAnnounces)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	BScreen().SetDesktopColor(make_color(0x12, 0x34, 0x56), 0, false);
	EXPECT_TRUE(WaitUntil([&] { return (Screen().PixelAt(320, 240) & 0xffffff) == 0x123456; },
		std::chrono::milliseconds(5000)))
		<< std::hex << Screen().PixelAt(320, 240);
	// Another workspace's colour does not repaint this one, but shows there.
	BScreen().SetDesktopColor(make_color(0x65, 0x43, 0x21), 2, false);
	ASSERT_EQ(B_OK, control.ActivateWorkspace(2));
	EXPECT_TRUE(WaitUntil([&] { return (Screen().PixelAt(320, 240) & 0xffffff) == 0x654321; },
		std::chrono::milliseconds(5000)))
		<< std::hex << Screen().PixelAt(320, 240);

	std::string image = fSession.Home() + "/small.png";
	ASSERT_TRUE(test_images::WritePng(image, 4, 4,
		test_images::Quadrants(2, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff)));
	BackgroundSettings settings;
	ASSERT_EQ(B_OK,
		settings.SetWorkspace(2, image.c_str(), B_BACKGROUND_MODE_TILED, BPoint(0, 0)));
	ASSERT_EQ(B_OK, settings.WriteToDesktop());
	EXPECT_TRUE(WaitUntil(
		[&] {
		Capture screen = Screen();
		return (screen.PixelAt(0, 0) & 0xffffff) == kRed
			&& (screen.PixelAt(3, 3) & 0xffffff) == kWhite;
		},
		std::chrono::milliseconds(5000)))
		<< std::hex << Screen().PixelAt(0, 0);
	ASSERT_EQ(B_OK, settings.ClearWorkspace(2));
	ASSERT_EQ(B_OK, settings.WriteToDesktop());
	EXPECT_TRUE(WaitUntil([&] { return (Screen().PixelAt(0, 0) & 0xffffff) == 0x654321; },
		std::chrono::milliseconds(5000)))
		<< std::hex << Screen().PixelAt(0, 0);
}

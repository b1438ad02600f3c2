// The X11 desktop the tests run on: Xvfb with Openbox comes up and says so
// on the root window, the root pixmap that hsetroot sets is what the
// screen shows (also through a compositor, which owns its selection while
// it runs), and xdotool moves the pointer.
#include "X11Session.h"

#include <gtest/gtest.h>

using testing_support::PrivateSession;
using testing_support::RootImage;
using testing_support::X11Session;

TEST(X11HarnessTest, OpenboxRunsAndTheRootPixmapIsWhatTheScreenShows)
{
	std::string missing = X11Session::MissingTools();
	if (!missing.empty())
		GTEST_SKIP() << missing;
	PrivateSession session;
	X11Session x11(session.Root());
	ASSERT_TRUE(x11.Start(320, 200)) << x11.Error();
	EXPECT_EQ("Openbox", x11.WindowManagerName());
	EXPECT_EQ(std::vector<uint32_t>{4}, x11.Property(x11.Root(), "_NET_NUMBER_OF_DESKTOPS"));
	EXPECT_FALSE(x11.CompositorRuns());

	ASSERT_TRUE(x11.SetRootColor(0x336699));
	EXPECT_FALSE(x11.Property(x11.Root(), "_XROOTPMAP_ID").empty());
	RootImage image;
	ASSERT_TRUE(x11.WaitForCapture(
		[](const RootImage& shot) {
		return shot.PixelAt(0, 0) == 0x336699 && shot.PixelAt(319, 199) == 0x336699;
		},
		&image))
		<< std::hex << image.PixelAt(0, 0);
	EXPECT_EQ(320, image.width);
	EXPECT_EQ(200, image.height);

	ASSERT_TRUE(x11.Xdotool({"mousemove", "120", "45"}));
	int32_t x = -1, y = -1;
	ASSERT_TRUE(x11.Pointer(&x, &y));
	EXPECT_EQ(120, x);
	EXPECT_EQ(45, y);
}

class X11CompositorHarnessTest : public testing::TestWithParam<X11Session::compositor_kind> {};

TEST_P(X11CompositorHarnessTest, TheCompositorOwnsItsSelectionAndShowsTheRootPixmap)
{
	std::string missing = X11Session::MissingTools(GetParam());
	if (!missing.empty())
		GTEST_SKIP() << missing;
	PrivateSession session;
	X11Session x11(session.Root());
	ASSERT_TRUE(x11.Start(320, 200, GetParam(), 0x804020)) << x11.Error();
	EXPECT_TRUE(x11.CompositorRuns());
	RootImage image;
	EXPECT_TRUE(x11.WaitForCapture(
		[](const RootImage& shot) { return shot.PixelAt(160, 100) == 0x804020; }, &image))
		<< std::hex << image.PixelAt(160, 100);
	// It follows a new one.
	ASSERT_TRUE(x11.SetRootColor(0x204080));
	EXPECT_TRUE(x11.WaitForCapture(
		[](const RootImage& shot) { return shot.PixelAt(160, 100) == 0x204080; }, &image))
		<< std::hex << image.PixelAt(160, 100);

	ASSERT_TRUE(x11.StopCompositor());
	EXPECT_FALSE(x11.CompositorRuns());
}

INSTANTIATE_TEST_SUITE_P(Compositors, X11CompositorHarnessTest,
	testing::Values(X11Session::PICOM, X11Session::XCOMPMGR),
	[](const testing::TestParamInfo<X11Session::compositor_kind>& info) {
	return std::string(info.param == X11Session::PICOM ? "picom" : "xcompmgr");
});

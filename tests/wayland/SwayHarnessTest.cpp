// The compositor the Wayland tests run on: it comes up as an unprivileged
// user, shows its output in grim's screenshot, and takes our virtual
// pointer as a device of its seat.
#include "SwaySession.h"

#include <gtest/gtest.h>

using testing_support::PrivateSession;
using testing_support::SwaySession;

TEST(SwayHarnessTest, ComesUpShowsItsOutputAndTakesTheVirtualPointer)
{
	std::string missing = SwaySession::MissingTools();
	if (!missing.empty())
		GTEST_SKIP() << missing;
	PrivateSession session;
	SwaySession sway(session.Root());
	ASSERT_TRUE(sway.Start(320, 200, 0x336699)) << sway.Error();

	PngImage shot;
	ASSERT_TRUE(sway.Screenshot(&shot));
	EXPECT_EQ(320, shot.width);
	EXPECT_EQ(200, shot.height);
	EXPECT_EQ(0x336699u, shot.PixelAt(0, 0) & 0xffffff);
	EXPECT_EQ(0x336699u, shot.PixelAt(319, 199) & 0xffffff);

	ASSERT_NE(nullptr, sway.Pointer()) << "the virtual pointer did not start";
	std::string seats;
	ASSERT_EQ(0, sway.Swaymsg({"-t", "get_seats"}, &seats));
	EXPECT_NE(std::string::npos, seats.find("\"pointer\"")) << seats;
	EXPECT_TRUE(sway.Pointer()->Command("move 100 50"));
	EXPECT_FALSE(sway.Pointer()->Command("jump"));
}

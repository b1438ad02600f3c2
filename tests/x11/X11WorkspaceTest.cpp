// The x11 backend's workspaces are the window manager's desktops: a switch
// in the window manager (a pager's, a key's) reaches the windows as
// B_WORKSPACE_ACTIVATED and the server's current workspace follows; a
// switch the server is asked for (deskctl workspace N) is asked of the
// window manager, the server's own past its desktops; the server starts on
// the desktop shown.
#include "X11Fixture.h"

#include <ServerProtocol.h>

using namespace x11_test;

namespace {

const uint32 kDesktopColor = 0x3050a0;
const uint32 kWindowColor = 0xc08020;

class X11WorkspaceTest : public X11Fixture {
protected:
	std::vector<uint32_t> ShownDesktop()
	{
		return fX11->Property(fX11->Root(), "_NET_CURRENT_DESKTOP");
	}

	int32 ServerWorkspace()
	{
		int32 workspace = -1;
		fControl.CurrentWorkspace(&workspace);
		return workspace;
	}
};

}  // namespace

TEST_F(X11WorkspaceTest, TheWindowManagersSwitchReachesTheWindows)
{
	X11_START_DESKTOP();
	TestClient& desktop = OpenDesktop(kDesktopColor);
	// A window on the first workspace only.
	TestClient& window = OpenClient({"--frame", "100,100,199,199", "--color", "c08020",
		"--title", "First", "--workspaces", "1"});
	RootImage image;
	ASSERT_TRUE(WaitForBox(kWindowColor, IntRect{100, 100, 200, 200}, &image))
		<< ReadFile(ServerLog());

	ASSERT_TRUE(fX11->Xdotool({"set_desktop", "2"}));
	EXPECT_TRUE(desktop.WaitFor(
		"_WAC window=" + std::to_string(desktop.window) + " workspace=2 active=1"))
		<< desktop.Output();
	EXPECT_TRUE(window.WaitFor(
		"_WAC window=" + std::to_string(window.window) + " workspace=0 active=0"))
		<< window.Output();
	EXPECT_TRUE(WaitUntil([&] { return ServerWorkspace() == 2; }));
	// The window is not on that workspace; the desktop shows instead.
	EXPECT_TRUE(WaitForScreen(
		[](const RootImage& shot) { return FindColor(shot, kWindowColor).IsEmpty(); }, &image));
	EXPECT_EQ(kDesktopColor, image.PixelAt(150, 150));

	ASSERT_TRUE(fX11->Xdotool({"set_desktop", "0"}));
	EXPECT_TRUE(window.WaitFor("workspace=0 active=1")) << window.Output();
	EXPECT_TRUE(WaitForBox(kWindowColor, IntRect{100, 100, 200, 200}, &image));
	EXPECT_EQ(0, ServerWorkspace());
}

TEST_F(X11WorkspaceTest, ASwitchTheServerIsAskedForIsTheWindowManagers)
{
	X11_START_DESKTOP();
	TestClient& desktop = OpenDesktop(kDesktopColor);

	// The window manager shows the desktop, and the server follows it there.
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(3));
	EXPECT_TRUE(WaitUntil([&] { return ShownDesktop() == std::vector<uint32_t>{3}; }));
	EXPECT_TRUE(WaitUntil([&] { return ServerWorkspace() == 3; }));
	EXPECT_TRUE(desktop.WaitFor("workspace=3 active=1")) << desktop.Output();

	// The window manager has four desktops: past them the server switches
	// on its own, the window manager's desktop unchanged.
	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(4));
	EXPECT_TRUE(desktop.WaitFor("workspace=4 active=1")) << desktop.Output();
	EXPECT_EQ(4, ServerWorkspace());
	EXPECT_EQ(std::vector<uint32_t>{3}, ShownDesktop());

	// The server's own workspace keys ask it too; back to the desktop the
	// window manager already shows, the server follows on its own.
	ASSERT_EQ(B_OK, fControl.PressKey("Ctrl+Alt+Left"));
	EXPECT_TRUE(WaitUntil([&] { return ServerWorkspace() == 3; }));
	ASSERT_EQ(B_OK, fControl.PressKey("Ctrl+Alt+Left"));
	EXPECT_TRUE(WaitUntil([&] { return ShownDesktop() == std::vector<uint32_t>{2}; }));
	EXPECT_TRUE(WaitUntil([&] { return ServerWorkspace() == 2; }));
}

TEST_F(X11WorkspaceTest, TheServerStartsOnTheDesktopShown)
{
	std::string missing = X11Session::MissingTools();
	if (!missing.empty())
		GTEST_SKIP() << missing;
	fX11.reset(new X11Session(fSession.Root()));
	ASSERT_TRUE(fX11->Start(kScreenWidth, kScreenHeight)) << fX11->Error();
	ASSERT_TRUE(fX11->Xdotool({"set_desktop", "1"}));
	ASSERT_TRUE(WaitUntil([&] { return ShownDesktop() == std::vector<uint32_t>{1}; }));
	StartServer();
	EXPECT_TRUE(WaitUntil([&] { return ServerWorkspace() == 1; }));
	int32 workspace = -1, count = 0;
	ASSERT_EQ(B_OK, fControl.CurrentWorkspace(&workspace, &count));
	EXPECT_EQ(DS_WORKSPACE_COUNT, count);
}

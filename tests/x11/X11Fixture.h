// A display server on the x11 backend for each test, on a desktop of its
// own (X11Session: Xvfb with Openbox), in a private session; test client
// processes (display_test_client) whose windows the X server shows; and
// helpers to find colours on the root window.
#ifndef X11_FIXTURE_H
#define X11_FIXTURE_H

#include "ServerFixture.h"
#include "X11Session.h"

#include <ScreenExpectation.h>

#include <Region.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

// Brings the desktop and the server up in a test's body, or leaves it
// (skipped when a tool is missing, failed when something did not start).
#define X11_START_DESKTOP(...) \
	do { \
		StartDesktop(__VA_ARGS__); \
		if (IsSkipped() || HasFatalFailure()) \
			return; \
	} while (0)

namespace x11_test {

using testing_support::RootImage;
using testing_support::X11Session;

// The bounding box of the pixels of a colour on the root window; empty
// when there is none.
inline IntRect FindColor(const RootImage& image, uint32 color)
{
	IntRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	for (int32 y = 0; y < image.height; y++) {
		for (int32 x = 0; x < image.width; x++) {
			if (image.PixelAt(x, y) != color)
				continue;
			box.left = std::min(box.left, x);
			box.top = std::min(box.top, y);
			box.right = std::max(box.right, x + 1);
			box.bottom = std::max(box.bottom, y + 1);
		}
	}
	return box.IsEmpty() ? IntRect{0, 0, 0, 0} : box;
}

using testing_support::PixelNear;

class X11Fixture : public ::testing::Test {
protected:
	static constexpr int32 kScreenWidth = 640;
	static constexpr int32 kScreenHeight = 480;

	// The desktop comes up with this compositor, then the server with
	// these arguments after "--backend x11".
	void StartDesktop(X11Session::compositor_kind compositor = X11Session::NO_COMPOSITOR,
		std::vector<std::string> arguments = {"--mode", "desktop"},
		int64_t rootColor = X11Session::kNoRootColor, bool tcp = false)
	{
		std::string missing = X11Session::MissingTools(compositor);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		fX11.reset(new X11Session(fSession.Root()));
		fX11->SetTcp(tcp);
		ASSERT_TRUE(fX11->Start(kScreenWidth, kScreenHeight, compositor, rootColor))
			<< fX11->Error();
		StartServer(arguments);
	}

	// control: the connection to make (NULL: fControl; a server started
	// again needs another one).
	void StartServer(std::vector<std::string> arguments = {"--mode", "desktop"},
		DeskControl* control = NULL)
	{
		if (control == NULL)
			control = &fControl;
		arguments.insert(arguments.begin(), {"--backend", "x11"});
		ASSERT_TRUE(fServer.Start(BuiltProgram("display_server"), arguments,
			fSession.Root() + "/server.out", ServerLog()));
		ASSERT_TRUE(WaitUntil([&] { return control->Connect() == B_OK; }))
			<< ReadFile(ServerLog());
	}

	void TearDown() override
	{
		for (TestClient& client : fClients)
			client.process->Kill();
		fServer.Kill();
	}

	std::string ServerLog() const { return fSession.Root() + "/server.log"; }

	TestClient& OpenClient(const std::vector<std::string>& arguments)
	{
		TestClient client;
		client.process.reset(new ChildProcess);
		std::string base = fSession.Root() + "/client" + std::to_string(fClients.size());
		client.log = base + ".log";
		EXPECT_TRUE(client.process->Start(BuiltProgram("display_test_client"), arguments,
			client.log, base + ".err"));
		EXPECT_TRUE(client.WaitFor("window ")) << client.Output();
		sscanf(client.Output().c_str(), "window %d", &client.window);
		fClients.push_back(std::move(client));
		return fClients.back();
	}

	// A desktop window (the desktop host's kind) over the whole screen.
	TestClient& OpenDesktop(uint32 color)
	{
		char frame[64];
		snprintf(frame, sizeof(frame), "0,0,%d,%d", (int)kScreenWidth - 1,
			(int)kScreenHeight - 1);
		char text[16];
		snprintf(text, sizeof(text), "%06x", (unsigned)color);
		return OpenClient({"--frame", frame, "--color", text, "--look", "19", "--feel", "1024",
			"--title", "Desktop"});
	}

	// A titled window whose content is frame ("L,T,R,B", edges included).
	TestClient& OpenWindow(const std::string& frame, uint32 color,
		const std::string& title = "Window")
	{
		char text[16];
		snprintf(text, sizeof(text), "%06x", (unsigned)color);
		return OpenClient({"--frame", frame, "--color", text, "--title", title});
	}

	// Waits until the root window's pixels satisfy the condition; the last
	// capture.
	bool WaitForScreen(const std::function<bool(const RootImage&)>& condition, RootImage* image)
	{
		return fX11->WaitForCapture(condition, image);
	}

	// Waits until the colour covers exactly the rectangle's box on screen.
	bool WaitForBox(uint32 color, const IntRect& box, RootImage* image)
	{
		return WaitForScreen(
			[&](const RootImage& shot) { return FindColor(shot, color) == box; }, image);
	}

	// The server's idea of a window's content (edges included).
	BRect ServerFrame(const std::string& title)
	{
		std::vector<WindowInfo> windows;
		fControl.ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == title && !window.hidden)
				return window.frame;
		}
		return BRect();
	}

	PrivateSession fSession;
	std::unique_ptr<X11Session> fX11;
	ChildProcess fServer;
	DeskControl fControl;
	std::deque<TestClient> fClients;
};

}  // namespace x11_test

#endif  // X11_FIXTURE_H

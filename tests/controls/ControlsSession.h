// A headless desktop of its own for each test (HeadlessDesktop.h: a
// 640 x 480 screen in a private session), and controls_test_app processes
// whose printed lines the tests wait for. Every process is killed when the test
// ends; every wait is bounded. A failed pixel check leaves the screen as a
// PNG (ScreenExpectation.h's TestOutputPath).
#ifndef CONTROLS_SESSION_H
#define CONTROLS_SESSION_H

#include <AppDefs.h>
#include <DeskControl.h>
#include <Messenger.h>
#include <HeadlessDesktop.h>
#include <ScreenExpectation.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

struct ControlsApp {
	std::unique_ptr<ChildProcess> process;
	std::string log;

	std::string Output() const { return ReadFile(log); }
	bool Printed(const std::string& line) const
	{
		return Output().find(line + "\n") != std::string::npos;
	}
	// At most 10 s.
	bool WaitFor(const std::string& line) const
	{
		return WaitUntil([&] { return Printed(line); });
	}
	int Count(const std::string& line) const
	{
		std::string output = Output();
		int count = 0;
		for (size_t at = output.find(line + "\n"); at != std::string::npos;
			 at = output.find(line + "\n", at + 1))
			count++;
		return count;
	}
	// The screen frame of a view the app named in a "view" line.
	BRect View(const std::string& name) const { return Frame("view " + name + " "); }
	// The frame after prefix in the first line that starts with it.
	BRect Frame(const std::string& prefix) const
	{
		std::string output = Output();
		size_t at = output.find(prefix);
		int l, t, r, b;
		if (at == std::string::npos
			|| sscanf(output.c_str() + at + prefix.size(), "%d %d %d %d", &l, &t, &r, &b) != 4)
			return BRect();
		return BRect(l, t, r, b);
	}
};

class ControlsSessionTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDesktop.Start()); }

	void TearDown() override
	{
		for (ControlsApp& app : fApps)
			app.process->Kill();
		fDesktop.Stop();
	}

	// Starts controls_test_app and waits until its window is on the screen
	// and active.
	ControlsApp& Start(const std::vector<std::string>& arguments)
	{
		ControlsApp app;
		app.process.reset(new ChildProcess);
		std::string base = fSession.Root() + "/app" + std::to_string(fApps.size());
		app.log = base + ".log";
		EXPECT_TRUE(app.process->Start(BuiltProgram("controls_test_app"), arguments, app.log,
			base + ".err"));
		fApps.push_back(std::move(app));
		ControlsApp& started = fApps.back();
		EXPECT_TRUE(started.WaitFor("ready")) << started.Output() << ReadFile(base + ".err");
		EXPECT_TRUE(WaitForActiveWindow("controls"));
		return started;
	}

	// Asks the app to quit as the system does (B_QUIT_REQUESTED to the
	// application) and gives its exit status, -1 when it did not end within
	// 10 s. Under the sanitizers a leak or an error makes it non-zero.
	int Quit(ControlsApp& app)
	{
		BMessenger application("application/x-vnd.desknote-controls-test");
		if (application.SendMessage(B_QUIT_REQUESTED) != B_OK)
			return -1;
		return app.process->Wait();
	}

	// The screen's pixel as 0xRRGGBB, composed after everything sent so far.
	uint32 Pixel(BPoint where)
	{
		EXPECT_EQ(B_OK, control.Sync());
		Capture capture;
		BRect rect(where.x, where.y, where.x, where.y);
		if (control.CaptureScreen(&rect, &capture) != B_OK || capture.pixels.empty())
			return 0xdeadbeef;
		return capture.PixelAt(0, 0) & 0x00ffffff;
	}

	// The window of that title in the server's list; an invalid frame when
	// there is none.
	BRect WindowFrame(const std::string& title) { return fDesktop.WindowFrame(title); }

	bool WaitForWindow(const std::string& title, bool present = true)
	{
		return WaitUntil([&] { return WindowFrame(title).IsValid() == present; });
	}

	// Until the window of that title is shown and active: keys reach it.
	bool WaitForActiveWindow(const std::string& title)
	{
		return WaitUntil([&] {
			std::vector<WindowInfo> windows;
			if (control.ListWindows(&windows) != B_OK)
				return false;
			for (const WindowInfo& window : windows) {
				if (window.title == title && !window.hidden && window.active)
					return true;
			}
			return false;
		});
	}

	// Writes the screen next to the other test output, for a failed check.
	void SaveScreen(const std::string& name)
	{
		std::string path = testing_support::TestOutputPath(name + ".png");
		if (control.Screenshot(path, NULL) == B_OK)
			printf("the screen is saved as %s\n", path.c_str());
	}

	const PrivateSession& Session() const { return fSession; }

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	DeskControl& control = fDesktop.Control();
	std::deque<ControlsApp> fApps;
};

inline BPoint Center(BRect rect)
{
	return BPoint(floorf((rect.left + rect.right) / 2), floorf((rect.top + rect.bottom) / 2));
}

#endif  // CONTROLS_SESSION_H

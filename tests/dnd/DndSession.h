// A headless desktop of its own for each test (HeadlessDesktop.h: a
// 640 x 480 screen in a private session), and dnd_test_app processes
// whose printed lines the tests wait for. Every process is killed when the
// test ends; every wait is bounded (10 s).
#ifndef DND_SESSION_H
#define DND_SESSION_H

#include <AppDefs.h>
#include <DeskControl.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <ServerProtocol.h>
#include <HeadlessDesktop.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <stdio.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::HeadlessDesktop;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

struct DndApp {
	std::unique_ptr<ChildProcess> process;
	std::string log;
	std::string errors;

	std::string Output() const { return ReadFile(log) + ReadFile(errors); }
	// The last printed line that starts with prefix, without it; empty when
	// there is none.
	std::string Line(const std::string& prefix) const
	{
		std::string output = ReadFile(log);
		size_t at = output.rfind("\n" + prefix);
		if (at != std::string::npos)
			at++;
		else if (output.compare(0, prefix.size(), prefix) == 0)
			at = 0;
		else
			return "";
		size_t end = output.find('\n', at);
		if (end == std::string::npos)
			return "";
		return output.substr(at + prefix.size(), end - at - prefix.size());
	}
	bool Printed(const std::string& prefix) const
	{
		std::string output = ReadFile(log);
		return output.compare(0, prefix.size(), prefix) == 0
			|| output.find("\n" + prefix) != std::string::npos;
	}
	bool WaitFor(const std::string& prefix) const
	{
		return WaitUntil([&] { return Printed(prefix); });
	}
	// The screen frame of a view from its "view" line.
	BRect View(const std::string& name) const
	{
		int l, t, r, b;
		if (sscanf(Line("view " + name + " ").c_str(), "%d %d %d %d", &l, &t, &r, &b) != 4)
			return BRect();
		return BRect(l, t, r, b);
	}
	team_id Team() const { return process->Pid(); }
};

inline BPoint Center(BRect rect)
{
	return BPoint(floorf((rect.left + rect.right) / 2), floorf((rect.top + rect.bottom) / 2));
}

class DndSessionTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDesktop.Start()); }

	void TearDown() override
	{
		for (DndApp& app : fApps)
			app.process->Kill();
		fDesktop.Stop();
	}

	// Starts dnd_test_app and waits until its window is drawn on the screen.
	DndApp& Start(const std::vector<std::string>& arguments)
	{
		DndApp app;
		app.process.reset(new ChildProcess);
		std::string base = fSession.Root() + "/app" + std::to_string(fApps.size());
		app.log = base + ".log";
		app.errors = base + ".err";
		EXPECT_TRUE(
			app.process->Start(BuiltProgram("dnd_test_app"), arguments, app.log, app.errors));
		fApps.push_back(std::move(app));
		DndApp& started = fApps.back();
		EXPECT_TRUE(started.WaitFor("ready")) << started.Output();
		return started;
	}

	// Asks the app to quit and gives its exit status; -1 when it did not end
	// within 10 s. Under the sanitizers a leak or an error makes it non-zero.
	int Quit(DndApp& app)
	{
		BMessenger application("application/x-vnd.desknote-dnd-test", app.Team());
		if (application.SendMessage(B_QUIT_REQUESTED) != B_OK)
			return -1;
		return app.process->Wait();
	}

	// The drag and drop session the server runs, 0 for none.
	int32 DragSession()
	{
		BMessage info;
		if (control.Info(&info) != B_OK)
			return -1;
		return info.FindInt32(DS_DRAG_SESSION);
	}

	// Presses at from and moves a little, which starts a dragger's drag (a
	// drag source starts its own on the press), waits until the server runs
	// the session, then moves on to to in a few steps and releases there.
	::testing::AssertionResult DragAndDrop(BPoint from, BPoint to)
	{
		if (control.PressButtons(from, B_PRIMARY_MOUSE_BUTTON) != B_OK
			|| control.MovePointer(from + BPoint(6, 0)) != B_OK)
			return ::testing::AssertionFailure() << "no input";
		if (!WaitUntil([&] { return DragSession() > 0; }))
			return ::testing::AssertionFailure() << "no drag started";
		for (int step = 1; step <= 4; step++) {
			BPoint where = from + BPoint(6, 0)
				+ BPoint((to.x - from.x - 6) * step / 4, (to.y - from.y) * step / 4);
			control.MovePointer(where);
		}
		if (control.ReleaseButtons(to, B_PRIMARY_MOUSE_BUTTON) != B_OK
			|| control.Sync() != B_OK)
			return ::testing::AssertionFailure() << "no input";
		if (DragSession() != 0)
			return ::testing::AssertionFailure() << "the drag did not end";
		return ::testing::AssertionSuccess();
	}

	bool WindowShown(const std::string& title, team_id team)
	{
		std::vector<WindowInfo> windows;
		if (control.ListWindows(&windows) != B_OK)
			return false;
		for (const WindowInfo& window : windows) {
			if (window.title == title && window.team == team && !window.hidden)
				return true;
		}
		return false;
	}

	// Until the window of that title is shown and active: keys reach it.
	bool WaitForActiveWindow(const std::string& title, team_id team)
	{
		return WaitUntil([&] {
			std::vector<WindowInfo> windows;
			if (control.ListWindows(&windows) != B_OK)
				return false;
			for (const WindowInfo& window : windows) {
				if (window.title == title && window.team == team && window.active)
					return true;
			}
			return false;
		});
	}

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	DeskControl& control = fDesktop.Control();
	std::deque<DndApp> fApps;
};

#endif  // DND_SESSION_H

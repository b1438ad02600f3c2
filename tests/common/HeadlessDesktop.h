// HeadlessDesktop: a display server of a test's own, on the headless
// backend, in a private session (HOME, XDG directories and runtime
// directory, TestSession.h), with a control connection to it.
//
// Defaults (DesktopOptions): a 640 x 480 screen; the server's standard
// output and error in server.out and server.err of the session's root;
// Start() waits at most 10 s for the server to answer the control
// connection. The server is killed when the object goes (or at Stop()), the
// session's directory removed after.
//
// Usage: a fixture holds one as a member and calls
// ASSERT_TRUE(fDesktop.Start()) in SetUp; the programs it starts find the
// server through the session's runtime directory.
//
// Threading: the test's thread.
#ifndef _HEADLESS_DESKTOP_H
#define _HEADLESS_DESKTOP_H

#include <DeskControl.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

struct DesktopOptions {
	int32 width = 640;
	int32 height = 480;
	// "sdl" for the few tests that check the server on a real X display.
	std::string backend = "headless";
	// More of the server's own options ("--workspaces", "3", ...).
	std::vector<std::string> arguments;
};

class HeadlessDesktop {
public:
	HeadlessDesktop() = default;
	~HeadlessDesktop() { Stop(); }

	HeadlessDesktop(const HeadlessDesktop&) = delete;
	HeadlessDesktop& operator=(const HeadlessDesktop&) = delete;

	// Starts the server and connects the control connection; a failure
	// names what went wrong with the server's standard error.
	::testing::AssertionResult Start(const DesktopOptions& options = DesktopOptions());
	// Kills the server (its windows' programs are the test's to end).
	void Stop() { fServer.Kill(); }

	PrivateSession& Session() { return fSession; }
	const PrivateSession& Session() const { return fSession; }
	// A file in the session's root directory.
	std::string Path(const std::string& name) const { return fSession.Root() + "/" + name; }
	ChildProcess& Server() { return fServer; }
	std::string ServerErrors() const { return ReadFile(Path("server.err")); }
	DeskControl& Control() { return fControl; }
	int32 Width() const { return fOptions.width; }
	int32 Height() const { return fOptions.height; }

	// The screen, or the part of it in rect, composed after everything sent
	// so far (a round trip first); empty (width 0) when the server does not
	// answer, which fails the test.
	Capture Screen(const BRect* rect = NULL);
	// The shown windows with that title, bottom of the stack first; none
	// when the server does not answer.
	std::vector<WindowInfo> ShownWindows(const std::string& title);
	// The frame of the first of them; invalid when there is none.
	BRect WindowFrame(const std::string& title);

private:
	PrivateSession fSession;
	ChildProcess fServer;
	DeskControl fControl;
	DesktopOptions fOptions;
};

}  // namespace testing_support

#endif  // _HEADLESS_DESKTOP_H

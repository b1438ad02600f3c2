// HeadlessDesktop: starting the server and reading the screen.

#include "HeadlessDesktop.h"

namespace testing_support {

::testing::AssertionResult HeadlessDesktop::Start(const DesktopOptions& options)
{
	// Kept before anything can fail, since Width() and Height() answer from this copy.
	fOptions = options;
	std::vector<std::string> arguments = {"--backend", options.backend, "--size",
		std::to_string(options.width) + "x" + std::to_string(options.height)};
	// The caller's own options follow the backend and size, each passed as a separate argument; no
	// shell splits them.
	arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
	if (!fServer.Start(BuiltProgram("display_server"), arguments, Path("server.out"),
			Path("server.err")))
		return ::testing::AssertionFailure() << "display_server could not be started";
	// A successful spawn does not mean the server is listening yet, so Connect() is retried about
	// every 5 ms until it returns B_OK or the default 10 s run out.
	if (!WaitUntil([this] { return fControl.Connect() == B_OK; })) {
		return ::testing::AssertionFailure()
			<< "display_server did not answer within 10 s: " << ServerErrors();
	}
	return ::testing::AssertionSuccess();
}

Capture HeadlessDesktop::Screen(const BRect* rect)
{
	Capture capture;
	// EXPECT records a failure and goes on, as a function that returns a value cannot use ASSERT;
	// the capture is returned either way.
	EXPECT_EQ(B_OK, fControl.Sync());
	EXPECT_EQ(B_OK, fControl.CaptureScreen(rect, &capture));
	return capture;
}

std::vector<WindowInfo> HeadlessDesktop::ShownWindows(const std::string& title)
{
	std::vector<WindowInfo> all, named;
	if (fControl.ListWindows(&all) == B_OK) {
		for (const WindowInfo& window : all) {
			if (window.title == title && !window.hidden)
				named.push_back(window);
		}
	}
	return named;
}

BRect HeadlessDesktop::WindowFrame(const std::string& title)
{
	std::vector<WindowInfo> windows = ShownWindows(title);
	return windows.empty() ? BRect() : windows[0].frame;
}

}  // namespace testing_support

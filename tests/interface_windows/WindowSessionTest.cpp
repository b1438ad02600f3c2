// End to end: a headless display server started for each test, programs
// with windows and views in processes of their own (window_test_client),
// input injected through the server, and the screen read back with
// BScreen::GetBitmap from this process.
//
// A failed pixel check writes the capture and a map of the checked pixels
// (ScreenExpectation.h).

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <Window.h>

#include <Decorator.h>
#include <DeskControl.h>
#include <ServerLink.h>
#include <HeadlessDesktop.h>
#include <ScreenExpectation.h>
#include <TestSession.h>

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::ScreenExpectation;
using testing_support::WaitUntil;

namespace {

// Written as 0x00RRGGBB, the form Screenshot keeps its pixels in. In decimal it is (51, 102, 152),
// the desktop colour TheScreenAnswersForTheServer reads for workspace 1.
const uint32 kDesktopBlue = 0x336698;

// A running test program and the path of the file that takes its output. The tests follow the
// program through the lines it writes there, reading the file afresh at each look.
struct Client {
	std::unique_ptr<ChildProcess> process;
	std::string log;

	std::string Output() const { return ReadFile(log); }
	// Polls until the line is there or WaitUntil() gives up. The line break is part of the match,
	// so "up left 50 20" is not found in a longer "up left 50 200" or in a line half written.
	bool WaitFor(const std::string& line) const
	{
		return WaitUntil([&] { return Output().find(line + "\n") != std::string::npos; });
	}
	// The offsets serve to compare the order of lines. A missing line gives npos, the largest
	// size_t, which fails as the smaller side of EXPECT_LT.
	size_t Find(const std::string& line) const { return Output().find(line + "\n"); }
};

// The composed screen as this process's BScreen sees it.
class Screenshot {
public:
	// Copies the screen into a Capture that no longer depends on the bitmap. After a failure the
	// capture stays empty, so a test has to check Status() before it looks at pixels.
	Screenshot()
	{
		BScreen screen;
		BBitmap* bitmap = NULL;
		fStatus = screen.GetBitmap(&bitmap, false);
		if (fStatus != B_OK)
			return;
		fCapture.rect = bitmap->Bounds();
		fCapture.width = bitmap->Bounds().IntegerWidth() + 1;
		fCapture.height = bitmap->Bounds().IntegerHeight() + 1;
		fCapture.pixels.resize((size_t)fCapture.width * fCapture.height);
		// Each row is found through BytesPerRow(), as a row may be longer than its pixels. The
		// mask drops the top byte, which is no part of the colour.
		for (int32 y = 0; y < fCapture.height; y++) {
			const uint32* row = (const uint32*)((const uint8*)bitmap->Bits()
				+ (size_t)y * bitmap->BytesPerRow());
			for (int32 x = 0; x < fCapture.width; x++)
				fCapture.pixels[(size_t)y * fCapture.width + x] = row[x] & 0x00ffffff;
		}
		// GetBitmap() leaves the bitmap to its caller.
		delete bitmap;
	}

	status_t Status() const { return fStatus; }
	uint32 At(int32 x, int32 y) const { return fCapture.PixelAt(x, y); }

	// Whether every pixel of rect (screen coordinates, edges included) is
	// rgb, each channel within tolerance (ScreenExpectation.h).
	::testing::AssertionResult Shows(BRect rect, uint32 rgb, int32 tolerance = 0) const
	{
		return ScreenExpectation::Color(rect, rgb, tolerance).Check(fCapture);
	}

	// Pixels of rect darker than 80 in every channel.
	int32 DarkPixels(BRect rect) const
	{
		int32 count = 0;
		for (int32 y = (int32)rect.top; y <= (int32)rect.bottom; y++) {
			for (int32 x = (int32)rect.left; x <= (int32)rect.right; x++) {
				uint32 pixel = At(x, y);
				// All three channels must be dark. The blue behind the text, (51, 102, 152), is
				// left out by its green and blue, so what is counted is the text.
				if ((pixel >> 16) < 80 && ((pixel >> 8) & 0xff) < 80 && (pixel & 0xff) < 80)
					count++;
			}
		}
		return count;
	}

private:
	status_t fStatus;
	Capture fCapture;
};

class WindowSessionTest : public ::testing::Test {
protected:
	// A fatal failure here keeps the test body from running without a server.
	void SetUp() override { ASSERT_TRUE(fDesktop.Start()); }

	// Clients go first and the server last. In between, this process drops its own connection,
	// which Default() shares across tests, while the next test starts a new server.
	void TearDown() override
	{
		for (Client& client : fClients)
			client.process->Kill();
		BPrivate::ServerLink::Default()->Disconnect();
		fDesktop.Stop();
	}

	// Starts the test program with these arguments and files numbered by its place in fClients:
	// client0.log and client0.err, then client1.log and so on. The number is taken before the
	// client is added.
	Client& Start(const std::vector<std::string>& arguments)
	{
		Client client;
		client.process.reset(new ChildProcess);
		std::string base = fSession.Root() + "/client" + std::to_string(fClients.size());
		client.log = base + ".log";
		// Not an ASSERT, which cannot be used in a function that returns a value.
		EXPECT_TRUE(client.process->Start(BuiltProgram("window_test_client"), arguments,
			client.log, base + ".err"));
		fClients.push_back(std::move(client));
		return fClients.back();
	}

	// Declared first because the references below are bound from it, and members are initialised
	// in the order of their declaration.
	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	DeskControl& fControl = fDesktop.Control();
	// A deque: the references Start() hands out stay valid.
	std::deque<Client> fClients;
};

// Mixes source over destination channel by channel, rounding to the nearest value; the top byte
// stays 0. White at alpha 100 over 0x336698 gives red (25500 + 51 x 155) / 255 = 131, green 162
// and blue 192, so 0x83a2c0.
uint32 Blend(uint32 source, uint32 destination, uint32 alpha)
{
	uint32 result = 0;
	for (int shift = 0; shift < 24; shift += 8) {
		double s = (source >> shift) & 0xff;
		double d = (destination >> shift) & 0xff;
		result |= (uint32)lround((s * alpha + d * (255 - alpha)) / 255) << shift;
	}
	return result;
}

}  // namespace

TEST_F(WindowSessionTest, AWindowShowsItsShapesAndTextAtItsFrame)
{
	Client& client = Start({"shapes"});
	// Waiting for the line keeps the test from looking at the screen before the program reports
	// its window ready.
	ASSERT_TRUE(client.WaitFor("ready shapes")) << client.Output();

	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, fControl.ListWindows(&windows));
	ASSERT_EQ(1u, windows.size());
	EXPECT_EQ("shapes", windows[0].title);
	EXPECT_EQ(BRect(100, 80, 299, 229), windows[0].frame);

	Screenshot screen;
	ASSERT_EQ(B_OK, screen.Status());
	// The view colour fills the content and stops at its frame.
	EXPECT_TRUE(screen.Shows(BRect(100, 80, 299, 85), kDesktopBlue));
	EXPECT_TRUE(screen.Shows(BRect(290, 200, 299, 229), kDesktopBlue));
	// The edges are part of the rectangle, so red must fill 40 x 20 pixels; the next two checks
	// look at the row above and the column to the right for spilling.
	EXPECT_TRUE(screen.Shows(BRect(110, 90, 149, 109), 0xff0000));
	EXPECT_TRUE(screen.Shows(BRect(109, 89, 150, 89), kDesktopBlue));
	EXPECT_TRUE(screen.Shows(BRect(150, 90, 150, 110), kDesktopBlue));
	// A one-pixel frame around an untouched inside.
	EXPECT_TRUE(screen.Shows(BRect(160, 90, 199, 90), 0x000000));
	EXPECT_TRUE(screen.Shows(BRect(160, 109, 199, 109), 0x000000));
	EXPECT_TRUE(screen.Shows(BRect(160, 90, 160, 109), 0x000000));
	EXPECT_TRUE(screen.Shows(BRect(199, 90, 199, 109), 0x000000));
	EXPECT_TRUE(screen.Shows(BRect(161, 91, 198, 108), kDesktopBlue));
	// White at alpha 100 over the view colour.
	EXPECT_TRUE(screen.Shows(BRect(110, 120, 149, 139), Blend(0xffffff, kDesktopBlue, 100), 1));
	// The text sits on its baseline (row 140) from the pen's column on.
	EXPECT_GT(screen.DarkPixels(BRect(160, 125, 185, 139)), 20);
	// Nothing may lie below the baseline, nor in the columns left of the pen at 160.
	EXPECT_TRUE(screen.Shows(BRect(150, 141, 199, 150), kDesktopBlue));
	EXPECT_TRUE(screen.Shows(BRect(150, 115, 159, 139), kDesktopBlue));
}

TEST_F(WindowSessionTest, ClicksAndTypingReachTheRightViewInItsCoordinates)
{
	Client& client = Start({"input"});
	ASSERT_TRUE(client.WaitFor("ready input")) << client.Output();

	// The window's content starts at (100, 80); right is at (100, 0) in it
	// and nested at (20, 20) in right.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(150, 100)));
	EXPECT_TRUE(client.WaitFor("down left 50 20 1 1")) << client.Output();
	EXPECT_TRUE(client.WaitFor("up left 50 20")) << client.Output();
	// nested starts at (100 + 100 + 20, 80 + 20) = (220, 100) on the screen, so the click is at
	// (10, 15) in it.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(230, 115)));
	EXPECT_TRUE(client.WaitFor("down nested 10 15 1 1")) << client.Output();
	// (205, 90) is in right, which starts at (200, 80), but left of nested. The two extra
	// arguments come back as the last two numbers of the line.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(205, 90), 1, 2));
	EXPECT_TRUE(client.WaitFor("down right 5 10 1 2")) << client.Output();

	// The view that got the button down keeps the mouse until it is up.
	ASSERT_EQ(B_OK, fControl.Drag(BPoint(225, 105), BPoint(150, 200), 5));
	// The button comes up over left, yet nested is told, in its own coordinates: (150 - 220, 200 -
	// 100) = (-70, 100).
	EXPECT_TRUE(client.WaitFor("up nested -70 100")) << client.Output();

	// Holds characters of two and three bytes in UTF-8, so a key split into single bytes would
	// show in the comparison.
	const std::string text = "h\xc3\xa9llo w\xc3\xb6rld \xe2\x9c\x93";
	ASSERT_EQ(B_OK, fControl.TypeText(text.c_str()));
	// Waiting for the last character means the keys before it are in the output as well.
	ASSERT_TRUE(client.WaitFor("key nested \xe2\x9c\x93")) << client.Output();
	std::string typed;
	std::string output = client.Output();
	// Puts the text together again from the key lines in their order, checking for each that
	// nested got it. The comparison at the end then finds lost, doubled and swapped characters.
	for (size_t at = output.find("key "); at != std::string::npos;
		 at = output.find("key ", at + 1)) {
		size_t end = output.find('\n', at);
		std::string line = output.substr(at, end - at);
		EXPECT_EQ(0u, line.find("key nested ")) << line;
		typed += line.substr(strlen("key nested "));
	}
	EXPECT_EQ(text, typed);
}

TEST_F(WindowSessionTest, AHiddenViewShowsWhatIsBehindItAfterUpdateIfNeeded)
{
	Client& client = Start({"hide"});
	ASSERT_TRUE(client.WaitFor("ready hide")) << client.Output();
	{
		Screenshot before;
		ASSERT_EQ(B_OK, before.Status());
		EXPECT_TRUE(before.Shows(BRect(150, 100, 249, 179), 0x800080));
		EXPECT_TRUE(before.Shows(BRect(100, 80, 149, 229), 0xff8000));
	}

	// The view hides itself in MouseDown, then has its window redraw.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(200, 140)));
	ASSERT_TRUE(client.WaitFor("hidden cover")) << client.Output();
	// cover starts at (150, 100), so the click at (200, 140) is (50, 40) in it.
	EXPECT_NE(std::string::npos, client.Find("down cover 50 40 1 1"));
	Screenshot after;
	ASSERT_EQ(B_OK, after.Status());
	// Takes in the whole content, so no pixel of the cover may be left, at its edges either.
	EXPECT_TRUE(after.Shows(BRect(100, 80, 299, 229), 0xff8000));
}

TEST_F(WindowSessionTest, AWorkspaceSwitchReachesEveryWindowItConcerns)
{
	// One program opens all three windows, so their lines share one output and their order can be
	// compared.
	Client& client = Start({"workspaces", "--frame", "10,40,109,99"});
	for (const char* title : {"current", "all", "third"})
		ASSERT_TRUE(client.WaitFor(std::string("ready ") + title)) << client.Output();
	EXPECT_EQ(0, current_workspace());
	EXPECT_EQ(32, count_workspaces());

	ASSERT_EQ(B_OK, fControl.ActivateWorkspace(2));
	// A line names the window, the workspace, whether that one became active, and the current
	// workspace. The window of workspace 0 hears that it was left, the one of workspace 2 that it
	// was entered, and "all" hears both. Even the lines about leaving have 2 as current.
	for (const char* line : {"hook current 0 false current 2", "hook all 0 false current 2",
			 "hook all 2 true current 2", "hook third 2 true current 2"})
		EXPECT_TRUE(client.WaitFor(line)) << line << "\n" << client.Output();
	EXPECT_EQ(2, current_workspace());
	// The filter added to each window sees the message first.
	EXPECT_LT(client.Find("filter all 0 false"), client.Find("hook all 0 false current 2"));
	// A window that is in both workspaces hears of the one left before the one entered.
	EXPECT_LT(client.Find("hook all 0 false current 2"), client.Find("filter all 2 true"));
	EXPECT_LT(client.Find("filter all 2 true"), client.Find("hook all 2 true current 2"));
	EXPECT_NE(std::string::npos, client.Find("filter third 2 true"));
	EXPECT_NE(std::string::npos, client.Find("filter current 0 false"));

	// The kit's own switch, from this process.
	activate_workspace(0);
	// Read with no wait between: the switch has taken effect when activate_workspace() returns.
	EXPECT_EQ(0, current_workspace());
	EXPECT_TRUE(client.WaitFor("hook third 2 false current 0")) << client.Output();
	EXPECT_TRUE(client.WaitFor("hook current 0 true current 0")) << client.Output();
	// third is in workspace 2 and must not hear that workspace 0 became active.
	EXPECT_EQ(std::string::npos, client.Find("hook third 0 true current 0"));
}

TEST_F(WindowSessionTest, ResizingGivesTheServerContentOfTheNewSize)
{
	Client& client = Start({"resize"});
	ASSERT_TRUE(client.WaitFor("ready resize")) << client.Output();
	// A size of 80 x 40 covers 81 x 41 pixels, so the content ends at (180, 120).
	EXPECT_TRUE(client.WaitFor("resized resize 80 40")) << client.Output();
	{
		Screenshot screen;
		ASSERT_EQ(B_OK, screen.Status());
		EXPECT_TRUE(screen.Shows(BRect(100, 80, 180, 120), 0x008080));
		// The check starts at column 190 and not 181, to stay clear of the border outside the
		// content.
		EXPECT_TRUE(screen.Shows(BRect(190, 80, 259, 179), kDesktopBlue));
	}

	// The user drags the resize corner: the window takes the new size, its
	// view follows and fills it.
	DecoratorLayout layout = Decorator().Layout(B_TITLED_WINDOW_LOOK, B_NOT_ZOOMABLE,
		IntRect{100, 80, 181, 121}, "resize");
	// An empty rectangle would make the corner below meaningless. The layout was asked for with
	// exclusive right and bottom edges, 181 and 121, one past the content's last pixel.
	ASSERT_FALSE(layout.resize.IsEmpty());
	// Its last pixel, on the border outside the content.
	BPoint corner(layout.resize.right - 1, layout.resize.bottom - 1);
	ASSERT_EQ(B_OK, fControl.Drag(corner, corner + BPoint(60, 40), 6));
	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, fControl.ListWindows(&windows));
	ASSERT_EQ(1u, windows.size());
	// The sizes below come from the frame the server reports, so client, server and screen are
	// checked against one another and not against a computed size.
	BRect frame = windows[0].frame;
	EXPECT_GT(frame.Width(), 100);
	EXPECT_GT(frame.Height(), 60);
	EXPECT_TRUE(client.WaitFor("resized resize " + std::to_string((int)frame.Width()) + " "
		+ std::to_string((int)frame.Height())))
		<< client.Output();
	// The new size can reach the server before the view's drawing does. Polling the last pixel of
	// the frame waits for that drawing, and a capture of one pixel keeps each try small.
	bool filled = WaitUntil([&] {
		BScreen screen;
		BBitmap* bitmap = NULL;
		BRect corner(frame.right, frame.bottom, frame.right, frame.bottom);
		if (screen.GetBitmap(&bitmap, false, &corner) != B_OK)
			return false;
		uint32 pixel = *(uint32*)bitmap->Bits() & 0x00ffffff;
		delete bitmap;
		return pixel == 0x008080;
	});
	EXPECT_TRUE(filled);
	Screenshot screen;
	ASSERT_EQ(B_OK, screen.Status());
	EXPECT_TRUE(screen.Shows(frame, 0x008080));
}

TEST_F(WindowSessionTest, TheCloseBoxAsksTheWindowToQuit)
{
	Client& client = Start({"input"});
	ASSERT_TRUE(client.WaitFor("ready input")) << client.Output();
	// Works out where the close box is from look, flags, content and title; these have to match
	// the client's window for the click to land. The content is (100, 80, 299, 229), given with
	// exclusive edges.
	DecoratorLayout layout = Decorator().Layout(B_TITLED_WINDOW_LOOK, B_NOT_ZOOMABLE,
		IntRect{100, 80, 300, 230}, "input");
	ASSERT_FALSE(layout.closeBox.IsEmpty());
	BPoint closeBox((layout.closeBox.left + layout.closeBox.right) / 2,
		(layout.closeBox.top + layout.closeBox.bottom) / 2);
	ASSERT_EQ(B_OK, fControl.Click(closeBox));
	EXPECT_TRUE(client.WaitFor("quit input")) << client.Output();
	// The window's own line comes from the client; that the server has dropped the window too may
	// take a moment longer.
	EXPECT_TRUE(WaitUntil([this] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.empty();
	}));
	// Closing the window must not end the program.
	EXPECT_TRUE(client.process->Running());
}

TEST_F(WindowSessionTest, KillingAClientLeavesTheServerServingTheOthers)
{
	// The two windows do not overlap, so the screen under the killed one must turn to plain
	// desktop.
	Client& doomed = Start({"input", "--frame", "20,40,219,189"});
	Client& survivor = Start({"input", "--frame", "300,40,499,189"});
	ASSERT_TRUE(doomed.WaitFor("ready input")) << doomed.Output();
	ASSERT_TRUE(survivor.WaitFor("ready input")) << survivor.Output();

	doomed.process->Kill();
	// A killed program cannot close its window; the server has to notice the loss and remove it by
	// itself.
	ASSERT_TRUE(WaitUntil([this] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.size() == 1;
	}));
	// (320, 60) less the survivor's corner (300, 40) is (20, 20), so its input still arrives and
	// is still converted properly.
	ASSERT_EQ(B_OK, fControl.Click(BPoint(320, 60)));
	EXPECT_TRUE(survivor.WaitFor("down left 20 20 1 1")) << survivor.Output();

	Screenshot screen;
	ASSERT_EQ(B_OK, screen.Status());
	EXPECT_TRUE(screen.Shows(BRect(20, 40, 219, 189), kDesktopBlue));
	EXPECT_TRUE(screen.Shows(BRect(300, 40, 399, 189), 0xa00000));
}

TEST_F(WindowSessionTest, AWindowOutlivesItsServer)
{
	// This window belongs to the test process, which therefore loses its own server below.
	TestWindow* window = new TestWindow(BRect(10, 30, 109, 79), "orphan");
	BView* view = new BView(BRect(0, 0, 99, 49), "view", B_FOLLOW_ALL_SIDES, 0);
	view->SetViewColor(make_color(0, 0, 255));
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(window->Settle());
	// The server must be showing the window before it is killed, or there would be nothing to
	// lose.
	ASSERT_TRUE(WaitUntil([this] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.size() == 1
			&& !windows[0].hidden;
	}));

	// What the window says about it goes to a file of ours.
	std::string errors = fSession.Root() + "/stderr";
	// Keeps the real stderr for later. dup2() then points descriptor 2 at the file, which catches
	// whatever this process writes there; the extra descriptor can be closed at once.
	int saved = dup(2);
	int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(file, 0);
	dup2(file, 2);
	close(file);

	fServer.Kill();
	// It finds out when it next sends something, and goes on drawing.
	bool lost = WaitUntil([&] {
		// Each try gives the window something to send. The lock is released before Settle() so
		// that the window's thread can draw; a loss found there shows in HasServer() on the next
		// try.
		if (!window->Lock())
			return false;
		view->Invalidate();
		bool hasServer = BWindow::Private(window).HasServer();
		window->Unlock();
		window->Settle();
		return !hasServer;
	});
	// With the server gone, Sync() and Flush() must still return. The new colour sets this drawing
	// apart from the blue drawn before the loss.
	ASSERT_TRUE(window->Call([&] {
		view->SetViewColor(make_color(0, 255, 0));
		view->Invalidate();
		window->Sync();
		window->Flush();
	}));
	ASSERT_TRUE(window->Settle());
	// Flushed while descriptor 2 still is the file, so that no buffered text ends up in the real
	// stderr.
	fflush(stderr);
	dup2(saved, 2);
	close(saved);

	EXPECT_TRUE(lost);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(0x00ff00u, ContentPixel(window, 50, 25));
	window->Quit();
	std::string said = ReadFile(errors);
	// One line break means one message, however many sends failed during the loop above.
	EXPECT_EQ(1u, std::count(said.begin(), said.end(), '\n')) << said;
	EXPECT_NE(std::string::npos, said.find("window \"orphan\": lost the display server"))
		<< said;
}

TEST_F(WindowSessionTest, AServerThatStopsOnPurposeLeavesItsWindowsQuiet)
{
	TestWindow* window = new TestWindow(BRect(10, 30, 109, 79), "quiet");
	window->AddChild(new BView(BRect(0, 0, 99, 49), "view", B_FOLLOW_ALL_SIDES, 0));
	window->Show();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(WaitUntil([this] {
		std::vector<WindowInfo> windows;
		return fControl.ListWindows(&windows) == B_OK && windows.size() == 1
			&& !windows[0].hidden;
	}));

	// The same redirection as in AWindowOutlivesItsServer, here to show that nothing is written.
	std::string errors = fSession.Root() + "/stderr";
	int saved = dup(2);
	int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(file, 0);
	dup2(file, 2);
	close(file);

	// A normal stop: the server tells its clients before it goes.
	fServer.Signal(SIGTERM);
	// Returns once the server has ended; 0 says it left by its normal way out and was not cut off
	// by the signal.
	EXPECT_EQ(0, fServer.Wait());
	// Even after a stop that was announced the window must come to know that it has no server.
	bool lost = WaitUntil([&] {
		if (!window->Lock())
			return false;
		window->ChildAt(0)->Invalidate();
		bool hasServer = BWindow::Private(window).HasServer();
		window->Unlock();
		window->Settle();
		return !hasServer;
	});
	fflush(stderr);
	dup2(saved, 2);
	close(saved);

	EXPECT_TRUE(lost);
	ASSERT_TRUE(window->Lock());
	window->Quit();
	// A killed server earns one line; one that stops normally earns none.
	EXPECT_EQ("", ReadFile(errors));
}

TEST_F(WindowSessionTest, TheScreenAnswersForTheServer)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	EXPECT_EQ(BRect(0, 0, 639, 479), screen.Frame());
	EXPECT_EQ(B_RGB32, screen.ColorSpace());

	// Changes workspace 0, the current one; the last argument keeps the colour from being stored
	// as a lasting setting.
	screen.SetDesktopColor(make_color(10, 200, 30), 0, false);
	EXPECT_EQ(make_color(10, 200, 30), screen.DesktopColor());
	// Another workspace keeps its colour.
	EXPECT_EQ(make_color(51, 102, 152), screen.DesktopColor(1));

	BBitmap* bitmap = NULL;
	BRect part(5, 6, 14, 10);
	// The copied part is 10 x 5 pixels and gets bounds of its own from (0, 0), not its place on
	// the screen.
	ASSERT_EQ(B_OK, screen.GetBitmap(&bitmap, false, &part));
	// Takes over the bitmap, since the same pointer is passed again below and comes back NULL.
	std::unique_ptr<BBitmap> owned(bitmap);
	EXPECT_EQ(BRect(0, 0, 9, 4), bitmap->Bounds());
	EXPECT_EQ(B_RGB32, bitmap->ColorSpace());
	// 10, 200 and 30 are 0x0a, 0xc8 and 0x1e: the colour set above, without the top byte.
	EXPECT_EQ(0x0ac81eu, ((uint32*)bitmap->Bits())[0] & 0x00ffffff);

	// The right edge, 640, is one past the last column. Such a part is refused as a whole and not
	// cut to the screen.
	BRect outside(600, 400, 640, 479);
	EXPECT_EQ(B_ERROR, screen.GetBitmap(&bitmap, false, &outside));
	EXPECT_EQ(NULL, bitmap);
	EXPECT_EQ(B_BAD_VALUE, screen.GetBitmap(NULL));
}

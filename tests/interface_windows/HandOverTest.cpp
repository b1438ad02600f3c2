// End to end: a window of this process on a headless display server, whose
// view stops halfway through drawing an update. While it is stopped the
// server recomposes the window (a workspace switch away and back) and the
// screen is captured: neither may show the half-drawn update, only the
// last complete one; the finished update shows once the view goes on.

#include <Bitmap.h>
#include <Screen.h>
#include <View.h>

#include <DeskControl.h>
#include <ServerLink.h>
#include <HeadlessDesktop.h>
#include <TestSession.h>

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <math.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::DesktopOptions;
using testing_support::HeadlessDesktop;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

const uint32 kBlue = 0x0000ff;
const uint32 kGreen = 0x00ff00;

// Fills its top half, then, when told to, waits for Release() before it
// fills its bottom half.
class HalvesView : public BView {
public:
	HalvesView(BRect frame) : BView(frame, "halves", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		SetViewColor(B_TRANSPARENT_32_BIT);
	}

	void Draw(BRect updateRect) override
	{
		BRect bounds = Bounds();
		BRect top(bounds.left, bounds.top, bounds.right, floorf(bounds.Height() / 2));
		BRect bottom(bounds.left, top.bottom + 1, bounds.right, bounds.bottom);
		SetHighColor(fColor);
		FillRect(top);
		{
			std::unique_lock<std::mutex> lock(fLock);
			if (fStopHalfway) {
				fStopped = true;
				fChanged.notify_all();
				fChanged.wait_for(lock, std::chrono::seconds(10), [this] { return fReleased; });
				fStopHalfway = false;
			}
		}
		FillRect(bottom);
	}

	// With the window locked: the next update is drawn in color, and stops
	// halfway when stop is set.
	void Next(rgb_color color, bool stop)
	{
		fColor = color;
		std::lock_guard<std::mutex> lock(fLock);
		fStopHalfway = stop;
		fStopped = false;
		fReleased = false;
	}

	bool WaitUntilStopped()
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fChanged.wait_for(lock, std::chrono::seconds(10), [this] { return fStopped; });
	}

	void Release()
	{
		std::lock_guard<std::mutex> lock(fLock);
		fReleased = true;
		fChanged.notify_all();
	}

private:
	rgb_color fColor = make_color(0, 0, 255);
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fStopHalfway = false;
	bool fStopped = false;
	bool fReleased = false;
};

class HandOverTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		DesktopOptions options;
		options.width = 400;
		options.height = 300;
		ASSERT_TRUE(fDesktop.Start(options));
	}

	void TearDown() override
	{
		BPrivate::ServerLink::Default()->Disconnect();
		fDesktop.Stop();
	}

	uint32 ScreenPixel(int32 x, int32 y)
	{
		Capture capture;
		BRect rect(x, y, x, y);
		if (fControl.Sync() != B_OK || fControl.CaptureScreen(&rect, &capture) != B_OK)
			return 0xdeadbeef;
		return capture.PixelAt(0, 0) & 0x00ffffff;
	}

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	DeskControl& fControl = fDesktop.Control();
};

}  // namespace

TEST_F(HandOverTest, NoFrameOrCaptureShowsAHalfDrawnUpdate)
{
	// The content lies at (100, 100) to (199, 149); its top half ends at row
	// 124 of the screen.
	TestWindow* window = new TestWindow(BRect(100, 100, 199, 149), "halves");
	HalvesView* view = new HalvesView(BRect(0, 0, 99, 49));
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(WaitUntil([&] {
		return ScreenPixel(150, 110) == kBlue && ScreenPixel(150, 140) == kBlue;
	})) << std::hex
		<< ScreenPixel(150, 110);

	for (int32 round = 0; round < 3; round++) {
		rgb_color next = round % 2 == 0 ? make_color(0, 255, 0) : make_color(0, 0, 255);
		uint32 before = round % 2 == 0 ? kBlue : kGreen;
		uint32 after = round % 2 == 0 ? kGreen : kBlue;
		ASSERT_TRUE(window->Call([&] {
			view->Next(next, true);
			view->Invalidate();
		}));
		ASSERT_TRUE(view->WaitUntilStopped()) << "round " << round;

		// The whole window recomposed while its update is half drawn.
		ASSERT_EQ(B_OK, fControl.ActivateWorkspace(1));
		ASSERT_EQ(B_OK, fControl.ActivateWorkspace(0));
		EXPECT_EQ(before, ScreenPixel(150, 110)) << "round " << round;
		EXPECT_EQ(before, ScreenPixel(150, 140)) << "round " << round;
		BScreen screen;
		BBitmap* bitmap = NULL;
		BRect part(100, 100, 199, 149);
		ASSERT_EQ(B_OK, screen.GetBitmap(&bitmap, false, &part));
		std::unique_ptr<BBitmap> owned(bitmap);
		EXPECT_EQ(before, ((const uint32*)bitmap->Bits())[0] & 0x00ffffff) << "round " << round;

		view->Release();
		EXPECT_TRUE(WaitUntil([&] {
			return ScreenPixel(150, 110) == after && ScreenPixel(150, 140) == after;
		})) << "round "
			<< round << std::hex << " " << ScreenPixel(150, 110) << " "
			<< ScreenPixel(150, 140);
	}

	ASSERT_TRUE(window->Lock());
	window->Quit();
}

// Each update is drawn into the buffer the server does not show, which
// first gets what the last update drew into the other: updates of one part
// never bring back an older state of another.
TEST_F(HandOverTest, UpdatesOfOnePartKeepWhatOthersDrew)
{
	TestWindow* window = new TestWindow(BRect(100, 100, 299, 149), "parts");
	BView* parts[4];
	for (int32 i = 0; i < 4; i++) {
		parts[i] = new BView(BRect(i * 50, 0, i * 50 + 49, 49), "part", B_FOLLOW_NONE,
			B_WILL_DRAW);
		parts[i]->SetViewColor(make_color(0, 0, 255));
		window->AddChild(parts[i]);
	}
	window->Show();
	auto shows = [&](const std::vector<uint32>& colors) {
		for (int32 i = 0; i < 4; i++) {
			if (ScreenPixel(125 + i * 50, 125) != colors[i])
				return false;
		}
		return true;
	};
	ASSERT_TRUE(WaitUntil([&] { return shows({kBlue, kBlue, kBlue, kBlue}); }));

	// One part after another, each in its own update.
	const uint32 kColors[] = {0xff0000, 0x00ff00, 0xffff00, 0x00ffff};
	std::vector<uint32> expected = {kBlue, kBlue, kBlue, kBlue};
	for (int32 step = 0; step < 8; step++) {
		int32 part = (step * 3) % 4;
		uint32 color = kColors[(step + part) % 4];
		ASSERT_TRUE(window->Call([&] {
			parts[part]->SetViewColor(
				make_color(color >> 16, (color >> 8) & 0xff, color & 0xff));
			parts[part]->Invalidate();
		}));
		ASSERT_TRUE(window->Settle());
		expected[part] = color;
		// The whole window composed again, not only the part that changed.
		EXPECT_TRUE(WaitUntil([&] {
			return fControl.ActivateWorkspace(1) == B_OK
				&& fControl.ActivateWorkspace(0) == B_OK && shows(expected);
		})) << "step "
			<< step << std::hex << ": " << ScreenPixel(125, 125) << " " << ScreenPixel(175, 125)
			<< " " << ScreenPixel(225, 125) << " " << ScreenPixel(275, 125);
	}

	ASSERT_TRUE(window->Lock());
	window->Quit();
}

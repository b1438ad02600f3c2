// The update cycle against the window's content buffer: one pass, parents
// before children, clipped to what is invalid; erasing in the view colour
// but never for a transparent view; Hide and UpdateIfNeeded; drawing
// outside an update.

#include "WindowTestSupport.h"

#include <Bitmap.h>

#include <string>
#include <vector>

namespace {

// The alias gives these tests a suite name of their own on the NoServerTest fixture. They share
// one course: show a window, let Settle() finish the pending drawing, take the lock to read
// ContentPixel(), and call Quit() with the lock still held.
typedef NoServerTest UpdateCycleTest;

const rgb_color kRed = {255, 0, 0, 255};
const rgb_color kGreen = {0, 255, 0, 255};
const rgb_color kBlue = {0, 0, 255, 255};
const rgb_color kYellow = {255, 255, 0, 255};

// A view that paints one rectangle in one colour when drawn.
class PaintingView : public LoggingView {
public:
	PaintingView(BRect frame, const char* name, std::vector<std::string>* log,
		rgb_color viewColor, uint32 flags = B_WILL_DRAW) :
		LoggingView(frame, name, log, B_FOLLOW_LEFT | B_FOLLOW_TOP, flags)
	{
		SetViewColor(viewColor);
	}

	// Logs the call first, then fills paint in the view's own coordinates. The fill ignores
	// updateRect, so it is the window's clipping that keeps it inside the invalid part.
	void Draw(BRect updateRect) override
	{
		LoggingView::Draw(updateRect);
		// A default BRect is invalid, so a view whose paint was not set shows its plain view
		// colour.
		if (paint.IsValid()) {
			SetHighColor(paintColor);
			FillRect(paint);
		}
	}

	BRect paint;
	rgb_color paintColor = kBlue;
};

}  // namespace

TEST_F(UpdateCycleTest, ParentsBeforeChildrenClippedToWhatIsInvalid)
{
	std::vector<std::string> log;
	TestWindow* window = new TestWindow(BRect(0, 0, 199, 99));
	PaintingView* parent = new PaintingView(BRect(0, 0, 99, 99), "p", &log, kRed,
		B_WILL_DRAW | B_DRAW_ON_CHILDREN);
	PaintingView* child = new PaintingView(BRect(10, 10, 49, 49), "c", &log, kGreen);
	parent->AddChild(child);
	window->AddChild(parent);
	// Drops what the hooks logged while the views were added, so that the list checked below holds
	// drawing calls alone.
	log.clear();
	window->Show();
	ASSERT_TRUE(window->Settle());

	ASSERT_TRUE(window->Lock());
	EXPECT_EQ((std::vector<std::string>{"p:draw", "c:draw", "p:drawAfter"}), log);
	// (5, 5) lies outside the child's frame and (20, 20) inside it; x = 150 is past the parent's
	// right edge at 99, where the window's white shows.
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 5, 5));
	EXPECT_EQ(RGB(kGreen), ContentPixel(window, 20, 20));
	EXPECT_EQ(0xffffffu, ContentPixel(window, 150, 50));

	// Only what is invalid is drawn again; the parent's own pass leaves out
	// its opaque child.
	log.clear();
	child->Invalidate(BRect(0, 0, 4, 4));
	window->Unlock();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	// The child's (0, 0, 4, 4) is (10, 10, 14, 14) in the parent, wholly under the opaque child.
	// That leaves the parent nothing of its own to draw, but B_DRAW_ON_CHILDREN still earns it the
	// call after its children.
	EXPECT_EQ((std::vector<std::string>{"c:draw", "p:drawAfter"}), log);
	EXPECT_EQ(BRect(0, 0, 4, 4), child->lastUpdate);

	log.clear();
	// This strip starts at 60, past the child's far edge at 49, so the child takes no part in the
	// pass.
	parent->Invalidate(BRect(60, 60, 69, 64));
	window->Unlock();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ((std::vector<std::string>{"p:draw", "p:drawAfter"}), log);
	EXPECT_EQ(BRect(60, 60, 69, 64), parent->lastUpdate);
	EXPECT_FALSE(window->NeedsUpdate());
	// Leaving the window makes the views log once more, so log has to outlive this call.
	window->Quit();
}

TEST_F(UpdateCycleTest, ErasesInTheViewColourButNeverATransparentView)
{
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 49));
	PaintingView* parent = new PaintingView(BRect(0, 0, 99, 49), "p", NULL, kRed);
	parent->paint = BRect(0, 0, 99, 9);
	PaintingView* transparent = new PaintingView(BRect(0, 0, 49, 49), "t", NULL,
		B_TRANSPARENT_COLOR);
	transparent->paint = BRect(0, 40, 49, 49);
	transparent->paintColor = kGreen;
	// With flags 0 there is no B_WILL_DRAW: what shows of this view is its erased view colour.
	PaintingView* opaque = new PaintingView(BRect(50, 0, 99, 49), "o", NULL, kYellow, 0);
	parent->AddChild(transparent);
	parent->AddChild(opaque);
	window->AddChild(parent);
	window->Show();
	ASSERT_TRUE(window->Settle());

	ASSERT_TRUE(window->Lock());
	// Under the transparent child the parent's colour and drawing stay.
	EXPECT_EQ(RGB(kBlue), ContentPixel(window, 10, 5));
	// Row 20 is below the parent's blue band (rows 0 to 9) and above the child's green one (40 to
	// 49), so the parent's erased red shows through.
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 10, 20));
	EXPECT_EQ(RGB(kGreen), ContentPixel(window, 10, 45));
	// An opaque child, drawn or not, covers its parent.
	EXPECT_EQ(RGB(kYellow), ContentPixel(window, 60, 5));
	EXPECT_EQ(RGB(kYellow), ContentPixel(window, 60, 45));

	// Redrawing only the transparent child's part brings the parent back
	// under it first.
	transparent->paintColor = kBlue;
	transparent->Invalidate();
	window->Unlock();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(RGB(kBlue), ContentPixel(window, 10, 45));
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 10, 20));
	window->Quit();
}

TEST_F(UpdateCycleTest, HideThenUpdateIfNeededRepaintsWhatWasCovered)
{
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 99));
	PaintingView* parent = new PaintingView(BRect(0, 0, 99, 99), "p", NULL, kRed);
	PaintingView* child = new PaintingView(BRect(10, 10, 49, 49), "c", NULL, kGreen);
	parent->AddChild(child);
	window->AddChild(parent);
	window->Show();
	ASSERT_TRUE(window->Settle());

	// Neither start value passes the checks below (0 is not red, true is not false), so they fail
	// if the work in Call() is skipped.
	uint32 during = 0;
	bool pending = true;
	ASSERT_TRUE(window->Call([&] {
		child->Hide();
		window->UpdateIfNeeded();
		// Read inside the call, before the window's thread can reach its normal pass: red here
		// means UpdateIfNeeded() drew before it returned.
		during = ContentPixel(window, 20, 20);
		pending = window->NeedsUpdate();
	}));
	EXPECT_EQ(RGB(kRed), during);
	EXPECT_FALSE(pending);

	ASSERT_TRUE(window->Call([&] { child->Show(); }));
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(RGB(kGreen), ContentPixel(window, 20, 20));

	// From another thread UpdateIfNeeded does nothing; the window's own
	// pass draws it later.
	child->Hide();
	window->UpdateIfNeeded();
	EXPECT_TRUE(window->NeedsUpdate());
	// The test thread still holds the lock, so the window's thread cannot have drawn and the
	// child's old pixels remain.
	EXPECT_EQ(RGB(kGreen), ContentPixel(window, 20, 20));
	window->Unlock();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 20, 20));
	window->Quit();
}

TEST_F(UpdateCycleTest, DrawingOutsideAnUpdateLandsAtOnceWithinTheView)
{
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 99));
	PaintingView* view = new PaintingView(BRect(10, 10, 49, 49), "v", NULL, kGreen);
	PaintingView* opaqueChild = new PaintingView(BRect(0, 0, 9, 9), "o", NULL, kYellow, 0);
	view->AddChild(opaqueChild);
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(window->Settle());

	uint32 during = 0;
	ASSERT_TRUE(window->Call([&] {
		view->SetHighColor(kBlue);
		// In window coordinates this is (-10, -10, 110, 110), larger than the window itself, so
		// the clipping alone decides where the blue ends.
		view->FillRect(BRect(-20, -20, 100, 100));
		during = ContentPixel(window, 30, 30);
	}));
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(RGB(kBlue), during);
	// Still blue after Settle(): no later pass has erased the view back to green.
	EXPECT_EQ(RGB(kBlue), ContentPixel(window, 30, 30));
	// The child covers (10, 10, 19, 19) of the window, and its parent's fill leaves that part out.
	EXPECT_EQ(RGB(kYellow), ContentPixel(window, 15, 15));
	EXPECT_EQ(0xffffffu, ContentPixel(window, 5, 5));
	EXPECT_EQ(0xffffffu, ContentPixel(window, 60, 60));

	// A view in no window draws nothing and keeps working.
	BView loose(BRect(0, 0, 9, 9), "loose", B_FOLLOW_NONE, B_WILL_DRAW);
	loose.FillRect(loose.Bounds());
	loose.MovePenTo(1, 1);
	loose.DrawString("abc");
	EXPECT_FLOAT_EQ(1 + loose.StringWidth("abc"), loose.PenLocation().x);
	window->Quit();
}

TEST_F(UpdateCycleTest, ResizingGivesANewBufferAllRedrawn)
{
	std::vector<std::string> log;
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 49));
	PaintingView* view = new PaintingView(BRect(0, 0, 99, 49), "v", &log, kRed);
	// The constructor sets left and top; without this change the view would stay 100 x 50 in the
	// larger window.
	view->SetResizingMode(B_FOLLOW_ALL_SIDES);
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(window->Settle());

	ASSERT_TRUE(window->Lock());
	log.clear();
	window->ResizeTo(149, 79);
	window->Unlock();
	ASSERT_TRUE(window->Settle());
	ASSERT_TRUE(window->Lock());
	// Fetched after the resize, because the resize replaces the buffer. Edges count as pixels, so
	// ResizeTo(149, 79) makes 150 x 80.
	BPrivate::Surface content = BWindow::Private(window).Content();
	EXPECT_EQ(150, content.width);
	EXPECT_EQ(80, content.height);
	EXPECT_EQ(BRect(0, 0, 149, 79), view->Frame());
	// This point is outside the old 100 x 50 content, so its red can only come from drawing into
	// the new buffer.
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 140, 75));
	EXPECT_EQ((std::vector<std::string>{"v:draw"}), log);
	window->Quit();
}

TEST_F(UpdateCycleTest, BitmapsAndTextGoThroughTheViewState)
{
	TestWindow* window = new TestWindow(BRect(0, 0, 99, 49));
	PaintingView* view = new PaintingView(BRect(10, 10, 89, 39), "v", NULL, kRed);
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(window->Settle());

	BBitmap bitmap(BRect(0, 0, 3, 1), B_RGB32);
	ASSERT_EQ(B_OK, bitmap.InitCheck());
	// The first four pixels are the green top row, the last four the blue bottom row. Running on
	// from one row to the next works because a row is exactly 4 x 4 bytes.
	for (int32 i = 0; i < 8; i++)
		((uint32*)bitmap.Bits())[i] = i < 4 ? 0xff00ff00 : 0xff0000ff;
	float advance = 0;
	ASSERT_TRUE(window->Call([&] {
		// At the pen, at a point, and scaled into a rectangle.
		view->MovePenTo(0, 0);
		view->DrawBitmap(&bitmap);
		view->DrawBitmap(&bitmap, BPoint(10, 0));
		// Doubles the bitmap to 8 x 4. With the view at (10, 10) it covers (30, 10, 37, 13) of the
		// window: rows 10 and 11 green, rows 12 and 13 blue.
		view->DrawBitmap(&bitmap, BRect(0, 0, 3, 1), BRect(20, 0, 27, 3));
		view->MovePenTo(40, 20);
		view->DrawString("ab");
		advance = view->PenLocation().x - 40;
	}));
	// No Settle() is needed first, as drawing outside an update is in the buffer when Call()
	// returns.
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(0x00ff00u, ContentPixel(window, 10, 10));
	EXPECT_EQ(0x0000ffu, ContentPixel(window, 13, 11));
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 14, 10));
	EXPECT_EQ(0x00ff00u, ContentPixel(window, 20, 10));
	EXPECT_EQ(0x00ff00u, ContentPixel(window, 37, 11));
	EXPECT_EQ(0x0000ffu, ContentPixel(window, 37, 12));
	EXPECT_EQ(RGB(kRed), ContentPixel(window, 38, 10));
	EXPECT_FLOAT_EQ(view->StringWidth("ab"), advance);
	EXPECT_GT(advance, 0);
	window->Quit();
}

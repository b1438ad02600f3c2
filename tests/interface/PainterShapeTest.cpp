// The painter's pixel rules: rectangles, frames, lines, curves, triangles,
// patterns, clipping and the view origin.

#include "TestSurface.h"

#include "geometry/Region.h"

#include <math.h>

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Painter;
using BPrivate::Region;

namespace {

// Draws shapes through the fixture's painter on a 48 x 32 white surface and compares the pixels
// with results worked out by hand. A BRect's right and bottom edges are drawn too, while an
// IntRect ends before its own, so BRect(0, 0, 9, 9) is expected as IntRect{0, 0, 10, 10}. Straight
// shapes are mostly compared as whole pictures, curves by bounds, symmetry and sample pixels.
// State set on fState lasts until the test ends, so steps that share a test refill the surface and
// reset what they no longer want.
const uint32 kWhite = 0xffffffff;
// ColorAt drops the fourth byte on this B_RGB32 surface, so the constants are masked with
// 0x00ffffff wherever they are compared with it.
const uint32 kBlack = 0xff000000;

}  // namespace

TEST_F(DrawingTest, FillRectCoversRoundedEdges)
{
	struct Case {
		BRect rect;
		// Edges round to the nearest pixel with halves going up, then right and bottom move one
		// further to become exclusive: 2.3 to 5.5 gives 2 to 6, hence 2 and 7. Rounding can empty
		// a rectangle, as 4.6 and 4.4 become 5 and 4. What remains is cut to the surface, and a
		// NAN edge draws nothing yet still returns B_OK.
		IntRect expected;
	} cases[] = {
		{BRect(0, 0, 9, 9), IntRect{0, 0, 10, 10}},
		{BRect(0.4f, 0.4f, 9.4f, 9.4f), IntRect{0, 0, 10, 10}},
		{BRect(0.5f, 0.5f, 9.5f, 9.5f), IntRect{1, 1, 11, 11}},
		{BRect(2.3f, 3.7f, 5.5f, 6.49f), IntRect{2, 4, 7, 7}},
		{BRect(5, 5, 5, 5), IntRect{5, 5, 6, 6}},
		{BRect(4.6f, 4, 4.4f, 9), IntRect{}},
		{BRect(-3, -3, 2, 2), IntRect{0, 0, 3, 3}},
		{BRect(40, 20, 100, 100), IntRect{40, 20, 48, 32}},
		{BRect(NAN, 0, 5, 5), IntRect{}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.rect.left << ", " << test.rect.top << ", "
										<< test.rect.right << ", " << test.rect.bottom);
		fSurface.Fill(kWhite);
		EXPECT_EQ(fPainter.FillRect(fState, test.rect), B_OK);
		EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, {test.expected}));
		// An empty result has no corner pixel to sample; the picture comparison has already shown
		// that nothing was drawn.
		if (!test.expected.IsEmpty()) {
			EXPECT_EQ(fSurface.ColorAt(test.expected.left, test.expected.top),
				kBlack & 0x00ffffff);
		}
	}
}

TEST_F(DrawingTest, AdjacentFractionalRectsTile)
{
	// Two rectangles sharing a fractional edge value share its pixel
	// column; one starting past it leaves no gap.
	fState.SetHighColor(make_color(255, 0, 0));
	fPainter.FillRect(fState, BRect(0, 0, 10.5f, 3));
	fState.SetHighColor(make_color(0, 0, 255));
	// The edge 10.5 rounds to 11 and 11.5 to 12, so red ends on column 11 and blue starts on
	// column 12.
	fPainter.FillRect(fState, BRect(11.5f, 0, 20, 3));
	for (int32 x = 0; x <= 20; x++)
		EXPECT_NE(fSurface.ColorAt(x, 1), kWhite & 0x00ffffff) << x;
	EXPECT_EQ(fSurface.ColorAt(11, 1), 0xff0000u);
	EXPECT_EQ(fSurface.ColorAt(12, 1), 0x0000ffu);
}

TEST_F(DrawingTest, StrokeRectDrawsTheEdgesWithThePen)
{
	// The expected edges overlap at the corners, which is harmless because PictureOf takes their
	// union.
	EXPECT_EQ(fPainter.StrokeRect(fState, BRect(2, 2, 11, 8)), B_OK);
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32,
			{IntRect{2, 2, 12, 3}, IntRect{2, 8, 12, 9}, IntRect{2, 2, 3, 9},
				IntRect{11, 2, 12, 9}}));

	fSurface.Fill(kWhite);
	fState.SetPenSize(3);
	// A pen of 3 is centred on the edge and adds one pixel on either side: the left edge at column
	// 2 covers columns 1 to 3.
	fPainter.StrokeRect(fState, BRect(2, 2, 11, 8));
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32,
			{IntRect{1, 1, 13, 4}, IntRect{1, 7, 13, 10}, IntRect{1, 1, 4, 10},
				IntRect{10, 1, 13, 10}}));

	fSurface.Fill(kWhite);
	fState.SetPenSize(1);
	// With no height, the four edges fall together into a single row, 11 pixels long.
	fPainter.StrokeRect(fState, BRect(20, 4, 30, 4));
	EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, {IntRect{20, 4, 31, 5}}));
}

TEST_F(DrawingTest, StrokeLineIncludesBothEnds)
{
	fPainter.StrokeLine(fState, BPoint(3, 5), BPoint(12, 5));
	// This line runs upwards, so its start is the bottom pixel: rows 2 to 10 are inked whichever
	// end comes first.
	fPainter.StrokeLine(fState, BPoint(20, 10), BPoint(20, 2));
	// A line without length still draws one pixel.
	fPainter.StrokeLine(fState, BPoint(30, 20), BPoint(30, 20));
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32,
			{IntRect{3, 5, 13, 6}, IntRect{20, 2, 21, 11}, IntRect{30, 20, 31, 21}}));

	fSurface.Fill(kWhite);
	fPainter.StrokeLine(fState, BPoint(0, 0), BPoint(9, 9));
	std::vector<IntRect> diagonal;
	for (int32 i = 0; i < 10; i++)
		diagonal.push_back(IntRect{i, i, i + 1, i + 1});
	EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, diagonal));

	fSurface.Fill(kWhite);
	fState.SetPenSize(3);
	// The wide pen also reaches past the ends: columns 5 to 10 become 4 to 11, and row 5 becomes
	// rows 4 to 6.
	fPainter.StrokeLine(fState, BPoint(5, 5), BPoint(10, 5));
	EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, {IntRect{4, 4, 12, 7}}));
}

TEST_F(DrawingTest, SlantedLineIsTheSameInBothDirections)
{
	// The line falls 13 rows over 39 columns, one row for every three columns, so a column can
	// hold a single pixel.
	fPainter.StrokeLine(fState, BPoint(1, 1), BPoint(40, 14));
	std::string forward = fSurface.Picture(kWhite);
	fSurface.Fill(kWhite);
	fPainter.StrokeLine(fState, BPoint(40, 14), BPoint(1, 1));
	EXPECT_EQ(fSurface.Picture(kWhite), forward);

	// One pixel per column, ends included, moving down by at most one.
	int32 lastRow = 1;
	for (int32 x = 1; x <= 40; x++) {
		int32 inked = 0;
		// A column without ink keeps -1, which fails the row check as well as the count.
		int32 row = -1;
		for (int32 y = 0; y < 32; y++) {
			if (fSurface.ColorAt(x, y) != (kWhite & 0x00ffffff)) {
				inked++;
				row = y;
			}
		}
		EXPECT_EQ(inked, 1) << x;
		EXPECT_TRUE(row == lastRow || row == lastRow + 1) << x;
		lastRow = row;
	}
	// The loop would also accept a line starting on row 2, so both end points are checked by
	// themselves.
	EXPECT_NE(fSurface.ColorAt(1, 1), kWhite & 0x00ffffff);
	EXPECT_NE(fSurface.ColorAt(40, 14), kWhite & 0x00ffffff);
}

TEST_F(DrawingTest, PatternsFollowTheViewOrigin)
{
	// A red low colour makes the pattern's clear bits visible; white would blend into the
	// background.
	fState.SetLowColor(make_color(255, 0, 0));
	fPainter.FillRect(fState, BRect(0, 0, 7, 7), B_MIXED_COLORS);
	// The offset must be odd. A pattern fixed to the surface would give (17, 0) the other colour,
	// while an even offset would look right either way.
	fState.SetOrigin(BPoint(17, 0));
	fPainter.FillRect(fState, BRect(0, 0, 7, 7), B_MIXED_COLORS);
	for (int32 y = 0; y < 8; y++) {
		for (int32 x = 0; x < 8; x++) {
			uint32 expected = (x + y) % 2 == 0 ? 0x000000 : 0xff0000;
			EXPECT_EQ(fSurface.ColorAt(x, y), expected) << x << ", " << y;
			EXPECT_EQ(fSurface.ColorAt(x + 17, y), expected) << x << ", " << y;
		}
	}

	// B_OP_OVER leaves the low side alone; bit 0x80 is the leftmost pixel.
	fSurface.Fill(kWhite);
	fState.SetOrigin(BPoint(0, 0));
	fState.SetDrawingMode(B_OP_OVER);
	pattern leftHalf = {{0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0, 0xf0}};
	fPainter.FillRect(fState, BRect(0, 0, 15, 3), leftHalf);
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32, {IntRect{0, 0, 4, 4}, IntRect{8, 0, 12, 4}}));
}

TEST_F(DrawingTest, DrawingStaysInsideTheClippingRegion)
{
	Region clipping(IntRect{0, 0, 10, 10});
	// The gap in columns 10 to 19 tells clipping to the region itself from clipping to its
	// bounding box.
	clipping.Include(IntRect{20, 0, 30, 10});
	fState.SetClipping(clipping);
	fPainter.FillRect(fState, BRect(0, 0, 47, 31));
	// Row 20 lies below both rectangles, so this line must leave no ink at all.
	fPainter.StrokeLine(fState, BPoint(0, 20), BPoint(47, 20));
	fPainter.FillEllipse(fState, BRect(0, 0, 47, 31));
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32, {IntRect{0, 0, 10, 10}, IntRect{20, 0, 30, 10}}));

	fSurface.Fill(kWhite);
	// An empty region means that nothing may be drawn, not that clipping is off.
	fState.SetClipping(Region());
	fPainter.FillRect(fState, BRect(0, 0, 47, 31));
	EXPECT_EQ(fSurface.Count(kWhite), 48 * 32);
}

TEST_F(DrawingTest, OriginMovesViewCoordinates)
{
	fState.SetOrigin(BPoint(10, 5));
	fPainter.FillRect(fState, BRect(0, 0, 4, 4));
	fPainter.StrokeLine(fState, BPoint(0, 10), BPoint(4, 10));
	EXPECT_EQ(fSurface.Picture(kWhite),
		PictureOf(48, 32, {IntRect{10, 5, 15, 10}, IntRect{10, 15, 15, 16}}));

	fSurface.Fill(kWhite);
	// The origin is added before rounding: edges 0 and 4 become 0.5 and 4.5, which round to 1 and
	// 5, so columns 1 to 5 are filled.
	fState.SetOrigin(BPoint(0.5f, 0));
	fPainter.FillRect(fState, BRect(0, 0, 4, 4));
	EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, {IntRect{1, 0, 6, 5}}));
}

TEST_F(DrawingTest, EllipsesAndRoundRectsTouchTheirEdges)
{
	fPainter.FillEllipse(fState, BRect(4, 4, 24, 14));
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{4, 4, 25, 15}));
	EXPECT_EQ(fSurface.ColorAt(4, 4), kWhite & 0x00ffffff);
	for (int32 y = 4; y <= 14; y++) {
		for (int32 x = 4; x <= 24; x++) {
			// The ellipse's centre is (14, 9), so x mirrors to 28 - x and y to 18 - y.
			EXPECT_EQ(fSurface.ColorAt(x, y), fSurface.ColorAt(28 - x, y)) << x << ", " << y;
			EXPECT_EQ(fSurface.ColorAt(x, y), fSurface.ColorAt(x, 18 - y)) << x << ", " << y;
		}
	}
	std::string filled = fSurface.Picture(kWhite);

	fSurface.Fill(kWhite);
	fPainter.StrokeEllipse(fState, BRect(4, 4, 24, 14));
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{4, 4, 25, 15}));
	EXPECT_EQ(fSurface.ColorAt(14, 9), kWhite & 0x00ffffff);
	std::string stroked = fSurface.Picture(kWhite);
	// Both pictures have the same size and row breaks, so one index names the same pixel in each.
	for (size_t i = 0; i < stroked.size(); i++) {
		if (stroked[i] == '#') {
			EXPECT_EQ(filled[i], '#') << "stroke outside the fill at " << i;
		}
	}

	fSurface.Fill(kWhite);
	fPainter.FillRoundRect(fState, BRect(2, 2, 30, 20), 5, 5);
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{2, 2, 31, 21}));
	EXPECT_EQ(fSurface.ColorAt(2, 2), kWhite & 0x00ffffff);
	// Column 16 and row 11 are the middles of the top and left sides, well away from the rounded
	// corners.
	EXPECT_EQ(fSurface.ColorAt(16, 2), 0u);
	EXPECT_EQ(fSurface.ColorAt(2, 11), 0u);

	fSurface.Fill(kWhite);
	fPainter.StrokeRoundRect(fState, BRect(2, 2, 30, 20), 5, 5);
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{2, 2, 31, 21}));
	EXPECT_EQ(fSurface.ColorAt(16, 2), 0u);
	EXPECT_EQ(fSurface.ColorAt(16, 3), kWhite & 0x00ffffff);
	EXPECT_EQ(fSurface.ColorAt(2, 2), kWhite & 0x00ffffff);
}

TEST_F(DrawingTest, TriangleCoversItsInsideAndEdges)
{
	fPainter.FillTriangle(fState, BPoint(2, 2), BPoint(20, 2), BPoint(2, 20));
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{2, 2, 21, 21}));
	for (int32 y = 2; y <= 20; y++) {
		// The hypotenuse x + y = 22 is on the pixels' centres.
		for (int32 x = 0; x < 48; x++) {
			// Row 2 is filled from column 2 to 20, and row 20 only at column 2.
			bool inside = x >= 2 && x <= 22 - y;
			EXPECT_EQ(fSurface.ColorAt(x, y) == 0, inside) << x << ", " << y;
		}
	}
}

TEST_F(DrawingTest, HugeShapesCostOnlyWhatIsVisible)
{
	fPainter.FillEllipse(fState, BRect(-1e8f, -1e8f, 1e8f, 1e8f));
	EXPECT_EQ(fSurface.Count(kBlack), 48 * 32);

	fSurface.Fill(kWhite);
	// Floats near 1e8 are 8 apart, yet the visible part must still be the exact diagonal from (0,
	// 0) to (31, 31).
	fPainter.StrokeLine(fState, BPoint(-1e8f, -1e8f), BPoint(1e8f, 1e8f));
	std::vector<IntRect> diagonal;
	for (int32 i = 0; i < 32; i++)
		diagonal.push_back(IntRect{i, i, i + 1, i + 1});
	EXPECT_EQ(fSurface.Picture(kWhite), PictureOf(48, 32, diagonal));

	fSurface.Fill(kWhite);
	fState.SetPenSize(1e9f);
	EXPECT_EQ(fPainter.StrokeRoundRect(fState, BRect(-1e7f, 3, 1e7f, 1e7f), 1e6f, 1e6f), B_OK);
	// Only a return from this call is required; what it draws is not compared.
	fPainter.StrokeLine(fState, BPoint(NAN, 0), BPoint(4, 4));
}

TEST(PainterTest, ReportsWhatItCannotDo)
{
	Painter painter;
	DrawState state;
	EXPECT_EQ(painter.FillRect(state, BRect(0, 0, 3, 3)), B_NO_INIT);
	EXPECT_EQ(painter.SetTarget(BPrivate::Surface()), B_BAD_VALUE);
	uint32 pixels[4] = {0, 0, 0, 0};
	// Two 32-bit pixels need 8 bytes a row, so a row length of 4 is refused.
	EXPECT_EQ(painter.SetTarget(BPrivate::Surface(pixels, 2, 2, 4, B_RGB32)), B_BAD_VALUE);
	EXPECT_EQ(painter.SetTarget(BPrivate::Surface(pixels, 2, 2, 8, B_CMAP8)), B_BAD_VALUE);
	ASSERT_EQ(painter.SetTarget(BPrivate::Surface(pixels, 2, 2, 8, B_RGB32)), B_OK);
	state.SetDrawingMode(B_OP_SELECT);
	EXPECT_EQ(painter.FillRect(state, BRect(0, 0, 1, 1)), B_UNSUPPORTED);
	// The unsupported mode is still set, but the invalid bitmap is what gets reported.
	EXPECT_EQ(painter.DrawBitmap(state, BPrivate::Surface(), BPoint(0, 0)), B_BAD_VALUE);
	// None of the refused calls may have written to the target.
	for (uint32 pixel : pixels)
		EXPECT_EQ(pixel, 0u);
}

// IntRect: the half-open convention, and both rules from the platform's
// inclusive BRect and the one back.
#include "geometry/IntRect.h"

#include <gtest/gtest.h>

#include <math.h>

#include <ostream>

using BPrivate::IntRect;
using BPrivate::RoundToPixel;

namespace BPrivate {

// How a failing expectation shows a rectangle.
std::ostream& operator<<(std::ostream& out, const IntRect& rect)
{
	return out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", "
			   << rect.bottom << "}";
}

}  // namespace BPrivate

namespace {

const float kHuge = 1e30f;

}  // namespace

TEST(IntRectTest, EdgesAreHalfOpen)
{
	IntRect rect{-3, -2, 2, 4};
	EXPECT_EQ(rect.Width(), 5);
	EXPECT_EQ(rect.Height(), 6);
	EXPECT_TRUE(rect.Contains(-3, -2));
	EXPECT_TRUE(rect.Contains(1, 3));
	EXPECT_FALSE(rect.Contains(2, 0)) << "the right edge is not in";
	EXPECT_FALSE(rect.Contains(0, 4)) << "the bottom edge is not in";
	EXPECT_FALSE(rect.Contains(-4, 0));

	EXPECT_TRUE(IntRect{}.IsEmpty());
	EXPECT_TRUE((IntRect{5, 5, 5, 9}.IsEmpty())) << "no column";
	EXPECT_TRUE((IntRect{5, 5, 9, 5}.IsEmpty())) << "no row";
	EXPECT_TRUE((IntRect{5, 5, 4, 9}.IsEmpty()));
	EXPECT_FALSE((IntRect{5, 5, 6, 6}.IsEmpty())) << "one pixel";
	EXPECT_FALSE((IntRect{5, 5, 5, 9}.Contains(5, 5)));

	EXPECT_EQ(rect.OffsetBy(3, -4), (IntRect{0, -6, 5, 0}));
	EXPECT_EQ(rect.InsetBy(1, 2), (IntRect{-2, 0, 1, 2}));
	EXPECT_EQ(rect.InsetBy(-1, -1), (IntRect{-4, -3, 3, 5}));
	EXPECT_TRUE(rect.InsetBy(3, 0).IsEmpty()) << "inset past its middle";
}

TEST(IntRectTest, Intersections)
{
	const IntRect square{0, 0, 10, 10};
	struct Case {
		const char* what;
		IntRect other;
		IntRect expected;
	} cases[] = {
		{"empty", IntRect{}, IntRect{}},
		{"empty inside", IntRect{4, 4, 4, 8}, IntRect{}},
		{"touching on the right", IntRect{10, 0, 20, 10}, IntRect{}},
		{"touching below", IntRect{0, 10, 10, 20}, IntRect{}},
		{"touching at a corner", IntRect{10, 10, 20, 20}, IntRect{}},
		{"one column over", IntRect{9, 0, 20, 10}, IntRect{9, 0, 10, 10}},
		{"overlapping", IntRect{5, -5, 15, 5}, IntRect{5, 0, 10, 5}},
		{"contained", IntRect{2, 3, 4, 5}, IntRect{2, 3, 4, 5}},
		{"containing", IntRect{-5, -5, 15, 15}, square},
		{"the same", square, square},
		{"apart", IntRect{20, 20, 30, 30}, IntRect{}},
		{"negative", IntRect{-10, -10, 1, 1}, IntRect{0, 0, 1, 1}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		EXPECT_EQ(square.Intersect(test.other), test.expected);
		EXPECT_EQ(test.other.Intersect(square), test.expected);
	}
	EXPECT_EQ((IntRect{-10, -10, -2, -2}.Intersect(IntRect{-5, -20, 0, -4})),
		(IntRect{-5, -10, -2, -4}));
}

TEST(IntRectTest, WireRectanglesNamePixels)
{
	// FromBRect: the pixels floor(left) ... floor(right), edges included.
	struct Case {
		BRect rect;
		IntRect expected;
	} cases[] = {
		{BRect(0, 0, 9, 9), IntRect{0, 0, 10, 10}},
		{BRect(5, 5, 5, 5), IntRect{5, 5, 6, 6}},
		{BRect(0.7f, 0.2f, 9.9f, 9.5f), IntRect{0, 0, 10, 10}},
		{BRect(-3.5f, -2, -1, -0.5f), IntRect{-4, -2, 0, 0}},
		{BRect(-10, -10, -10, -10), IntRect{-10, -10, -9, -9}},
		{BRect(), IntRect{}},
		{BRect(5, 5, 4, 9), IntRect{}},
		{BRect(NAN, 0, 5, 5), IntRect{}},
		{BRect(0, 0, INFINITY, 5), IntRect{}},
		{BRect(-kHuge, -kHuge, kHuge, kHuge),
			IntRect{-(1 << 24), -(1 << 24), (1 << 24) + 1, (1 << 24) + 1}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.rect.left << ", " << test.rect.top << ", "
										<< test.rect.right << ", " << test.rect.bottom);
		EXPECT_EQ(IntRect::FromBRect(test.rect), test.expected);
	}
}

TEST(IntRectTest, DrawingRectanglesCoverPixelCentres)
{
	// Covering: RoundToPixel(left) ... RoundToPixel(right), edges included.
	struct Case {
		BRect rect;
		BPoint origin;
		IntRect expected;
	} cases[] = {
		{BRect(0, 0, 9, 9), BPoint(0, 0), IntRect{0, 0, 10, 10}},
		{BRect(0.4f, 0.4f, 9.4f, 9.4f), BPoint(0, 0), IntRect{0, 0, 10, 10}},
		{BRect(0.5f, 0.5f, 9.5f, 9.5f), BPoint(0, 0), IntRect{1, 1, 11, 11}},
		{BRect(4.4f, 4, 4.6f, 9), BPoint(0, 0), IntRect{4, 4, 6, 10}},
		{BRect(4.6f, 4, 4.4f, 9), BPoint(0, 0), IntRect{}},
		{BRect(4.6f, 4, 4.9f, 9), BPoint(0, 0), IntRect{5, 4, 6, 10}},
		{BRect(0, 0, 9, 9), BPoint(-20.5f, 3), IntRect{-20, 3, -10, 13}},
		{BRect(-1.5f, -1.6f, -0.6f, -0.5f), BPoint(0, 0), IntRect{-1, -2, 0, 1}},
		{BRect(), BPoint(0, 0), IntRect{}},
		{BRect(NAN, 0, 5, 5), BPoint(0, 0), IntRect{}},
		{BRect(0, 0, 5, 5), BPoint(0, NAN), IntRect{}},
		{BRect(-kHuge, 0, kHuge, 0), BPoint(0, 0), IntRect{-(1 << 28), 0, (1 << 28) + 1, 1}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message()
			<< test.rect.left << ", " << test.rect.top << ", " << test.rect.right << ", "
			<< test.rect.bottom << " at " << test.origin.x << ", " << test.origin.y);
		EXPECT_EQ(IntRect::Covering(test.rect, test.origin), test.expected);
	}

	bool valid = true;
	EXPECT_EQ(RoundToPixel(2.5f, &valid), 3);
	EXPECT_EQ(RoundToPixel(-2.5f, &valid), -2);
	EXPECT_TRUE(valid);
	EXPECT_EQ(RoundToPixel(NAN, &valid), 0);
	EXPECT_FALSE(valid);
}

TEST(IntRectTest, BackToInclusiveBRects)
{
	struct Case {
		IntRect rect;
		BRect expected;
	} cases[] = {
		{IntRect{0, 0, 10, 10}, BRect(0, 0, 9, 9)},
		{IntRect{5, 5, 6, 6}, BRect(5, 5, 5, 5)},
		{IntRect{-4, -2, 0, 0}, BRect(-4, -2, -1, -1)},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << test.rect);
		EXPECT_EQ(test.rect.ToBRect(), test.expected);
		// Both rules give back the pixels of an integer BRect.
		EXPECT_EQ(IntRect::FromBRect(test.rect.ToBRect()), test.rect);
		EXPECT_EQ(IntRect::Covering(test.rect.ToBRect()), test.rect);
	}
	EXPECT_FALSE(IntRect{}.ToBRect().IsValid());
}

// Region: set operations on pixels, kept as disjoint half-open rectangles.
#include "geometry/Region.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using BPrivate::IntRect;
using BPrivate::Region;

namespace {

// The region's rectangles, for comparing with a list.
std::vector<IntRect> RectsOf(const Region& region)
{
	std::vector<IntRect> rects;
	for (int32 i = 0; i < region.CountRects(); i++)
		rects.push_back(region.RectAt(i));
	return rects;
}

}  // namespace

TEST(RegionTest, SetOperations)
{
	Region region(IntRect{0, 0, 10, 10});
	region.Include(IntRect{5, 5, 15, 15});
	EXPECT_EQ(region.Bounds(), (IntRect{0, 0, 15, 15}));
	EXPECT_EQ(region.Area(), 100 + 100 - 25);
	EXPECT_TRUE(region.Contains(12, 12));
	EXPECT_FALSE(region.Contains(12, 2));
	EXPECT_FALSE(region.Contains(15, 14)) << "the right edge is not in";

	region.Exclude(IntRect{0, 0, 15, 5});
	EXPECT_EQ(region.Bounds(), (IntRect{0, 5, 15, 15}));
	region.IntersectWith(IntRect{8, 0, 21, 7});
	EXPECT_EQ(RectsOf(region), (std::vector<IntRect>{{8, 5, 15, 7}}));
	EXPECT_EQ(region.RectAt(1), IntRect{});
	EXPECT_EQ(region.RectAt(-1), IntRect{});

	region.OffsetBy(-8, -5);
	EXPECT_EQ(region, Region(IntRect{0, 0, 7, 2}));

	// Overlapping boxes make their union.
	pixman_box32_t boxes[] = {{0, 0, 10, 2}, {5, 0, 20, 2}, {0, 2, 20, 4}};
	ASSERT_EQ(region.SetToBoxes(boxes, 3), B_OK);
	EXPECT_EQ(region, Region(IntRect{0, 0, 20, 4}));
	ASSERT_EQ(region.SetToBoxes(boxes, 0), B_OK);
	EXPECT_TRUE(region.IsEmpty());
}

TEST(RegionTest, EdgeCases)
{
	const IntRect square{0, 0, 10, 10};
	struct Case {
		const char* what;
		IntRect other;
		int64 unionArea;
		std::vector<IntRect> intersection;
		std::vector<IntRect> difference;  // square without other
	} cases[] = {
		{"empty", IntRect{}, 100, {}, {square}},
		{"empty, not at the origin", IntRect{3, 3, 3, 8}, 100, {}, {square}},
		{"touching on the right", IntRect{10, 0, 20, 10}, 200, {}, {square}},
		{"touching below", IntRect{0, 10, 10, 20}, 200, {}, {square}},
		{"overlapping", IntRect{5, 5, 15, 15}, 175, {{5, 5, 10, 10}},
			{{0, 0, 10, 5}, {0, 5, 5, 10}}},
		{"contained", IntRect{2, 2, 8, 8}, 100, {{2, 2, 8, 8}},
			{{0, 0, 10, 2}, {0, 2, 2, 8}, {8, 2, 10, 8}, {0, 8, 10, 10}}},
		{"containing", IntRect{-5, -5, 15, 15}, 400, {square}, {}},
		{"negative", IntRect{-10, -10, 2, 1}, 12 * 11 + 100 - 2, {{0, 0, 2, 1}},
			{{2, 0, 10, 1}, {0, 1, 10, 10}}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		Region both(square);
		EXPECT_EQ(both.Include(test.other), B_OK);
		EXPECT_EQ(both.Area(), test.unionArea);

		Region common(square);
		EXPECT_EQ(common.IntersectWith(test.other), B_OK);
		EXPECT_EQ(RectsOf(common), test.intersection);
		Region withRegion(square);
		withRegion.IntersectWith(Region(test.other));
		EXPECT_EQ(withRegion, common);

		Region rest(square);
		EXPECT_EQ(rest.Exclude(test.other), B_OK);
		EXPECT_EQ(RectsOf(rest), test.difference);
	}

	// Rectangles that touch join into one: no pixel is counted twice.
	Region row(IntRect{0, 0, 10, 10});
	row.Include(IntRect{10, 0, 20, 10});
	EXPECT_EQ(RectsOf(row), (std::vector<IntRect>{{0, 0, 20, 10}}));

	Region empty;
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_EQ(empty.Bounds(), IntRect{});
	EXPECT_EQ(empty.Area(), 0);
	EXPECT_EQ(empty.CountRects(), 0);
	EXPECT_TRUE(Region(IntRect{4, 4, 2, 8}).IsEmpty());

	Region negative(IntRect{-10, -10, -5, -5});
	EXPECT_TRUE(negative.Contains(-10, -10));
	EXPECT_FALSE(negative.Contains(-5, -5));
	negative.OffsetBy(10, 10);
	EXPECT_EQ(negative.Bounds(), (IntRect{0, 0, 5, 5}));
}

TEST(RegionTest, CopiesAreIndependentAndMovesLeaveNothing)
{
	Region original(IntRect{0, 0, 4, 4});
	Region copy(original);
	copy.Include(IntRect{10, 10, 12, 12});
	EXPECT_EQ(original, Region(IntRect{0, 0, 4, 4}));
	EXPECT_NE(copy, original);

	Region assigned;
	assigned = copy;
	EXPECT_EQ(assigned, copy);

	Region moved(std::move(copy));
	EXPECT_TRUE(copy.IsEmpty());
	EXPECT_EQ(moved.Area(), 16 + 4);
	assigned = std::move(moved);
	EXPECT_TRUE(moved.IsEmpty());
	EXPECT_EQ(assigned.Area(), 20);
}

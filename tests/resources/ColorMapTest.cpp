// The system colour map: its layout, and its tables from colours to indexes
// against a search of every entry.

#include <ColorMap.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the system colour map's fixed entries literally and its lookup tables by brute force. For
// a wanted colour, the squared RGB distance to the entry a table names must equal the smallest
// distance found over all opaque entries. Distances are compared instead of indexes because some
// colours occur twice, such as black at 0 and 216.
int32 Distance(const rgb_color& color, int32 red, int32 green, int32 blue)
{
	int32 dr = color.red - red, dg = color.green - green, db = color.blue - blue;
	return dr * dr + dg * dg + db * db;
}

int32 NearestDistance(const color_map* map, int32 red, int32 green, int32 blue)
{
	int32 best = INT32_MAX;
	// Stops before 255, the transparent entry, so that it can't win as a nearest colour.
	for (int32 i = 0; i < 255; i++)
		best = std::min(best, Distance(map->color_list[i], red, green, blue));
	return best;
}

TEST(ColorMapTest, CubeGreysAndFixedColoursAndTransparency)
{
	const color_map* map = system_colors();
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(system_colors(), map);
	EXPECT_EQ(map->id, 0);

	const uint8 levels[] = {0, 51, 102, 153, 204, 255};
	for (int32 r = 0; r < 6; r++) {
		for (int32 g = 0; g < 6; g++) {
			for (int32 b = 0; b < 6; b++) {
				// Blue varies fastest: r = 1, g = 2, b = 3 gives index 36 + 12 + 3 = 51, the
				// colour (51, 102, 153).
				ASSERT_EQ(map->color_list[36 * r + 6 * g + b],
					make_color(levels[r], levels[g], levels[b]));
			}
		}
	}
	EXPECT_EQ(map->color_list[216], make_color(0, 0, 0));
	EXPECT_EQ(map->color_list[247], make_color(255, 255, 255));
	// Starts at 217 because each grey is compared with the one before it.
	for (int32 i = 217; i < 248; i++) {
		const rgb_color& grey = map->color_list[i];
		EXPECT_GT(grey.red, map->color_list[i - 1].red) << i;
		EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue) << i;
	}
	EXPECT_EQ(map->color_list[248], make_color(216, 216, 216));
	EXPECT_EQ(map->color_list[249], make_color(51, 102, 152));
	EXPECT_EQ(map->color_list[B_TRANSPARENT_MAGIC_CMAP8], make_color(0x77, 0x74, 0x77, 0));
	for (int32 i = 0; i < 255; i++)
		ASSERT_EQ(map->color_list[i].alpha, 255) << i;
}

TEST(ColorMapTest, IndexMapGivesTheNearestOpaqueColour)
{
	const color_map* map = system_colors();
	for (int32 c = 0; c < 32768; c++) {
		int32 red = (c >> 10) & 31, green = (c >> 5) & 31, blue = c & 31;
		// Widens five bits to eight by repeating the top three at the bottom, so the ends of the
		// range are kept: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
		red = (red << 3) | (red >> 2);
		green = (green << 3) | (green >> 2);
		blue = (blue << 3) | (blue >> 2);
		uint8 index = map->index_map[c];
		ASSERT_NE(index, B_TRANSPARENT_MAGIC_CMAP8) << c;
		ASSERT_EQ(Distance(map->color_list[index], red, green, blue),
			NearestDistance(map, red, green, blue))
			<< c;
	}
	// Pins down the ties that distances leave open: black and white resolve to the cube's 0 and
	// 215, not to the greys' 216 and 247.
	EXPECT_EQ(map->index_map[0], 0);
	EXPECT_EQ(map->index_map[0x7fff], 215);
}

TEST(ColorMapTest, InversionMapInvertsEachIndex)
{
	const color_map* map = system_colors();
	EXPECT_EQ(map->inversion_map[0], 215);
	EXPECT_EQ(map->inversion_map[215], 0);
	EXPECT_EQ(map->inversion_map[B_TRANSPARENT_MAGIC_CMAP8], B_TRANSPARENT_MAGIC_CMAP8);
	for (int32 i = 0; i < 255; i++) {
		const rgb_color& color = map->color_list[i];
		uint8 inverse = map->inversion_map[i];
		ASSERT_NE(inverse, B_TRANSPARENT_MAGIC_CMAP8);
		ASSERT_EQ(Distance(map->color_list[inverse], 255 - color.red, 255 - color.green,
					  255 - color.blue),
			NearestDistance(map, 255 - color.red, 255 - color.green, 255 - color.blue))
			<< i;
	}
}

}  // namespace

// The system colour map (see ColorMap.h for its layout).

#include <ColorMap.h>

namespace {

const uint8 kCubeLevels[6] = {0, 51, 102, 153, 204, 255};
const int32 kCubeSize = 216;
const int32 kGreyStart = 216;
const int32 kGreyCount = 32;
const int32 kFixedStart = 248;
const rgb_color kFixedColors[] = {
	{216, 216, 216, 255},  // panel background
	{51, 102, 152, 255},  // desktop
	{255, 203, 0, 255},  // window tab
	{0, 0, 229, 255},  // keyboard navigation
	{255, 255, 216, 255},  // tooltip background
	{245, 245, 245, 255},  // shine
	{96, 96, 96, 255},  // shadow
};
static_assert(kFixedStart + sizeof(kFixedColors) / sizeof(kFixedColors[0]) == 255);

int32 Distance(const rgb_color& a, int32 red, int32 green, int32 blue)
{
	int32 dr = a.red - red, dg = a.green - green, db = a.blue - blue;
	return dr * dr + dg * dg + db * db;
}

// The cube's nearest level to each channel value: the nearest cube colour
// is the one of the nearest level in each channel.
int32 NearestLevel(int32 value)
{
	return (value + 25) / 51;
}

// The opaque index nearest to the colour; on a tie the lower index.
uint8 NearestIndex(const color_map& map, int32 red, int32 green, int32 blue)
{
	int32 best = 36 * NearestLevel(red) + 6 * NearestLevel(green) + NearestLevel(blue);
	int32 bestDistance = Distance(map.color_list[best], red, green, blue);
	for (int32 i = kGreyStart; i < 255; i++) {
		int32 distance = Distance(map.color_list[i], red, green, blue);
		if (distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	return (uint8)best;
}

color_map* MakeMap()
{
	color_map* map = new color_map;
	map->id = 0;
	for (int32 i = 0; i < kCubeSize; i++) {
		map->color_list[i] = make_color(kCubeLevels[i / 36], kCubeLevels[(i / 6) % 6],
			kCubeLevels[i % 6]);
	}
	for (int32 i = 0; i < kGreyCount; i++) {
		uint8 level = (uint8)((i * 255 + 15) / 31);
		map->color_list[kGreyStart + i] = make_color(level, level, level);
	}
	for (int32 i = kFixedStart; i < 255; i++)
		map->color_list[i] = kFixedColors[i - kFixedStart];
	map->color_list[B_TRANSPARENT_MAGIC_CMAP8] = make_color(0x77, 0x74, 0x77, 0);

	for (int32 i = 0; i < 255; i++) {
		const rgb_color& color = map->color_list[i];
		map->inversion_map[i] = NearestIndex(*map, 255 - color.red, 255 - color.green,
			255 - color.blue);
	}
	map->inversion_map[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_MAGIC_CMAP8;

	for (int32 i = 0; i < 32768; i++) {
		// Each 5-bit channel widened to 8 bits as the screen widens it.
		int32 red = (i >> 10) & 31, green = (i >> 5) & 31, blue = i & 31;
		map->index_map[i] = NearestIndex(*map, (red << 3) | (red >> 2),
			(green << 3) | (green >> 2), (blue << 3) | (blue >> 2));
	}
	return map;
}

}  // namespace

const color_map* system_colors()
{
	static const color_map* map = MakeMap();
	return map;
}

// WriteIconPng: an icon grid to an RGBA PNG file, with libpng.

#include "IconPng.h"

#include "ColorMap.h"
#include "IconGrid.h"

#include <AtomicFile.h>
#include <PngImage.h>

#include <errno.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <vector>

// Reads a grid file, has IconGrid turn it into colour map indices, expands these to scaled RGBA
// pixels, and encodes them in memory before replacing the target. A bad grid or a failed encoding
// therefore leaves an existing PNG untouched.
status_t WriteIconPng(const std::string& gridPath, int32 size, int32 scale,
	const std::string& pngPath, std::string* why)
{
	if (size <= 0 || size > 256 || scale <= 0 || scale > 16) {
		*why = "the size must be 1 to 256 and the scale 1 to 16";
		return B_BAD_VALUE;
	}
	std::ifstream input(gridPath, std::ios::binary);
	if (!input) {
		*why = "cannot read " + gridPath + ": " + strerror(errno);
		return B_ENTRY_NOT_FOUND;
	}
	std::stringstream text;
	text << input.rdbuf();
	IconGrid grid;
	if (grid.Parse(text.str(), size, gridPath) != B_OK) {
		*why = grid.Error();
		return B_BAD_DATA;
	}

	const color_map* map = system_colors();
	int32 side = size * scale;
	// With both limits at their highest, side is 256 * 16 = 4096 and the buffer takes 64 MiB.
	std::vector<uint8> rgba((size_t)side * side * 4);
	for (int32 y = 0; y < side; y++) {
		for (int32 x = 0; x < side; x++) {
			// Integer division repeats a grid pixel across its square: with size 16 and scale 2, x
			// 5 and y 3 read pixel 1 * 16 + 2 = 18.
			uint8 index = grid.Pixels()[(size_t)(y / scale) * size + x / scale];
			const rgb_color& color = map->color_list[index];
			uint8* pixel = rgba.data() + ((size_t)y * side + x) * 4;
			pixel[0] = color.red;
			pixel[1] = color.green;
			pixel[2] = color.blue;
			pixel[3] = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
		}
	}

	// These pointers lead into rgba, so it must not be resized or destroyed before EncodePng
	// returns.
	std::vector<const uint8*> rows;
	for (int32 y = 0; y < side; y++)
		rows.push_back(rgba.data() + (size_t)y * side * 4);
	PngEncoding encoding;
	encoding.width = side;
	encoding.height = side;
	encoding.layout = PngLayout::kRgba;
	encoding.rows = rows.data();
	std::vector<uint8> encoded;
	status_t status = EncodePng(encoding, &encoded);
	if (status == B_OK)
		status = BPrivate::ReplaceFile(pngPath.c_str(), encoded.data(), encoded.size(), 0644);
	if (status != B_OK) {
		*why = "cannot write " + pngPath + ": " + strerror(status);
		return status;
	}
	return B_OK;
}

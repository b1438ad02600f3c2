// WriteIconPng: an icon grid to an RGBA PNG file, with libpng.

#include "IconPng.h"

#include "ColorMap.h"
#include "IconGrid.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool WritePng(FILE* file, const std::vector<uint8>& rgba, int32 side)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	if (png == NULL)
		return false;
	png_infop info = png_create_info_struct(png);
	if (info == NULL) {
		png_destroy_write_struct(&png, NULL);
		return false;
	}
	// Only plain data lives across the jump.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int32 row = 0; row < side; row++)
		png_write_row(png, rgba.data() + (size_t)row * side * 4);
	png_write_end(png, NULL);
	png_destroy_write_struct(&png, &info);
	return true;
}

}  // namespace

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
	std::vector<uint8> rgba((size_t)side * side * 4);
	for (int32 y = 0; y < side; y++) {
		for (int32 x = 0; x < side; x++) {
			uint8 index = grid.Pixels()[(size_t)(y / scale) * size + x / scale];
			const rgb_color& color = map->color_list[index];
			uint8* pixel = rgba.data() + ((size_t)y * side + x) * 4;
			pixel[0] = color.red;
			pixel[1] = color.green;
			pixel[2] = color.blue;
			pixel[3] = index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255;
		}
	}

	std::string temporary = pngPath + ".tmp";
	FILE* file = fopen(temporary.c_str(), "wb");
	if (file == NULL) {
		*why = "cannot write " + temporary + ": " + strerror(errno);
		return B_ERROR;
	}
	bool written = WritePng(file, rgba, side);
	written = fclose(file) == 0 && written;
	if (!written || rename(temporary.c_str(), pngPath.c_str()) != 0) {
		unlink(temporary.c_str());
		*why = "cannot write " + pngPath;
		return B_ERROR;
	}
	return B_OK;
}

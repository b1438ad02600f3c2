// PNG output with libpng.

#include "PngWriter.h"

#include <png.h>
#include <stdio.h>

#include <vector>

// Encodes a surface row by row as 8-bit RGBA, unpacking each 32-bit pixel into the byte order that
// PNG expects.
status_t WritePng(const char* path, const BPrivate::Surface& surface)
{
	if (!surface.IsValid())
		return B_BAD_VALUE;
	FILE* file = fopen(path, "wb");
	if (file == NULL)
		return B_IO_ERROR;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	// libpng reports an error by jumping back here, where setjmp then returns nonzero, so a failed
	// setup and a later write error both take this branch.
	if (info == NULL || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, info != NULL ? &info : NULL);
		fclose(file);
		return B_IO_ERROR;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, surface.width, surface.height, 8, PNG_COLOR_TYPE_RGBA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	std::vector<png_byte> row((size_t)surface.width * 4);
	for (int32 y = 0; y < surface.height; y++) {
		const uint32* pixels = surface.Row(y);
		for (int32 x = 0; x < surface.width; x++) {
			// A pixel 0x80ff4020 with alpha becomes the bytes ff, 40, 20, 80.
			row[x * 4 + 0] = (pixels[x] >> 16) & 0xff;
			row[x * 4 + 1] = (pixels[x] >> 8) & 0xff;
			row[x * 4 + 2] = pixels[x] & 0xff;
			row[x * 4 + 3] = surface.HasAlpha() ? pixels[x] >> 24 : 0xff;
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, NULL);
	png_destroy_write_struct(&png, &info);
	fclose(file);
	return B_OK;
}

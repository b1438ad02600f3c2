// PNG files of B_RGB32 pixels, through libpng: the control tool's
// screenshots, and what tests read back.
#ifndef PNG_IMAGE_H
#define PNG_IMAGE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

struct PngImage {
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> pixels;  // B_RGB32 (0x00RRGGBB), rows of width pixels

	uint32 PixelAt(int32 x, int32 y) const { return pixels[(size_t)y * width + x]; }
};

// Writes an opaque RGB PNG of the pixels (stride bytes per row), replacing
// the file atomically. B_OK, B_BAD_VALUE, or the error of writing.
status_t WritePng(const std::string& path, int32 width, int32 height, const uint32* pixels,
	int32 stride);

// Reads a PNG of any colour type into B_RGB32 pixels (alpha dropped).
// B_BAD_DATA for a file that is not a PNG it can decode, or larger than
// 8192 x 8192; B_ENTRY_NOT_FOUND.
status_t ReadPng(const std::string& path, PngImage* image);
status_t ReadPng(const uint8* data, size_t size, PngImage* image);

#endif  // PNG_IMAGE_H

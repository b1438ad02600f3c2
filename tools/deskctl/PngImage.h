// PNG files through libpng: the control tool's screenshots, the images
// tests write and what they read back.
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

// The layouts a PNG's rows may have (8 bits a sample unless said).
enum class PngLayout {
	kGray,
	kGrayAlpha,
	kRgb,
	kRgba,
	kRgba16,  // 16 bits a sample, most significant byte first
	kPalette,  // one index a pixel into palette, alpha through tRNS
};

// What EncodePng writes: rows of bytes already in the layout.
struct PngEncoding {
	int32 width = 0;
	int32 height = 0;
	PngLayout layout = PngLayout::kRgb;
	bool interlaced = false;
	const uint8* const* rows = NULL;  // height rows
	// kPalette: paletteSize RGB triples and as many alpha values.
	const uint8* palette = NULL;
	const uint8* paletteAlpha = NULL;
	int32 paletteSize = 0;
};

// The one PNG encoder: appends the file's bytes to out. B_BAD_VALUE for a
// size outside 1 .. 8192 or missing rows or palette, B_NO_MEMORY.
status_t EncodePng(const PngEncoding& encoding, std::vector<uint8>* out);

// Writes a PNG of B_RGB32 pixels (stride bytes per row), opaque RGB, or
// RGBA with the pixels' alpha when withAlpha, replacing the file
// atomically (AtomicFile.h). B_OK, B_BAD_VALUE, or the error of writing.
status_t WritePng(const std::string& path, int32 width, int32 height, const uint32* pixels,
	int32 stride, bool withAlpha = false);

// Reads a PNG of any colour type into B_RGB32 pixels (alpha dropped).
// B_BAD_DATA for a file that is not a PNG it can decode, or larger than
// 8192 x 8192; B_ENTRY_NOT_FOUND.
status_t ReadPng(const std::string& path, PngImage* image);
status_t ReadPng(const uint8* data, size_t size, PngImage* image);

#endif  // PNG_IMAGE_H

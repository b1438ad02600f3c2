// Image files for the desktop tests, written with libpng (through the
// system's PNG encoder, PngImage.h) and libjpeg, so the decoders are
// checked against the reference encoders.
//
// Pixels are given as 0xAARRGGBB values, row after row.
#ifndef TEST_IMAGES_H
#define TEST_IMAGES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace test_images {

enum class PngKind {
	kRgba8,
	kRgb8,  // alpha dropped
	kGray8,  // the green channel as grey, alpha dropped
	kGrayAlpha8,  // the green channel as grey, with alpha
	kRgba16,  // every 8-bit value v stored as v * 257
	kPalette  // a palette of the distinct colours, alpha through tRNS
};

// False when the file could not be written.
bool WritePng(const std::string& path, int width, int height,
	const std::vector<uint32_t>& pixels, PngKind kind = PngKind::kRgba8,
	bool interlaced = false);

// Baseline JPEG of the colours (alpha ignored) at the quality; gray keeps
// only the green channel.
bool WriteJpeg(const std::string& path, int width, int height,
	const std::vector<uint32_t>& pixels, int quality = 95, bool gray = false);
// An Adobe CMYK JPEG: every pixel's ink given as 0xCCMMYYKK (0 = no ink),
// stored inverted as Adobe applications store it.
bool WriteCmykJpeg(const std::string& path, int width, int height,
	const std::vector<uint32_t>& inks);

// The first bytes of a PNG whose header claims the size: signature, IHDR
// and the start of an IDAT chunk, no pixel data.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height);

std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A square image, 2 * block pixels wide, of four blocks of the colours
// (top-left, top-right, bottom-left, bottom-right).
std::vector<uint32_t> Quadrants(int block, uint32_t topLeft, uint32_t topRight,
	uint32_t bottomLeft, uint32_t bottomRight);

}  // namespace test_images

#endif  // TEST_IMAGES_H

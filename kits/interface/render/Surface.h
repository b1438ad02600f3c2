// A block of 32-bit pixels that the painter draws into or reads from: a
// window's buffer, a bitmap, a capture. The painter never owns it.
//
// Pixels are B_RGB32 or B_RGBA32: bytes B, G, R, A in memory, so a pixel read
// as a little-endian uint32 is 0xAARRGGBB (pixman's x8r8g8b8 / a8r8g8b8).
// B_RGBA32 alpha is straight (colours are not premultiplied). The fourth byte
// of a B_RGB32 surface is unused: the painter ignores it when it reads and
// leaves it undefined when it writes.
#ifndef _RENDER_SURFACE_H
#define _RENDER_SURFACE_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

namespace BPrivate {

struct Surface {
	// First byte of the top row; not owned.
	void* bits;
	// Size in pixels.
	int32 width;
	int32 height;
	// Distance between the starts of two rows, in bytes; a multiple of 4.
	int32 bytesPerRow;
	color_space colorSpace;

	constexpr Surface()
		: bits(NULL), width(0), height(0), bytesPerRow(0), colorSpace(B_NO_COLOR_SPACE) {}
	constexpr Surface(void* bits_, int32 width_, int32 height_, int32 bytesPerRow_,
			color_space space)
		: bits(bits_), width(width_), height(height_), bytesPerRow(bytesPerRow_),
		  colorSpace(space) {}

	// Bits present, a positive size of at most 32767 x 32767, rows that hold
	// the width and are 4-byte aligned, and B_RGB32 or B_RGBA32.
	bool IsValid() const
	{
		return bits != NULL && width > 0 && height > 0 && width <= 32767 && height <= 32767
			&& bytesPerRow >= width * 4 && bytesPerRow % 4 == 0
			&& (colorSpace == B_RGB32 || colorSpace == B_RGBA32);
	}
	bool HasAlpha() const { return colorSpace == B_RGBA32; }

	uint32* Row(int32 y) const
	{
		return (uint32*)((uint8*)bits + (size_t)y * (size_t)bytesPerRow);
	}
};

}  // namespace BPrivate

#endif  // _RENDER_SURFACE_H

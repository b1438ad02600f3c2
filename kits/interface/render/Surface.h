// A block of 32-bit pixels that the painter draws into or reads from: a
// window's buffer, a bitmap, a capture. The painter never owns it.
//
// Pixels are B_RGB32 or B_RGBA32: bytes B, G, R, A in memory, so a pixel read
// as a little-endian uint32 is 0xAARRGGBB (pixman's x8r8g8b8 / a8r8g8b8).
// B_RGBA32 alpha is straight (colours are not premultiplied). The fourth byte
// of a B_RGB32 surface is unused: the painter ignores it when it reads and
// leaves it undefined when it writes.
//
// A premultiplied B_RGB32 surface keeps alpha in its fourth byte, with the
// colours already weighed by it (pixman's a8r8g8b8): the content of a
// window that the outer desktop lays over whatever lies under it, and a
// capture of such content. Drawing onto it works as on an opaque window
// over what lies beneath, the alpha saying how much of that still shows:
// the colour-writing modes write the colour's alpha, the blends lay the
// colour over the pixel (alpha a + da * (255 - a) / 255, whatever the
// alpha function), text and bitmaps likewise; the other modes work on the
// weighed colours and keep the alpha. Read as a bitmap, its pixels keep
// their alpha.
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
	// B_RGB32 only: the fourth byte is alpha, the colours premultiplied.
	bool premultiplied = false;

	constexpr Surface() :
		bits(NULL),
		width(0),
		height(0),
		bytesPerRow(0),
		colorSpace(B_NO_COLOR_SPACE)
	{
	}
	constexpr Surface(void* bits_, int32 width_, int32 height_, int32 bytesPerRow_,
		color_space space) :
		bits(bits_),
		width(width_),
		height(height_),
		bytesPerRow(bytesPerRow_),
		colorSpace(space)
	{
	}

	// Bits present, a positive size of at most 32767 x 32767, rows that hold
	// the width and are 4-byte aligned, and B_RGB32 or B_RGBA32.
	bool IsValid() const
	{
		return bits != NULL && width > 0 && height > 0 && width <= 32767 && height <= 32767
			&& bytesPerRow >= width * 4 && bytesPerRow % 4 == 0
			&& (colorSpace == B_RGB32 || colorSpace == B_RGBA32);
	}
	// Straight alpha (B_RGBA32); a premultiplied surface is not counted.
	bool HasAlpha() const { return colorSpace == B_RGBA32; }
	bool IsPremultiplied() const { return premultiplied && colorSpace == B_RGB32; }

	uint32* Row(int32 y) const
	{
		return (uint32*)((uint8*)bits + (size_t)y * (size_t)bytesPerRow);
	}
};

}  // namespace BPrivate

#endif  // _RENDER_SURFACE_H

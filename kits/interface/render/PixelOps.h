// Per-pixel arithmetic for the drawing modes that pixman has no operator
// for. Pixels are 0xAARRGGBB words with straight alpha (see Surface.h).
// Every operator takes the source colour s, the weight a (0 to 255, used by
// the alpha blends only) and the destination d, and returns the new pixel.
#ifndef _RENDER_PIXEL_OPS_H
#define _RENDER_PIXEL_OPS_H

#include <SupportDefs.h>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
	"pixels are read as little-endian 0xAARRGGBB words");

namespace BPrivate {

inline uint32 PixelChannel(uint32 pixel, int shift)
{
	return (pixel >> shift) & 0xff;
}

inline uint32 MakePixel(uint32 red, uint32 green, uint32 blue, uint32 alpha)
{
	return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// x / 255 rounded to nearest, for 0 <= x <= 255 * 255 + 255.
inline uint32 DivideBy255(uint32 x)
{
	x += 128;
	return (x + (x >> 8)) >> 8;
}

// A premultiplied pixel over a premultiplied one: every channel, alpha
// too, is the source's plus what of the destination shows through.
inline uint32 OverPremultiplied(uint32 source, uint32 destination)
{
	uint32 inverse = 255 - (source >> 24);
	uint32 result = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		uint32 value = PixelChannel(source, shift)
			+ (PixelChannel(destination, shift) * inverse + 127) / 255;
		result |= (value > 255 ? 255 : value) << shift;
	}
	return result;
}

// d + (s - d) * weight / 255 on each of the four channels.
inline uint32 LerpPixel(uint32 d, uint32 s, uint32 weight)
{
	uint32 inverse = 255 - weight;
	uint32 result = 0;
	for (int shift = 0; shift < 32; shift += 8) {
		uint32 channel = DivideBy255(
			PixelChannel(s, shift) * weight + PixelChannel(d, shift) * inverse);
		result |= channel << shift;
	}
	return result;
}

// Brightness for B_OP_MIN and B_OP_MAX, which keep the darker or lighter of
// the two pixels whole: 0.299 R + 0.587 G + 0.114 B, scaled by 1000.
inline uint32 PixelBrightness(uint32 pixel)
{
	return 299 * PixelChannel(pixel, 16) + 587 * PixelChannel(pixel, 8)
		+ 114 * PixelChannel(pixel, 0);
}

struct CopyOp {
	uint32 operator()(uint32 s, uint32, uint32) const { return s; }
};

struct InvertOp {
	uint32 operator()(uint32, uint32, uint32 d) const { return d ^ 0x00ffffff; }
};

// Channel-wise saturating sums and differences; the destination keeps its
// alpha.
struct AddOp {
	uint32 operator()(uint32 s, uint32, uint32 d) const
	{
		uint32 result = d & 0xff000000;
		for (int shift = 0; shift < 24; shift += 8) {
			uint32 sum = PixelChannel(s, shift) + PixelChannel(d, shift);
			result |= (sum > 255 ? 255 : sum) << shift;
		}
		return result;
	}
};

struct SubtractOp {
	uint32 operator()(uint32 s, uint32, uint32 d) const
	{
		uint32 result = d & 0xff000000;
		for (int shift = 0; shift < 24; shift += 8) {
			uint32 from = PixelChannel(d, shift);
			uint32 amount = PixelChannel(s, shift);
			result |= (from > amount ? from - amount : 0) << shift;
		}
		return result;
	}
};

struct BlendOp {
	uint32 operator()(uint32 s, uint32, uint32 d) const
	{
		uint32 result = d & 0xff000000;
		for (int shift = 0; shift < 24; shift += 8)
			result |= ((PixelChannel(s, shift) + PixelChannel(d, shift) + 1) / 2) << shift;
		return result;
	}
};

struct MinOp {
	uint32 operator()(uint32 s, uint32, uint32 d) const
	{
		return PixelBrightness(s) < PixelBrightness(d) ? s : d;
	}
};

struct MaxOp {
	uint32 operator()(uint32 s, uint32, uint32 d) const
	{
		return PixelBrightness(s) > PixelBrightness(d) ? s : d;
	}
};

// B_ALPHA_OVERLAY: colour = (s * a + d * (255 - a)) / 255; the destination
// keeps its alpha.
struct AlphaOverlayOp {
	uint32 operator()(uint32 s, uint32 a, uint32 d) const
	{
		uint32 inverse = 255 - a;
		uint32 result = d & 0xff000000;
		for (int shift = 0; shift < 24; shift += 8) {
			result |= DivideBy255(PixelChannel(s, shift) * a + PixelChannel(d, shift) * inverse)
				<< shift;
		}
		return result;
	}
};

// B_ALPHA_COMPOSITE onto a destination with alpha: the source over the
// destination as two translucent layers (Porter-Duff "over" on straight
// alpha). Result alpha = a + da * (255 - a) / 255; colours weighted by what
// each layer contributes. On an opaque destination this is the overlay.
struct AlphaCompositeOp {
	uint32 operator()(uint32 s, uint32 a, uint32 d) const
	{
		uint32 sourceWeight = a * 255;
		uint32 destWeight = PixelChannel(d, 24) * (255 - a);
		uint32 total = sourceWeight + destWeight;
		if (total == 0)
			return 0;
		uint32 result = ((total + 127) / 255) << 24;
		for (int shift = 0; shift < 24; shift += 8) {
			uint32 channel = (PixelChannel(s, shift) * sourceWeight
								 + PixelChannel(d, shift) * destWeight + total / 2)
				/ total;
			result |= channel << shift;
		}
		return result;
	}
};

}  // namespace BPrivate

#endif  // _RENDER_PIXEL_OPS_H

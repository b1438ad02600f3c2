// ModePainter::DrawColorPixels: colour glyphs over the destination.

#include "ModePainter.h"

#include "PixelOps.h"

namespace BPrivate {

namespace {

// Scales every channel of a premultiplied pixel by weight / 255.
uint32 Weigh(uint32 pixel, uint32 weight)
{
	if (weight == 255)
		return pixel;
	uint32 result = 0;
	// Alpha is scaled together with the colours, so the result is still premultiplied. Adding 127
	// rounds to nearest: a channel of 128 at weight 128 gives (16384 + 127) / 255 = 64.
	for (int shift = 0; shift < 32; shift += 8)
		result |= ((((pixel >> shift) & 0xff) * weight + 127) / 255) << shift;
	return result;
}

// A premultiplied source over an opaque destination (its fourth byte kept).
uint32 OverOpaque(uint32 source, uint32 destination)
{
	return (destination & 0xff000000) | (OverPremultiplied(source, destination) & 0x00ffffff);
}

// A premultiplied source over a destination of straight alpha, giving
// straight alpha.
uint32 OverStraight(uint32 source, uint32 destination)
{
	uint32 sourceAlpha = source >> 24;
	uint32 destinationAlpha = destination >> 24;
	uint32 inverse = 255 - sourceAlpha;
	uint32 alpha = sourceAlpha + (destinationAlpha * inverse + 127) / 255;
	// With both layers fully transparent there is no colour to recover, and alpha would be a zero
	// divisor below.
	if (alpha == 0)
		return 0;
	uint32 result = alpha << 24;
	for (int shift = 0; shift < 24; shift += 8) {
		// The sum is kept at 255 times its scale, so dividing by the result alpha gives a straight
		// channel. Source 64 at alpha 128 over 200 at alpha 128: alpha is 192 and the channel
		// (16320 + 12749 + 96) / 192 = 151.
		uint32 premultiplied = ((source >> shift) & 0xff) * 255
			+ ((destination >> shift) & 0xff) * destinationAlpha * inverse / 255;
		uint32 value = (premultiplied + alpha / 2) / alpha;
		result |= (value > 255 ? 255 : value) << shift;
	}
	return result;
}

}  // namespace

status_t ModePainter::DrawColorPixels(const Region& clip, const uint32* pixels, int32 stride,
	const IntRect& rect)
{
	drawing_mode mode = fState.DrawingMode();
	if (mode == B_OP_SELECT)
		return B_UNSUPPORTED;
	if (rect.IsEmpty() || clip.IsEmpty())
		return B_OK;
	uint32 weight = mode == B_OP_ALPHA ? fState.HighColor().alpha : 255;
	if (weight == 0)
		return B_OK;

	bool straight = fTarget.HasAlpha();
	bool premultiplied = fTarget.IsPremultiplied();
	ForEachRowIn(clip, rect, [&](int32 y, int32 left, int32 right) {
		const uint32* source = pixels + (size_t)(y - rect.top) * stride;
		uint32* row = fTarget.Row(y);
		for (int32 x = left; x < right; x++) {
			uint32 pixel = source[x - rect.left];
			// Skipping leaves the destination word untouched; OverStraight would clear the colour
			// of a pixel whose alpha is 0.
			if (pixel == 0)
				continue;
			pixel = Weigh(pixel, weight);
			if (straight)
				row[x] = OverStraight(pixel, row[x]);
			else if (premultiplied)
				row[x] = OverPremultiplied(pixel, row[x]);
			else
				row[x] = OverOpaque(pixel, row[x]);
		}
	});
	return B_OK;
}

}  // namespace BPrivate

// The pixel rule of PixelRect.

#include "PixelRect.h"

#include <math.h>

namespace BPrivate {

namespace {

const int32 kPixelLimit = 1 << 28;

}  // namespace

int32 RoundToPixel(float value, bool* valid)
{
	if (isnan(value)) {
		if (valid != NULL)
			*valid = false;
		return 0;
	}
	float rounded = floorf(value + 0.5f);
	if (rounded > kPixelLimit)
		return kPixelLimit;
	if (rounded < -kPixelLimit)
		return -kPixelLimit;
	return (int32)rounded;
}

PixelRect PixelRect::operator&(const PixelRect& other) const
{
	PixelRect result(left > other.left ? left : other.left,
		top > other.top ? top : other.top,
		right < other.right ? right : other.right,
		bottom < other.bottom ? bottom : other.bottom);
	if (!result.IsValid())
		return PixelRect();
	return result;
}

PixelRect PixelRect::Covering(BRect rect, BPoint origin)
{
	if (!(rect.left <= rect.right && rect.top <= rect.bottom))
		return PixelRect();
	bool valid = true;
	PixelRect pixels(RoundToPixel(rect.left + origin.x, &valid),
		RoundToPixel(rect.top + origin.y, &valid),
		RoundToPixel(rect.right + origin.x, &valid),
		RoundToPixel(rect.bottom + origin.y, &valid));
	if (!valid || !pixels.IsValid())
		return PixelRect();
	return pixels;
}

}  // namespace BPrivate

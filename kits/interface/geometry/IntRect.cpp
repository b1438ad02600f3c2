/*
 * Converts between inclusive BRects and half-open pixel rectangles. FromBRect floors and clamps
 * the edges, while Covering rounds them through RoundToPixel. Both add 1 to right and bottom,
 * which ToBRect takes off again.
 */
#include "IntRect.h"

#include <math.h>

#include <algorithm>

namespace BPrivate {

namespace {

// Up to 2^24 a float holds every whole number exactly; both limits leave room in int32 for the +
// 1.
const float kWireLimit = 1 << 24;
const int32 kPixelLimit = 1 << 28;

}  // namespace

IntRect IntRect::Intersect(const IntRect& other) const
{
	IntRect result{std::max(left, other.left), std::max(top, other.top),
		std::min(right, other.right), std::min(bottom, other.bottom)};
	if (result.IsEmpty())
		return IntRect{};
	return result;
}

BRect IntRect::ToBRect() const
{
	return BRect(left, top, right - 1, bottom - 1);
}

IntRect IntRect::FromBRect(const BRect& rect)
{
	if (!rect.IsValid() || !isfinite(rect.left) || !isfinite(rect.top) || !isfinite(rect.right)
		|| !isfinite(rect.bottom))
		return IntRect{};
	auto clamp = [](float value) {
		return (int32)floorf(std::clamp(value, -kWireLimit, kWireLimit));
	};
	return IntRect{clamp(rect.left), clamp(rect.top), clamp(rect.right) + 1,
		clamp(rect.bottom) + 1};
}

IntRect IntRect::Covering(BRect rect, BPoint origin)
{
	// Written as a negation because comparisons with NaN are false, so a NaN edge is turned away
	// here.
	if (!(rect.left <= rect.right && rect.top <= rect.bottom))
		return IntRect{};
	bool valid = true;
	IntRect pixels{RoundToPixel(rect.left + origin.x, &valid),
		RoundToPixel(rect.top + origin.y, &valid),
		RoundToPixel(rect.right + origin.x, &valid) + 1,
		RoundToPixel(rect.bottom + origin.y, &valid) + 1};
	if (!valid || pixels.IsEmpty())
		return IntRect{};
	return pixels;
}

int32 RoundToPixel(float value, bool* valid)
{
	if (isnan(value)) {
		if (valid != NULL)
			*valid = false;
		return 0;
	}
	float rounded = floorf(value + 0.5f);
	// Limits come before the cast, since converting a float beyond int32's range is undefined;
	// infinities end up here too.
	if (rounded > kPixelLimit)
		return kPixelLimit;
	if (rounded < -kPixelLimit)
		return -kPixelLimit;
	return (int32)rounded;
}

}  // namespace BPrivate

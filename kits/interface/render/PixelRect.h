// A rectangle of whole pixels in a surface, all four edges included, and the
// rule that maps a view rectangle onto pixels.
//
// Pixel rule: coordinates name pixel centres, so pixel (x, y) is the unit
// square around the point (x, y). A rectangle covers the pixels from
// round(left) to round(right) and from round(top) to round(bottom), where
// round(v) = floor(v + 0.5) (halves go right and down). An integer
// rectangle is therefore exact (BRect(0, 0, 9, 9) covers 10 x 10 pixels), a
// valid rectangle always covers at least one pixel, and two rectangles that
// share an edge value share that pixel column whatever its fraction, so
// layouts with fractional edges tile without gaps or jitter.
#ifndef _PIXEL_RECT_H
#define _PIXEL_RECT_H

#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

struct PixelRect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	// The empty rectangle (0, 0, -1, -1).
	constexpr PixelRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr PixelRect(int32 l, int32 t, int32 r, int32 b) : left(l), top(t), right(r), bottom(b) {}

	bool IsValid() const { return left <= right && top <= bottom; }
	// Number of pixel columns and rows; 0 for an empty rectangle.
	int32 Width() const { return IsValid() ? right - left + 1 : 0; }
	int32 Height() const { return IsValid() ? bottom - top + 1 : 0; }
	bool Contains(int32 x, int32 y) const
	{
		return x >= left && x <= right && y >= top && y <= bottom;
	}

	PixelRect operator&(const PixelRect& other) const;
	bool operator==(const PixelRect& other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}
	bool operator!=(const PixelRect& other) const { return !(*this == other); }

	// The pixels that the rectangle covers once moved by origin (a view's
	// offset in its surface), by the rule above. Empty for an invalid
	// rectangle or one with a coordinate that is not a number; coordinates
	// far outside any surface are clamped so that no arithmetic overflows.
	static PixelRect Covering(BRect rect, BPoint origin = BPoint(0, 0));
};

// round(v) of the pixel rule, clamped to +-2^28; a NaN gives 0 and sets
// *valid to false when valid is not NULL.
int32 RoundToPixel(float value, bool* valid = NULL);

}  // namespace BPrivate

#endif  // _PIXEL_RECT_H

// A rectangle of whole pixels, and the two rules that map the platform's
// BRect onto pixels. The one convention of pixel geometry in the kits and the
// servers: integer, half-open [left, right) x [top, bottom), so that
// Width() is right - left, rectangles that touch share no pixel, and a
// rectangle's pixels are those a pixman box of the same numbers holds.
// BRect is inclusive (BRect(0, 0, 9, 9) is 10 x 10 pixels): the functions
// below are the only place where one turns into the other.
//
// A rectangle is empty when right <= left or bottom <= top; every empty
// result below is IntRect{} (all zero).
//
// Threading: a plain value.
#ifndef _GEOMETRY_INT_RECT_H
#define _GEOMETRY_INT_RECT_H

#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

struct IntRect {
	int32 left = 0;
	int32 top = 0;
	int32 right = 0;  // one past the last column
	int32 bottom = 0;  // one past the last row

	// Meaningful for a rectangle that is not empty.
	int32 Width() const { return right - left; }
	int32 Height() const { return bottom - top; }
	bool IsEmpty() const { return right <= left || bottom <= top; }
	bool Contains(int32 x, int32 y) const
	{
		return x >= left && x < right && y >= top && y < bottom;
	}
	// The pixels in both; IntRect{} when there are none.
	IntRect Intersect(const IntRect& other) const;
	IntRect OffsetBy(int32 dx, int32 dy) const
	{
		return IntRect{left + dx, top + dy, right + dx, bottom + dy};
	}
	// Each edge moved inwards by dx or dy (outwards for a negative one).
	IntRect InsetBy(int32 dx, int32 dy) const
	{
		return IntRect{left + dx, top + dy, right - dx, bottom - dy};
	}
	bool operator==(const IntRect& other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}
	bool operator!=(const IntRect& other) const { return !(*this == other); }

	// The inclusive BRect of the same pixels: (left, top, right - 1,
	// bottom - 1). An empty rectangle gives an invalid BRect.
	BRect ToBRect() const;

	// Rectangles on the wire, which name pixels: the pixels from
	// floor(left) to floor(right) and floor(top) to floor(bottom), edges
	// included, each clamped to +-2^24 so that no arithmetic overflows.
	// Empty for an invalid BRect or one with a coordinate that is not
	// finite.
	static IntRect FromBRect(const BRect& rect);

	// Rectangles of drawing, whose coordinates name pixel centres: pixel
	// (x, y) is the unit square around the point (x, y), so the rectangle
	// moved by origin (a view's offset in its surface) covers the pixels from
	// RoundToPixel(left) to RoundToPixel(right), and top to bottom likewise,
	// edges included. An integer BRect is exact, a valid BRect covers at
	// least one pixel, and two BRects that share an edge value share that
	// pixel column whatever its fraction, so layouts with fractional edges
	// tile without gaps or jitter. Empty for an invalid BRect or one with a
	// coordinate that is not a number.
	static IntRect Covering(BRect rect, BPoint origin = BPoint(0, 0));
};

// The pixel whose centre is nearest: floor(value + 0.5) (halves go right
// and down), clamped to +-2^28. A NaN gives 0 and sets *valid to false when
// valid is not NULL.
int32 RoundToPixel(float value, bool* valid = NULL);

}  // namespace BPrivate

#endif  // _GEOMETRY_INT_RECT_H

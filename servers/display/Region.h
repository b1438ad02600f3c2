// A set of screen pixels, as a list of non-overlapping rectangles (a pixman
// region). Rectangles here are IntRects: integer, half-open
// [left, right) x [top, bottom), unlike the kits' inclusive BRects.
//
// Threading: a region is used by one thread at a time.
#ifndef REGION_H
#define REGION_H

#include <Rect.h>
#include <SupportDefs.h>

#include <pixman.h>

struct IntRect {
	int32 left;
	int32 top;
	int32 right;   // one past the last column
	int32 bottom;  // one past the last row

	int32 Width() const { return right - left; }
	int32 Height() const { return bottom - top; }
	bool IsEmpty() const { return right <= left || bottom <= top; }
	bool Contains(int32 x, int32 y) const
	{
		return x >= left && x < right && y >= top && y < bottom;
	}
	IntRect Intersect(const IntRect& other) const;
	IntRect OffsetBy(int32 dx, int32 dy) const
	{
		return IntRect{left + dx, top + dy, right + dx, bottom + dy};
	}
	bool operator==(const IntRect& other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}

	// The pixels an inclusive BRect covers (its edges rounded down); empty
	// for an invalid BRect.
	static IntRect FromBRect(const BRect& rect);
	// The inclusive BRect of the same pixels.
	BRect ToBRect() const;
};

class Region {
public:
	Region();
	explicit Region(const IntRect& rect);
	Region(const Region& other);
	Region& operator=(const Region& other);
	~Region();

	void MakeEmpty();
	void Include(const IntRect& rect);
	void Include(const Region& other);
	void Exclude(const IntRect& rect);
	void Exclude(const Region& other);
	void IntersectWith(const IntRect& rect);
	void IntersectWith(const Region& other);
	void OffsetBy(int32 dx, int32 dy);

	bool IsEmpty() const;
	bool Contains(int32 x, int32 y) const;
	IntRect Bounds() const;
	// Number of pixels in the region.
	int64 Area() const;
	int32 CountRects() const;
	IntRect RectAt(int32 index) const;

	// The underlying pixman region, for pixman calls; stays owned.
	pixman_region32_t* PixmanRegion() { return &fRegion; }
	const pixman_region32_t* PixmanRegion() const { return &fRegion; }

private:
	pixman_region32_t fRegion;
};

#endif  // REGION_H

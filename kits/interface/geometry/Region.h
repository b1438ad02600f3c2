// A set of pixels, kept as a list of disjoint rectangles (a pixman region):
// the kits' visible and update regions and the painter's clipping, the
// display server's damage and visibility. Rectangles are IntRects
// (IntRect.h: half-open), the same numbers as the pixman boxes underneath.
//
// Ownership: a Region owns its rectangles and copies them on copy; a moved
// from Region is empty.
// Threading: a Region is used by one thread at a time; separate regions may
// be used from separate threads.
// Operations that can grow the region return B_NO_MEMORY when pixman cannot
// allocate; the region is then empty.
#ifndef _GEOMETRY_REGION_H
#define _GEOMETRY_REGION_H

#include "IntRect.h"

#include <pixman.h>

namespace BPrivate {

class _SYSTEM_EXPORT Region {
public:
	// The empty region.
	Region();
	explicit Region(const IntRect& rect);
	Region(const Region& other);
	Region(Region&& other) noexcept;
	~Region();

	Region& operator=(const Region& other);
	Region& operator=(Region&& other) noexcept;

	bool IsEmpty() const;
	// The smallest rectangle holding the region; IntRect{} when it is empty.
	IntRect Bounds() const;
	// Number of pixels in the region.
	int64 Area() const;
	// The region's rectangles: disjoint, sorted by rows, then columns.
	int32 CountRects() const;
	// The rectangle at index, or IntRect{} when index is out of range.
	IntRect RectAt(int32 index) const;
	bool Contains(int32 x, int32 y) const;
	bool operator==(const Region& other) const;
	bool operator!=(const Region& other) const { return !(*this == other); }

	void MakeEmpty();
	status_t Set(const IntRect& rect);
	// Adds the pixels of rect or other (union).
	status_t Include(const IntRect& rect);
	status_t Include(const Region& other);
	// Keeps only the pixels that are also in rect or other.
	status_t IntersectWith(const IntRect& rect);
	status_t IntersectWith(const Region& other);
	// Removes the pixels of rect or other.
	status_t Exclude(const IntRect& rect);
	status_t Exclude(const Region& other);
	// Moves every pixel by (dx, dy).
	void OffsetBy(int32 dx, int32 dy);

	// Replaces the region with the union of boxes, which may overlap. count
	// may be 0.
	status_t SetToBoxes(const pixman_box32_t* boxes, int32 count);

	// The underlying pixman region, for pixman calls. Valid while the Region
	// lives; stays owned.
	pixman_region32_t* PixmanRegion() { return &fRegion; }
	const pixman_region32_t* PixmanRegion() const { return &fRegion; }
	// The rectangles as pixman boxes.
	const pixman_box32_t* Boxes(int32* count) const;

private:
	status_t _Check(pixman_bool_t result);

	pixman_region32_t fRegion;
};

}  // namespace BPrivate

#endif  // _GEOMETRY_REGION_H

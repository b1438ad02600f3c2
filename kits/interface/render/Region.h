// A set of pixels of a surface, kept as a list of disjoint rectangles
// (a pixman region). BView uses it for visible and update regions, the
// painter for clipping. Coordinates are whole surface pixels.
//
// Ownership: a Region owns its rectangles and copies them on copy.
// Threading: a Region is used by one thread at a time; separate regions may
// be used from separate threads.
// Operations that can grow the region return B_NO_MEMORY when pixman cannot
// allocate; the region is then empty.
#ifndef _RENDER_REGION_H
#define _RENDER_REGION_H

#include "PixelRect.h"

#include <pixman.h>

namespace BPrivate {

class _SYSTEM_EXPORT Region {
public:
	// The empty region.
	Region();
	explicit Region(const PixelRect& rect);
	Region(const Region& other);
	Region(Region&& other) noexcept;
	~Region();

	Region& operator=(const Region& other);
	Region& operator=(Region&& other) noexcept;

	bool IsEmpty() const;
	// The smallest rectangle holding the region; empty when the region is.
	PixelRect Bounds() const;
	// The region's rectangles: disjoint, sorted by rows, then columns.
	int32 CountRects() const;
	// The rectangle at index, or an empty one when index is out of range.
	PixelRect RectAt(int32 index) const;
	bool Contains(int32 x, int32 y) const;
	bool operator==(const Region& other) const;
	bool operator!=(const Region& other) const { return !(*this == other); }

	void MakeEmpty();
	status_t Set(const PixelRect& rect);
	// Adds the pixels of rect or other (union).
	status_t Include(const PixelRect& rect);
	status_t Include(const Region& other);
	// Keeps only the pixels that are also in rect or other.
	status_t IntersectWith(const PixelRect& rect);
	status_t IntersectWith(const Region& other);
	// Removes the pixels of rect or other.
	status_t Exclude(const PixelRect& rect);
	status_t Exclude(const Region& other);
	// Moves every pixel by (dx, dy).
	void OffsetBy(int32 dx, int32 dy);

	// Replaces the region with the union of boxes (pixman boxes: right and
	// bottom excluded), which may overlap. count may be 0.
	status_t SetToBoxes(const pixman_box32_t* boxes, int32 count);

	// The underlying pixman region, for the painter. Valid while the Region
	// lives and is not changed.
	const pixman_region32_t* PixmanRegion() const { return &fRegion; }
	// The rectangles as pixman boxes (right and bottom excluded).
	const pixman_box32_t* Boxes(int32* count) const;

private:
	status_t Check(pixman_bool_t result);

	pixman_region32_t fRegion;
};

}  // namespace BPrivate

#endif  // _RENDER_REGION_H

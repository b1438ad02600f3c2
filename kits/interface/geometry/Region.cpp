/*
 * Wraps a pixman region and keeps fRegion initialised between calls, so that the destructor and
 * every operation can rely on it. Code that overwrites the struct frees the old rectangles first.
 * Operations that may allocate pass pixman's result through _Check, which turns a failure into an
 * empty region. Empty IntRects are handled before pixman is called, because it takes width and
 * height as unsigned and a negative one would become huge.
 */
#include "Region.h"

namespace BPrivate {

Region::Region()
{
	pixman_region32_init(&fRegion);
}

Region::Region(const IntRect& rect)
{
	pixman_region32_init(&fRegion);
	Set(rect);
}

Region::Region(const Region& other)
{
	pixman_region32_init(&fRegion);
	_Check(pixman_region32_copy(&fRegion, &other.fRegion));
}

Region::Region(Region&& other) noexcept
{
	// A pixman region is a bounding box plus a pointer to its rectangles, so
	// moving it is a plain copy of the struct.
	fRegion = other.fRegion;
	// Both structs now point to the same rectangles; resetting other keeps its destructor from
	// freeing them a second time.
	pixman_region32_init(&other.fRegion);
}

Region::~Region()
{
	pixman_region32_fini(&fRegion);
}

Region& Region::operator=(const Region& other)
{
	if (this != &other)
		_Check(pixman_region32_copy(&fRegion, &other.fRegion));
	return *this;
}

Region& Region::operator=(Region&& other) noexcept
{
	// Moving a region onto itself would free the very rectangles it is about to take.
	if (this != &other) {
		pixman_region32_fini(&fRegion);
		fRegion = other.fRegion;
		pixman_region32_init(&other.fRegion);
	}
	return *this;
}

bool Region::IsEmpty() const
{
	return !pixman_region32_not_empty(&fRegion);
}

IntRect Region::Bounds() const
{
	// The extents of an empty pixman region may keep a position, so they are not passed on.
	if (IsEmpty())
		return IntRect{};
	const pixman_box32_t* box = pixman_region32_extents(&fRegion);
	return IntRect{box->x1, box->y1, box->x2, box->y2};
}

int64 Region::Area() const
{
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &count);
	// The rectangles are disjoint, so no pixel counts twice. The sum is 64 bits wide: 70000 x
	// 70000 pixels is 4900000000, too much for int32.
	int64 area = 0;
	for (int i = 0; i < count; i++)
		area += (int64)(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
	return area;
}

int32 Region::CountRects() const
{
	return pixman_region32_n_rects(&fRegion);
}

IntRect Region::RectAt(int32 index) const
{
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &count);
	if (index < 0 || index >= count)
		return IntRect{};
	return IntRect{boxes[index].x1, boxes[index].y1, boxes[index].x2, boxes[index].y2};
}

const pixman_box32_t* Region::Boxes(int32* count) const
{
	int n = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &n);
	*count = n;
	return boxes;
}

bool Region::Contains(int32 x, int32 y) const
{
	return pixman_region32_contains_point(&fRegion, x, y, NULL);
}

bool Region::operator==(const Region& other) const
{
	return pixman_region32_equal(&fRegion, &other.fRegion);
}

void Region::MakeEmpty()
{
	pixman_region32_clear(&fRegion);
}

status_t Region::Set(const IntRect& rect)
{
	pixman_region32_fini(&fRegion);
	if (rect.IsEmpty()) {
		pixman_region32_init(&fRegion);
		return B_OK;
	}
	pixman_region32_init_rect(&fRegion, rect.left, rect.top, rect.Width(), rect.Height());
	return B_OK;
}

status_t Region::Include(const IntRect& rect)
{
	if (rect.IsEmpty())
		return B_OK;
	return _Check(pixman_region32_union_rect(&fRegion, &fRegion, rect.left, rect.top,
		rect.Width(), rect.Height()));
}

status_t Region::Include(const Region& other)
{
	return _Check(pixman_region32_union(&fRegion, &fRegion, &other.fRegion));
}

status_t Region::IntersectWith(const IntRect& rect)
{
	// Nothing is shared with an empty rectangle, so the region becomes empty, whereas Include and
	// Exclude leave it as it is.
	if (rect.IsEmpty()) {
		MakeEmpty();
		return B_OK;
	}
	return _Check(pixman_region32_intersect_rect(&fRegion, &fRegion, rect.left, rect.top,
		rect.Width(), rect.Height()));
}

status_t Region::IntersectWith(const Region& other)
{
	return _Check(pixman_region32_intersect(&fRegion, &fRegion, &other.fRegion));
}

status_t Region::Exclude(const IntRect& rect)
{
	if (rect.IsEmpty())
		return B_OK;
	Region other(rect);
	return Exclude(other);
}

status_t Region::Exclude(const Region& other)
{
	return _Check(pixman_region32_subtract(&fRegion, &fRegion, &other.fRegion));
}

void Region::OffsetBy(int32 dx, int32 dy)
{
	pixman_region32_translate(&fRegion, dx, dy);
}

status_t Region::SetToBoxes(const pixman_box32_t* boxes, int32 count)
{
	// The old rectangles are freed before boxes is read, so boxes must not come from this region's
	// own Boxes().
	pixman_region32_fini(&fRegion);
	if (count <= 0) {
		pixman_region32_init(&fRegion);
		return B_OK;
	}
	return _Check(pixman_region32_init_rects(&fRegion, boxes, count));
}

status_t Region::_Check(pixman_bool_t result)
{
	if (result)
		return B_OK;
	// After a failed allocation pixman leaves the region in a broken state; starting afresh makes
	// it usable again. The copy constructor and copy assignment drop the status, so there a
	// failure shows only as an empty region.
	pixman_region32_fini(&fRegion);
	pixman_region32_init(&fRegion);
	return B_NO_MEMORY;
}

}  // namespace BPrivate

#include "Region.h"

#include <algorithm>
#include <math.h>


IntRect
IntRect::Intersect(const IntRect& other) const
{
	IntRect result{std::max(left, other.left), std::max(top, other.top),
		std::min(right, other.right), std::min(bottom, other.bottom)};
	if (result.IsEmpty())
		return IntRect{0, 0, 0, 0};
	return result;
}


IntRect
IntRect::FromBRect(const BRect& rect)
{
	if (!rect.IsValid() || !isfinite(rect.left) || !isfinite(rect.top)
		|| !isfinite(rect.right) || !isfinite(rect.bottom))
		return IntRect{0, 0, 0, 0};
	// Clamp far outside any screen so that the arithmetic cannot overflow.
	const float kLimit = 1 << 24;
	auto clamp = [kLimit](float value) {
		return (int32)floorf(std::clamp(value, -kLimit, kLimit));
	};
	return IntRect{clamp(rect.left), clamp(rect.top), clamp(rect.right) + 1,
		clamp(rect.bottom) + 1};
}


BRect
IntRect::ToBRect() const
{
	return BRect(left, top, right - 1, bottom - 1);
}


Region::Region()
{
	pixman_region32_init(&fRegion);
}


Region::Region(const IntRect& rect)
{
	pixman_region32_init(&fRegion);
	Include(rect);
}


Region::Region(const Region& other)
{
	pixman_region32_init(&fRegion);
	pixman_region32_copy(&fRegion, &other.fRegion);
}


Region&
Region::operator=(const Region& other)
{
	if (this != &other)
		pixman_region32_copy(&fRegion, &other.fRegion);
	return *this;
}


Region::~Region()
{
	pixman_region32_fini(&fRegion);
}


void
Region::MakeEmpty()
{
	pixman_region32_clear(&fRegion);
}


void
Region::Include(const IntRect& rect)
{
	if (rect.IsEmpty())
		return;
	pixman_region32_union_rect(&fRegion, &fRegion, rect.left, rect.top, rect.Width(),
		rect.Height());
}


void
Region::Include(const Region& other)
{
	pixman_region32_union(&fRegion, &fRegion, &other.fRegion);
}


void
Region::Exclude(const IntRect& rect)
{
	if (rect.IsEmpty())
		return;
	Region other(rect);
	Exclude(other);
}


void
Region::Exclude(const Region& other)
{
	pixman_region32_subtract(&fRegion, &fRegion, &other.fRegion);
}


void
Region::IntersectWith(const IntRect& rect)
{
	if (rect.IsEmpty()) {
		MakeEmpty();
		return;
	}
	pixman_region32_intersect_rect(&fRegion, &fRegion, rect.left, rect.top, rect.Width(),
		rect.Height());
}


void
Region::IntersectWith(const Region& other)
{
	pixman_region32_intersect(&fRegion, &fRegion, &other.fRegion);
}


void
Region::OffsetBy(int32 dx, int32 dy)
{
	pixman_region32_translate(&fRegion, dx, dy);
}


bool
Region::IsEmpty() const
{
	return !pixman_region32_not_empty(&fRegion);
}


bool
Region::Contains(int32 x, int32 y) const
{
	return pixman_region32_contains_point(&fRegion, x, y, NULL);
}


IntRect
Region::Bounds() const
{
	if (IsEmpty())
		return IntRect{0, 0, 0, 0};
	const pixman_box32_t* box = pixman_region32_extents(&fRegion);
	return IntRect{box->x1, box->y1, box->x2, box->y2};
}


int64
Region::Area() const
{
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &count);
	int64 area = 0;
	for (int i = 0; i < count; i++)
		area += (int64)(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
	return area;
}


int32
Region::CountRects() const
{
	return pixman_region32_n_rects(&fRegion);
}


IntRect
Region::RectAt(int32 index) const
{
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(&fRegion, &count);
	if (index < 0 || index >= count)
		return IntRect{0, 0, 0, 0};
	return IntRect{boxes[index].x1, boxes[index].y1, boxes[index].x2, boxes[index].y2};
}

// ShapeRasterizer: shapes as rows of pixel spans, sampled at pixel centres.

#include "ShapeRasterizer.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace BPrivate {

namespace {

// Collects spans of pixels, cut to the limit, and makes a region of them.
class SpanList {
public:
	explicit SpanList(const IntRect& limit) : fLimit(limit) {}

	// Adds the pixels from (left, top) to (last column, last row), both
	// included.
	void Add(int32 left, int32 top, int32 lastColumn, int32 lastRow)
	{
		IntRect box = IntRect{left, top, lastColumn + 1, lastRow + 1}.Intersect(fLimit);
		if (!box.IsEmpty())
			fBoxes.push_back(pixman_box32_t{box.left, box.top, box.right, box.bottom});
	}

	status_t MakeRegion(Region* region) const
	{
		return region->SetToBoxes(fBoxes.data(), (int32)fBoxes.size());
	}

private:
	IntRect fLimit;
	std::vector<pixman_box32_t> fBoxes;
};

int64 FloorDivide(int64 numerator, int64 denominator)
{
	int64 quotient = numerator / denominator;
	if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0)))
		quotient--;
	return quotient;
}

// Spans of a rectangle with elliptic corners: the outline runs half a pixel
// outside the edge pixels' centres, and a pixel is in when its centre is.
void AddRoundRectSpans(const IntRect& rect, double xRadius, double yRadius,
	const IntRect& limit, SpanList& spans)
{
	double left = rect.left - 0.5;
	double right = rect.right - 0.5;
	double top = rect.top - 0.5;
	double bottom = rect.bottom - 0.5;
	xRadius = std::min(xRadius, (right - left) / 2);
	yRadius = std::min(yRadius, (bottom - top) / 2);
	if (!(xRadius > 0 && yRadius > 0)) {
		spans.Add(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
		return;
	}

	int32 firstRow = std::max(rect.top, limit.top);
	int32 lastRow = std::min(rect.bottom, limit.bottom) - 1;
	for (int32 y = firstRow; y <= lastRow; y++) {
		double distance = 0;
		if (y < top + yRadius)
			distance = top + yRadius - y;
		else if (y > bottom - yRadius)
			distance = y - (bottom - yRadius);
		double inset = 0;
		if (distance > 0) {
			double ratio = distance / yRadius;
			inset = xRadius - xRadius * sqrt(std::max(0.0, 1 - ratio * ratio));
		}
		int32 first = (int32)ceil(left + inset);
		int32 last = (int32)floor(right - inset);
		if (first <= last)
			spans.Add(first, y, last, y);
	}
}

status_t Difference(const Region& outer, const Region& inner, Region* region)
{
	*region = outer;
	return region->Exclude(inner);
}

}  // namespace

IntRect ShapeRasterizer::Grow(const IntRect& rect, int32 penSize)
{
	int32 before = (penSize - 1) / 2;
	int32 after = penSize / 2;
	return IntRect{rect.left - before, rect.top - before, rect.right + after,
		rect.bottom + after};
}

status_t ShapeRasterizer::Frame(const IntRect& rect, int32 penSize, const IntRect& limit,
	Region* region)
{
	IntRect outer = Grow(rect, penSize);
	IntRect inner = outer.InsetBy(penSize, penSize);
	status_t status = region->Set(outer.Intersect(limit));
	if (status == B_OK)
		status = region->Exclude(inner);
	return status;
}

status_t ShapeRasterizer::Line(int32 x0, int32 y0, int32 x1, int32 y1, int32 penSize,
	const IntRect& limit, Region* region)
{
	int32 before = (penSize - 1) / 2;
	int32 after = penSize / 2;
	SpanList spans(limit);
	int64 dx = (int64)x1 - x0;
	int64 dy = (int64)y1 - y0;

	if (std::llabs(dx) >= std::llabs(dy)) {
		if (x0 > x1) {
			std::swap(x0, x1);
			std::swap(y0, y1);
			dx = -dx;
			dy = -dy;
		}
		// Only the columns whose pen squares can reach the limit.
		int32 first = std::max(x0, limit.left - after);
		int32 last = std::min(x1, limit.right - 1 + before);
		int32 runStart = first;
		int32 runRow = 0;
		for (int32 x = first; x <= last; x++) {
			int32 y = dx == 0 ? y0 : y0 + (int32)FloorDivide(2 * (x - x0) * dy + dx, 2 * dx);
			if (x == first) {
				runRow = y;
			} else if (y != runRow) {
				spans.Add(runStart - before, runRow - before, x - 1 + after, runRow + after);
				runStart = x;
				runRow = y;
			}
			if (x == last)
				spans.Add(runStart - before, runRow - before, x + after, runRow + after);
		}
	} else {
		if (y0 > y1) {
			std::swap(x0, x1);
			std::swap(y0, y1);
			dx = -dx;
			dy = -dy;
		}
		int32 first = std::max(y0, limit.top - after);
		int32 last = std::min(y1, limit.bottom - 1 + before);
		for (int32 y = first; y <= last; y++) {
			int32 x = x0 + (int32)FloorDivide(2 * (y - y0) * dx + dy, 2 * dy);
			spans.Add(x - before, y - before, x + after, y + after);
		}
	}
	return spans.MakeRegion(region);
}

status_t ShapeRasterizer::RoundRect(const IntRect& rect, float xRadius, float yRadius,
	const IntRect& limit, Region* region)
{
	SpanList spans(limit);
	if (!rect.IsEmpty())
		AddRoundRectSpans(rect, xRadius, yRadius, limit, spans);
	return spans.MakeRegion(region);
}

status_t ShapeRasterizer::RoundRectFrame(const IntRect& rect, float xRadius, float yRadius,
	int32 penSize, const IntRect& limit, Region* region)
{
	IntRect outerRect = Grow(rect, penSize);
	IntRect innerRect = outerRect.InsetBy(penSize, penSize);
	Region outer;
	Region inner;
	status_t status = RoundRect(outerRect, xRadius, yRadius, limit, &outer);
	if (status == B_OK && !innerRect.IsEmpty()) {
		status = RoundRect(innerRect, xRadius - penSize, yRadius - penSize, limit, &inner);
	}
	if (status != B_OK)
		return status;
	return Difference(outer, inner, region);
}

status_t ShapeRasterizer::Ellipse(const IntRect& rect, const IntRect& limit, Region* region)
{
	return RoundRect(rect, HUGE_VALF, HUGE_VALF, limit, region);
}

status_t ShapeRasterizer::EllipseFrame(const IntRect& rect, int32 penSize, const IntRect& limit,
	Region* region)
{
	IntRect outerRect = Grow(rect, penSize);
	IntRect innerRect = outerRect.InsetBy(penSize, penSize);
	Region outer;
	Region inner;
	status_t status = Ellipse(outerRect, limit, &outer);
	if (status == B_OK && !innerRect.IsEmpty())
		status = Ellipse(innerRect, limit, &inner);
	if (status != B_OK)
		return status;
	return Difference(outer, inner, region);
}

status_t ShapeRasterizer::Triangle(const int32 x[3], const int32 y[3], const IntRect& limit,
	Region* region)
{
	SpanList spans(limit);
	int32 top = std::max(std::min({y[0], y[1], y[2]}), limit.top);
	int32 bottom = std::min(std::max({y[0], y[1], y[2]}), limit.bottom - 1);
	for (int32 row = top; row <= bottom; row++) {
		double first = HUGE_VAL;
		double last = -HUGE_VAL;
		for (int edge = 0; edge < 3; edge++) {
			int a = edge;
			int b = (edge + 1) % 3;
			if (row < std::min(y[a], y[b]) || row > std::max(y[a], y[b]))
				continue;
			if (y[a] == y[b]) {
				first = std::min(first, (double)std::min(x[a], x[b]));
				last = std::max(last, (double)std::max(x[a], x[b]));
				continue;
			}
			double at = x[a] + (double)(row - y[a]) * (x[b] - x[a]) / (y[b] - y[a]);
			first = std::min(first, at);
			last = std::max(last, at);
		}
		if (first <= last) {
			double from = std::max(ceil(first - 1e-9), (double)limit.left);
			double to = std::min(floor(last + 1e-9), (double)(limit.right - 1));
			if (from <= to)
				spans.Add((int32)from, row, (int32)to, row);
		}
	}

	status_t status = spans.MakeRegion(region);
	for (int edge = 0; edge < 3 && status == B_OK; edge++) {
		Region line;
		int b = (edge + 1) % 3;
		status = Line(x[edge], y[edge], x[b], y[b], 1, limit, &line);
		if (status == B_OK)
			status = region->Include(line);
	}
	return status;
}

}  // namespace BPrivate

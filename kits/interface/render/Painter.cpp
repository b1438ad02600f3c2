// Painter: view coordinates to surface pixels, shapes to regions, clipping,
// then the mode painter.

#include "Painter.h"

#include "ModePainter.h"
#include "FontEngine.h"
#include "ShapeRasterizer.h"

#include <math.h>

namespace BPrivate {

namespace {

// Pens wider than this are drawn this wide.
const int32 kMaximumPen = 4096;

// The largest coverage buffer kept between two DrawString calls.
const size_t kKeptCoverageBytes = 1024 * 1024;

}  // namespace

// DrawString uses fCoverage without a check, so the mask is created here and lives as long as the
// painter.
Painter::Painter() : fImage(NULL), fCoverage(new CoverageMask)
{
}

// Defined here rather than in the header, where CoverageMask is only declared and the unique_ptr
// could not delete it.
Painter::~Painter()
{
	ClearTarget();
}

status_t Painter::SetTarget(const Surface& target)
{
	// The old target goes first, so each failure below leaves the painter without one instead of
	// still drawing into the previous surface.
	ClearTarget();
	if (!target.IsValid())
		return B_BAD_VALUE;
	// Straight and premultiplied targets both get the format with alpha; for the others pixman
	// ignores the fourth byte and treats the pixels as opaque. The image works directly on the
	// caller's pixels.
	bool alpha = target.HasAlpha() || target.IsPremultiplied();
	fImage = pixman_image_create_bits(alpha ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, target.width,
		target.height, (uint32_t*)target.bits, target.bytesPerRow);
	if (fImage == NULL)
		return B_NO_MEMORY;
	// Set only once the image exists, so fImage and fTarget describe the same surface or are both
	// empty. The drawing methods therefore test fImage alone.
	fTarget = target;
	return B_OK;
}

void Painter::ClearTarget()
{
	if (fImage != NULL)
		pixman_image_unref(fImage);
	fImage = NULL;
	fTarget = Surface();
}

// A bounding box only: it spares the rasterizer and the font engine work on pixels that cannot
// show. It may still include holes of the clipping region, so Clip has to follow before anything
// is painted.
IntRect Painter::Limit(const DrawState& state) const
{
	IntRect limit{0, 0, fTarget.width, fTarget.height};
	if (state.Clipping() != NULL)
		limit = limit.Intersect(state.Clipping()->Bounds());
	return limit;
}

// Narrows area in place to the exact pixels that may change. No clipping region in the state means
// that the surface's edges are the only limit.
status_t Painter::Clip(const DrawState& state, Region& area) const
{
	status_t status = area.IntersectWith(IntRect{0, 0, fTarget.width, fTarget.height});
	if (status == B_OK && state.Clipping() != NULL)
		status = area.IntersectWith(*state.Clipping());
	return status;
}

// The width is at least one pixel, so a pen size of 0 still draws a visible line.
int32 Painter::PenPixels(const DrawState& state) const
{
	int32 pen = RoundToPixel(state.PenSize());
	if (pen < 1)
		return 1;
	return pen > kMaximumPen ? kMaximumPen : pen;
}

// Common end of the fills and strokes. It cuts shape itself down, so callers pass a region they
// own. The ModePainter refers to state and fTarget and is not kept beyond the call.
status_t Painter::Paint(const DrawState& state, Region& shape, const pattern& fill)
{
	status_t status = Clip(state, shape);
	if (status != B_OK)
		return status;
	return ModePainter(fTarget, fImage, state).FillRegion(shape, fill);
}

status_t Painter::FillRect(const DrawState& state, BRect rect, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area(pixels);
	return Paint(state, area, fill);
}

status_t Painter::StrokeRect(const DrawState& state, BRect rect, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area;
	// The frame is built from the whole rectangle, with the limit passed separately. Cutting the
	// rectangle first would draw false edges along the border of the clipping.
	status_t status = ShapeRasterizer::Frame(pixels, PenPixels(state), Limit(state), &area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::FillRegion(const DrawState& state, const Region& region, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	// A copy, because Paint narrows the region it is given and the caller's must stay as it is.
	Region area(region);
	return Paint(state, area, fill);
}

status_t Painter::StrokeLine(const DrawState& state, BPoint start, BPoint end,
	const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	BPoint origin = state.Origin();
	// One flag serves all four conversions, so a single coordinate that cannot be converted drops
	// the whole line. That counts as nothing to draw, not as an error.
	bool valid = true;
	int32 x0 = RoundToPixel(start.x + origin.x, &valid);
	int32 y0 = RoundToPixel(start.y + origin.y, &valid);
	int32 x1 = RoundToPixel(end.x + origin.x, &valid);
	int32 y1 = RoundToPixel(end.y + origin.y, &valid);
	if (!valid)
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::Line(x0, y0, x1, y1, PenPixels(state), Limit(state),
		&area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::FillRoundRect(const DrawState& state, BRect rect, float xRadius,
	float yRadius, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::RoundRect(pixels, xRadius, yRadius, Limit(state), &area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::StrokeRoundRect(const DrawState& state, BRect rect, float xRadius,
	float yRadius, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::RoundRectFrame(pixels, xRadius, yRadius,
		PenPixels(state), Limit(state), &area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::FillEllipse(const DrawState& state, BRect rect, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::Ellipse(pixels, Limit(state), &area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::StrokeEllipse(const DrawState& state, BRect rect, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::EllipseFrame(pixels, PenPixels(state), Limit(state),
		&area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::FillTriangle(const DrawState& state, BPoint first, BPoint second,
	BPoint third, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	BPoint origin = state.Origin();
	BPoint points[3] = {first, second, third};
	int32 x[3];
	int32 y[3];
	bool valid = true;
	// The origin is added before rounding, so a fractional origin and a fractional vertex round
	// once, as a sum.
	for (int i = 0; i < 3; i++) {
		x[i] = RoundToPixel(points[i].x + origin.x, &valid);
		y[i] = RoundToPixel(points[i].y + origin.y, &valid);
	}
	if (!valid)
		return B_OK;
	Region area;
	status_t status = ShapeRasterizer::Triangle(x, y, Limit(state), &area);
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::StrokeTriangle(const DrawState& state, BPoint first, BPoint second,
	BPoint third, const pattern& fill)
{
	if (fImage == NULL)
		return B_NO_INIT;
	BPoint origin = state.Origin();
	BPoint points[3] = {first, second, third};
	int32 x[3];
	int32 y[3];
	bool valid = true;
	for (int i = 0; i < 3; i++) {
		x[i] = RoundToPixel(points[i].x + origin.x, &valid);
		y[i] = RoundToPixel(points[i].y + origin.y, &valid);
	}
	if (!valid)
		return B_OK;
	Region area;
	status_t status = B_OK;
	// The three edges (0-1, 1-2, 2-0) are joined into one region and painted once. Painted
	// separately, the corner pixels they share would be drawn twice: B_OP_INVERT would restore
	// them and B_OP_ALPHA would blend them twice.
	for (int i = 0; i < 3 && status == B_OK; i++) {
		Region line;
		status = ShapeRasterizer::Line(x[i], y[i], x[(i + 1) % 3], y[(i + 1) % 3],
			PenPixels(state), Limit(state), &line);
		if (status == B_OK)
			status = area.Include(line);
	}
	return status == B_OK ? Paint(state, area, fill) : status;
}

status_t Painter::InvertRect(const DrawState& state, BRect rect)
{
	if (fImage == NULL)
		return B_NO_INIT;
	IntRect pixels = IntRect::Covering(rect, state.Origin());
	if (pixels.IsEmpty())
		return B_OK;
	// Does not go through Paint, which would apply the state's mode and a pattern; the clipping is
	// the same.
	Region area(pixels);
	status_t status = Clip(state, area);
	if (status != B_OK)
		return status;
	return ModePainter(fTarget, fImage, state).InvertRegion(area);
}

status_t Painter::DrawBitmap(const DrawState& state, const Surface& bitmap, BPoint where)
{
	if (fImage == NULL)
		return B_NO_INIT;
	if (!bitmap.IsValid())
		return B_BAD_VALUE;
	bool valid = true;
	int32 left = RoundToPixel(where.x + state.Origin().x, &valid);
	int32 top = RoundToPixel(where.y + state.Origin().y, &valid);
	if (!valid)
		return B_OK;
	// Source and destination have the same size, so each pixel maps to exactly one source pixel.
	return DrawBitmapPixels(state, bitmap, IntRect{0, 0, bitmap.width, bitmap.height},
		IntRect{left, top, left + bitmap.width, top + bitmap.height});
}

status_t Painter::DrawBitmap(const DrawState& state, const Surface& bitmap, BRect source,
	BRect destination)
{
	if (fImage == NULL)
		return B_NO_INIT;
	if (!bitmap.IsValid())
		return B_BAD_VALUE;
	// The source rectangle is in the bitmap's own coordinates, so only the destination is moved by
	// the origin.
	IntRect from = IntRect::Covering(source);
	IntRect to = IntRect::Covering(destination, state.Origin());
	if (from.IsEmpty() || to.IsEmpty())
		return B_OK;
	return DrawBitmapPixels(state, bitmap, from, to);
}

status_t Painter::DrawBitmapPixels(const DrawState& state, const Surface& bitmap,
	const IntRect& from, const IntRect& to)
{
	// Only the destination pixels whose source pixel lies in the bitmap, and
	// of those only the ones that can be seen.
	IntRect visible = to.Intersect(Limit(state));
	// Takes the source column under the centre of destination column x. Shrinking 4 columns to 2
	// gives 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. The products are 64-bit because two large widths
	// would overflow int32. Visible lies inside to, so x - to.left is not negative and the
	// division rounds down.
	auto sourceColumn = [&](int32 x) {
		return from.left
			+ (int32)(((int64)(x - to.left) * 2 + 1) * from.Width() / ((int64)to.Width() * 2));
	};
	auto sourceRow = [&](int32 y) {
		return from.top
			+ (int32)(((int64)(y - to.top) * 2 + 1) * from.Height() / ((int64)to.Height() * 2));
	};
	// Source positions never decrease from left to right or top to bottom, so trimming from the
	// ends is enough. With from.left = -2 and 4 columns drawn onto 2, the columns map to -1 and 1,
	// and only the first is dropped. The emptiness test comes first so that no position outside
	// visible is looked up.
	while (!visible.IsEmpty() && sourceColumn(visible.left) < 0)
		visible.left++;
	while (!visible.IsEmpty() && sourceColumn(visible.right - 1) >= bitmap.width)
		visible.right--;
	while (!visible.IsEmpty() && sourceRow(visible.top) < 0)
		visible.top++;
	while (!visible.IsEmpty() && sourceRow(visible.bottom - 1) >= bitmap.height)
		visible.bottom--;
	if (visible.IsEmpty())
		return B_OK;

	Region area(visible);
	status_t status = Clip(state, area);
	if (status != B_OK)
		return status;
	// From and to are passed whole, since trimming them would change the scale; area alone holds
	// back the pixels that must not change.
	return ModePainter(fTarget, fImage, state).DrawBitmap(area, bitmap, from, to);
}

float Painter::DrawString(DrawState& state, const char* string, int32 length)
{
	if (string == NULL)
		return 0;
	FontEngine& engine = FontEngine::Default();
	const BFont& font = state.Font();
	FontFace* face = engine.FaceOf(font);
	BPoint pen = state.PenLocation();
	float x = pen.x + state.Origin().x;
	// An x that is not finite or a baseline that cannot be converted turns drawing off, but the
	// width is still measured and the pen moved. Only the baseline is rounded; x keeps its
	// fraction for the font engine.
	bool valid = isfinite(x);
	int32 baseline = RoundToPixel(pen.y + state.Origin().y, &valid);

	float width;
	if (fImage != NULL && valid) {
		width = engine.RenderLine(face, font.Size(), string, length, x, baseline, Limit(state),
			fCoverage.get());
		if (!fCoverage->rect.IsEmpty()) {
			Region clip(fCoverage->rect);
			// A failure here or in the mode painter only leaves the text undrawn; the pen moves
			// all the same, and the caller gets the width, not a status.
			if (Clip(state, clip) == B_OK) {
				ModePainter modes(fTarget, fImage, state);
				modes.DrawCoverage(clip, fCoverage->coverage.data(), fCoverage->stride,
					fCoverage->rect);
				// Colour glyphs are laid over the destination after the coverage mask. Both
				// buffers share rect and stride, which counts bytes in the one-byte mask and whole
				// pixels in the colour buffer.
				if (fCoverage->hasColor) {
					modes.DrawColorPixels(clip, fCoverage->color.data(), fCoverage->stride,
						fCoverage->rect);
				}
			}
		}
		// Swapping with an empty vector gives the memory back, which clear() would not. The limit
		// is in bytes for both buffers: 1048576 mask pixels, but only 262144 colour pixels.
		if (fCoverage->coverage.capacity() > kKeptCoverageBytes)
			std::vector<uint8>().swap(fCoverage->coverage);
		if (fCoverage->color.capacity() * sizeof(uint32) > kKeptCoverageBytes)
			std::vector<uint32>().swap(fCoverage->color);
	} else {
		width = engine.StringWidth(face, font.Size(), string, length);
	}
	// Computed from the unrounded pen position without the origin, so rounding errors do not add
	// up over successive strings.
	state.SetPenLocation(BPoint(pen.x + width, pen.y));
	return width;
}

}  // namespace BPrivate

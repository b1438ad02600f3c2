#include "FontTitleRenderer.h"

#include "Region.h"

#include <Font.h>

#include "render/FontEngine.h"
#include "render/PixelOps.h"

#include <math.h>

FontTitleRenderer* FontTitleRenderer::Create()
{
	BPrivate::FontFace* face = BPrivate::FontEngine::Default().FaceOf(*be_bold_font);
	if (face == NULL)
		return NULL;
	return new FontTitleRenderer(face, be_bold_font->Size());
}

FontTitleRenderer::FontTitleRenderer(BPrivate::FontFace* face, float size) :
	fFace(face),
	fSize(size)
{
}

int32 FontTitleRenderer::TitleWidth(const char* title)
{
	return (int32)ceilf(BPrivate::FontEngine::Default().StringWidth(fFace, fSize, title, -1));
}

void FontTitleRenderer::DrawTitle(pixman_image_t* destination, const char* title, int32 x,
	int32 baseline, rgb_color color, const Region& clip)
{
	IntRect bounds = clip.Bounds();
	if (bounds.IsEmpty())
		return;
	BPrivate::CoverageMask mask;
	BPrivate::FontEngine::Default().RenderLine(fFace, fSize, title, -1, x, baseline, bounds,
		&mask);
	if (mask.rect.IsEmpty())
		return;

	uint32* bits = pixman_image_get_data(destination);
	int32 stride = pixman_image_get_stride(destination) / 4;
	for (int32 i = 0; i < clip.CountRects(); i++) {
		IntRect rect = clip.RectAt(i).Intersect(mask.rect);
		for (int32 y = rect.top; y < rect.bottom; y++) {
			size_t row = (size_t)(y - mask.rect.top) * mask.stride
				+ (rect.left - mask.rect.left);
			uint32* pixel = bits + (size_t)y * stride + rect.left;
			BlendCoverage(pixel, &mask.coverage[row], rect.Width(), color);
			if (mask.hasColor)
				BlendColorPixels(pixel, &mask.color[row], rect.Width());
		}
	}
}

void FontTitleRenderer::BlendCoverage(uint32* pixel, const uint8* coverage, int32 count,
	rgb_color color)
{
	for (int32 i = 0; i < count; i++, pixel++, coverage++) {
		uint32 alpha = *coverage;
		if (alpha == 0)
			continue;
		uint32 value = *pixel;
		uint32 red = ((value >> 16) & 0xff) * (255 - alpha) + color.red * alpha;
		uint32 green = ((value >> 8) & 0xff) * (255 - alpha) + color.green * alpha;
		uint32 blue = (value & 0xff) * (255 - alpha) + color.blue * alpha;
		*pixel = 0xff000000u | ((red / 255) << 16) | ((green / 255) << 8) | (blue / 255);
	}
}

void FontTitleRenderer::BlendColorPixels(uint32* pixel, const uint32* color, int32 count)
{
	// Premultiplied: the glyph's colour plus what its alpha leaves of the
	// tab.
	for (int32 i = 0; i < count; i++, pixel++, color++) {
		uint32 source = *color;
		uint32 alpha = source >> 24;
		if (alpha == 0)
			continue;
		*pixel = 0xff000000u | (BPrivate::OverPremultiplied(source, *pixel) & 0x00ffffff);
	}
}

// FontFace: FreeType for glyph images and metrics, HarfBuzz for shaping.

#include "FontFace.h"

#include FT_OUTLINE_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <utility>

namespace BPrivate {

FontFace* FontFace::Load(FT_Library library, const FaceLocation& location)
{
	FT_Face face = NULL;
	if (FT_New_Face(library, location.path.c_str(), location.index, &face) != 0)
		return NULL;
	// Outlines, or the colour bitmaps of an emoji face, which are scaled.
	bool bitmapsOnly = !FT_IS_SCALABLE(face) && FT_HAS_COLOR(face) && face->num_fixed_sizes > 0;
	if (!FT_IS_SCALABLE(face) ? !bitmapsOnly || FT_Select_Size(face, 0) != 0
							  : face->units_per_EM == 0) {
		FT_Done_Face(face);
		return NULL;
	}

	hb_blob_t* blob = hb_blob_create_from_file(location.path.c_str());
	hb_face_t* shapingFace = hb_face_create(blob, location.index);
	hb_blob_destroy(blob);
	hb_font_t* font = hb_font_create(shapingFace);
	hb_face_destroy(shapingFace);
	if (hb_face_get_glyph_count(hb_font_get_face(font)) == 0) {
		hb_font_destroy(font);
		FT_Done_Face(face);
		return NULL;
	}
	return new FontFace(location, face, font);
}

FontFace::FontFace(const FaceLocation& location, FT_Face face, hb_font_t* font) :
	fLocation(location),
	fFace(face),
	fShapingFont(font),
	fShapingSize(0),
	fRenderSize(0),
	fStrike(-1),
	fStrikeSize(0),
	fStrikeAscent(0),
	fStrikeDescent(0),
	fStrikeHeight(0),
	fStrikeAdvance(0),
	fHasColor(FT_HAS_COLOR(face)),
	fHasFallbacks(false)
{
	if (!FT_IS_SCALABLE(face)) {
		// The largest strike, scaled down to the sizes drawn; its metrics
		// stand for the design metrics that such a face lacks.
		fStrike = 0;
		for (int32 i = 1; i < face->num_fixed_sizes; i++) {
			if (face->available_sizes[i].y_ppem > face->available_sizes[fStrike].y_ppem)
				fStrike = i;
		}
		if (FT_Select_Size(face, fStrike) == 0) {
			const FT_Size_Metrics& metrics = face->size->metrics;
			fStrikeSize = metrics.y_ppem;
			fStrikeAscent = metrics.ascender / 64.0f;
			fStrikeDescent = metrics.descender / 64.0f;
			fStrikeHeight = metrics.height / 64.0f;
			fStrikeAdvance = metrics.max_advance / 64.0f;
		}
		fRenderSize = -1;
	}
}

FontFace::~FontFace()
{
	for (FallbackFace& fallback : fFallbacks)
		FcCharSetDestroy(fallback.charset);
	hb_font_destroy(fShapingFont);
	FT_Done_Face(fFace);
}

uint32 FontFace::GlyphFor(uint32 codePoint) const
{
	return FT_Get_Char_Index(fFace, codePoint);
}

hb_font_t* FontFace::ShapingFont(int32 size64)
{
	if (size64 != fShapingSize) {
		hb_font_set_scale(fShapingFont, size64, size64);
		fShapingSize = size64;
	}
	return fShapingFont;
}

void FontFace::GetHeight(float size, font_height* height) const
{
	if (fStrike >= 0) {
		float scale = fStrikeSize > 0 ? size / fStrikeSize : 0;
		height->ascent = fStrikeAscent * scale;
		height->descent = -fStrikeDescent * scale;
		float gap = fStrikeHeight - (fStrikeAscent - fStrikeDescent);
		height->leading = gap > 0 ? gap * scale : 0;
		return;
	}
	float scale = size / fFace->units_per_EM;
	height->ascent = fFace->ascender * scale;
	height->descent = -fFace->descender * scale;
	float gap = fFace->height - (fFace->ascender - fFace->descender);
	height->leading = gap > 0 ? gap * scale : 0;
}

void FontFace::GetBounds(float size, float* left, float* bottom, float* right, float* top) const
{
	if (fStrike >= 0) {
		float scale = fStrikeSize > 0 ? size / fStrikeSize : 0;
		*left = 0;
		*bottom = fStrikeDescent * scale;
		*right = fStrikeAdvance * scale;
		*top = fStrikeAscent * scale;
		return;
	}
	float scale = size / fFace->units_per_EM;
	*left = fFace->bbox.xMin * scale;
	*bottom = fFace->bbox.yMin * scale;
	*right = fFace->bbox.xMax * scale;
	*top = fFace->bbox.yMax * scale;
}

status_t FontFace::RenderGlyph(uint32 glyph, int32 size64, int phase, GlyphMask* mask)
{
	if (fStrike >= 0)
		return RenderBitmapStrike(glyph, size64, mask);
	if (size64 != fRenderSize) {
		if (FT_Set_Char_Size(fFace, 0, size64, 72, 72) != 0)
			return B_ERROR;
		fRenderSize = size64;
	}
	FT_Int32 flags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
	if (fHasColor)
		flags |= FT_LOAD_COLOR;
	if (FT_Load_Glyph(fFace, glyph, flags) != 0)
		return B_ERROR;
	FT_GlyphSlot slot = fFace->glyph;
	if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
		FT_Outline_Translate(&slot->outline, phase * 16, 0);
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
		return B_ERROR;

	const FT_Bitmap& bitmap = slot->bitmap;
	mask->left = slot->bitmap_left;
	mask->top = slot->bitmap_top;
	if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
		CopyColor(bitmap, mask);
		return B_OK;
	}
	if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
		return B_ERROR;
	mask->color.clear();
	mask->width = bitmap.width;
	mask->height = bitmap.rows;
	mask->coverage.resize((size_t)bitmap.width * bitmap.rows);
	for (unsigned int row = 0; row < bitmap.rows; row++) {
		const uint8* source = bitmap.pitch >= 0
			? bitmap.buffer + (size_t)row * bitmap.pitch
			: bitmap.buffer + (size_t)(bitmap.rows - 1 - row) * -bitmap.pitch;
		memcpy(mask->coverage.data() + (size_t)row * bitmap.width, source, bitmap.width);
	}
	return B_OK;
}

// FreeType's BGRA rows are premultiplied B, G, R, A bytes: read as
// little-endian words they are 0xAARRGGBB already.
void FontFace::CopyColor(const FT_Bitmap& bitmap, GlyphMask* mask)
{
	mask->width = bitmap.width;
	mask->height = bitmap.rows;
	mask->coverage.clear();
	mask->color.resize((size_t)bitmap.width * bitmap.rows);
	for (unsigned int row = 0; row < bitmap.rows; row++) {
		const uint8* source = bitmap.pitch >= 0
			? bitmap.buffer + (size_t)row * bitmap.pitch
			: bitmap.buffer + (size_t)(bitmap.rows - 1 - row) * -bitmap.pitch;
		memcpy(mask->color.data() + (size_t)row * bitmap.width, source,
			(size_t)bitmap.width * 4);
	}
}

// A glyph of a face of bitmaps only: its strike's image, scaled to the size
// by averaging the source pixels that each target pixel covers (the nearest
// one when it covers none), placed as the scaled strike places it.
status_t FontFace::RenderBitmapStrike(uint32 glyph, int32 size64, GlyphMask* mask)
{
	if (fRenderSize != -1) {
		if (FT_Select_Size(fFace, fStrike) != 0)
			return B_ERROR;
		fRenderSize = -1;
	}
	if (FT_Load_Glyph(fFace, glyph, FT_LOAD_COLOR) != 0)
		return B_ERROR;
	FT_GlyphSlot slot = fFace->glyph;
	if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
		return B_ERROR;
	GlyphMask strike;
	CopyColor(slot->bitmap, &strike);
	if (fStrikeSize <= 0)
		return B_ERROR;
	double scale = size64 / 64.0 / fStrikeSize;
	int32 width = std::max<int32>(1, (int32)lround(strike.width * scale));
	int32 height = std::max<int32>(1, (int32)lround(strike.height * scale));
	mask->left = (int32)lround(slot->bitmap_left * scale);
	mask->top = (int32)lround(slot->bitmap_top * scale);
	mask->width = width;
	mask->height = height;
	mask->coverage.clear();
	mask->color.assign((size_t)width * height, 0);
	for (int32 y = 0; y < height; y++) {
		int32 top = (int32)ceil(y / scale - 0.5);
		int32 bottom = std::max(top, (int32)ceil((y + 1) / scale - 0.5) - 1);
		for (int32 x = 0; x < width; x++) {
			int32 left = (int32)ceil(x / scale - 0.5);
			int32 right = std::max(left, (int32)ceil((x + 1) / scale - 0.5) - 1);
			uint32 sums[4] = {0, 0, 0, 0};
			uint32 count = 0;
			for (int32 sy = std::max(top, 0); sy <= std::min(bottom, strike.height - 1); sy++) {
				for (int32 sx = std::max(left, 0); sx <= std::min(right, strike.width - 1);
					 sx++) {
					uint32 pixel = strike.color[(size_t)sy * strike.width + sx];
					for (int channel = 0; channel < 4; channel++)
						sums[channel] += (pixel >> (channel * 8)) & 0xff;
					count++;
				}
			}
			if (count == 0)
				continue;
			uint32 pixel = 0;
			for (int channel = 0; channel < 4; channel++)
				pixel |= ((sums[channel] + count / 2) / count) << (channel * 8);
			mask->color[(size_t)y * width + x] = pixel;
		}
	}
	return B_OK;
}

void FontFace::SetFallbacks(std::vector<FallbackFace>&& fallbacks)
{
	for (FallbackFace& fallback : fFallbacks)
		FcCharSetDestroy(fallback.charset);
	fFallbacks = std::move(fallbacks);
	fHasFallbacks = true;
}

}  // namespace BPrivate

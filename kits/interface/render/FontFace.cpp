// FontFace: FreeType for glyph images and metrics, HarfBuzz for shaping.

#include "FontFace.h"

#include FT_OUTLINE_H

#include <stdlib.h>
#include <string.h>

#include <utility>

namespace BPrivate {

FontFace* FontFace::Load(FT_Library library, const FaceLocation& location)
{
	FT_Face face = NULL;
	if (FT_New_Face(library, location.path.c_str(), location.index, &face) != 0)
		return NULL;
	if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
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

FontFace::FontFace(const FaceLocation& location, FT_Face face, hb_font_t* font)
	:
	fLocation(location),
	fFace(face),
	fShapingFont(font),
	fShapingSize(0),
	fRenderSize(0),
	fHasFallbacks(false)
{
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
	float scale = size / fFace->units_per_EM;
	height->ascent = fFace->ascender * scale;
	height->descent = -fFace->descender * scale;
	float gap = fFace->height - (fFace->ascender - fFace->descender);
	height->leading = gap > 0 ? gap * scale : 0;
}

void FontFace::GetBounds(float size, float* left, float* bottom, float* right,
	float* top) const
{
	float scale = size / fFace->units_per_EM;
	*left = fFace->bbox.xMin * scale;
	*bottom = fFace->bbox.yMin * scale;
	*right = fFace->bbox.xMax * scale;
	*top = fFace->bbox.yMax * scale;
}

status_t FontFace::RenderGlyph(uint32 glyph, int32 size64, int phase, GlyphMask* mask)
{
	if (size64 != fRenderSize) {
		if (FT_Set_Char_Size(fFace, 0, size64, 72, 72) != 0)
			return B_ERROR;
		fRenderSize = size64;
	}
	if (FT_Load_Glyph(fFace, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
		return B_ERROR;
	FT_GlyphSlot slot = fFace->glyph;
	if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
		FT_Outline_Translate(&slot->outline, phase * 16, 0);
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
		return B_ERROR;

	const FT_Bitmap& bitmap = slot->bitmap;
	if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows > 0)
		return B_ERROR;
	mask->left = slot->bitmap_left;
	mask->top = slot->bitmap_top;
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

void FontFace::SetFallbacks(std::vector<FallbackFace>&& fallbacks)
{
	for (FallbackFace& fallback : fFallbacks)
		FcCharSetDestroy(fallback.charset);
	fFallbacks = std::move(fallbacks);
	fHasFallbacks = true;
}

}  // namespace BPrivate

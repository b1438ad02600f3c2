// One loaded face of a font file: FreeType renders its glyphs, HarfBuzz
// shapes text with it (from the same file). Faces stay loaded for the life
// of the process; the font engine owns them and hands out plain pointers.
//
// Threading: not thread-safe (FreeType faces are not); the font engine
// calls it under its lock. Location, Family, Style, GetHeight and GetBounds
// only read what was fixed at load and may be called without it.
#ifndef _RENDER_FONT_FACE_H
#define _RENDER_FONT_FACE_H

#include "FontCatalog.h"
#include "ShapedText.h"

#include <Font.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <vector>

namespace BPrivate {

class _SYSTEM_EXPORT FontFace {
public:
	// The face at location, or NULL when FreeType or HarfBuzz cannot load
	// it.
	static FontFace* Load(FT_Library library, const FaceLocation& location);
	~FontFace();

	FontFace(const FontFace&) = delete;
	FontFace& operator=(const FontFace&) = delete;

	const FaceLocation& Location() const { return fLocation; }
	const char* Family() const { return fLocation.family.c_str(); }
	const char* Style() const { return fLocation.style.c_str(); }

	// Whether the face draws in colour (emoji).
	bool IsColor() const { return fHasColor; }
	// The glyph for a code point; 0 when the face has none.
	uint32 GlyphFor(uint32 codePoint) const;
	// HarfBuzz's font, scaled so that positions come in 1/64 pixel at the
	// size given (in 1/64 pixel).
	hb_font_t* ShapingFont(int32 size64);

	// Vertical metrics at size (pixels), from the face's design metrics.
	void GetHeight(float size, font_height* height) const;
	// Extent of every glyph of the face around its origin at size, in
	// pixels (x to the right, y upwards): the face's bounding box.
	void GetBounds(float size, float* left, float* bottom, float* right, float* top) const;

	// Renders glyph at size (1/64 pixel), its origin moved right by
	// phase / 4 pixel, in grey levels with light (vertical only) hinting.
	// A glyph of a colour face (COLR layers, or the CBDT and sbix bitmaps
	// of emoji faces, whose one strike is scaled to the size) comes as
	// colour pixels (GlyphMask::color). B_ERROR when FreeType fails.
	status_t RenderGlyph(uint32 glyph, int32 size64, int phase, GlyphMask* mask);

	// The fallback faces in fontconfig's order, found on first use.
	bool HasFallbackList() const { return fHasFallbacks; }
	void SetFallbacks(std::vector<FallbackFace>&& fallbacks);
	const std::vector<FallbackFace>& Fallbacks() const { return fFallbacks; }

private:
	FontFace(const FaceLocation& location, FT_Face face, hb_font_t* font);
	status_t RenderBitmapStrike(uint32 glyph, int32 size64, GlyphMask* mask);
	void CopyColor(const FT_Bitmap& bitmap, GlyphMask* mask);

	FaceLocation fLocation;
	FT_Face fFace;
	hb_font_t* fShapingFont;
	int32 fShapingSize;
	int32 fRenderSize;
	// The strike of a face that has only bitmaps (colour emoji), else -1.
	int32 fStrike;
	// Its size and metrics in pixels (descent negative, as FreeType's).
	int32 fStrikeSize;
	float fStrikeAscent;
	float fStrikeDescent;
	float fStrikeHeight;
	float fStrikeAdvance;
	bool fHasColor;
	bool fHasFallbacks;
	std::vector<FallbackFace> fFallbacks;
};

}  // namespace BPrivate

#endif  // _RENDER_FONT_FACE_H

// The font engine of a team: finds faces (fontconfig), shapes text
// (HarfBuzz, kerning on), renders glyphs (FreeType, grey levels, light
// hinting) and keeps bounded caches of shaped lines and glyph masks, so
// that measuring or drawing a line again costs little. What a long line
// needs while it is shaped (a few dozen bytes per character) is given back
// once it is measured or drawn; the caches keep only what fits their bounds.
//
// Text is UTF-8 (Utf8.h). Characters that the face lacks are taken from its
// fontconfig fallback faces (colour emoji faces among them); the text is
// split into runs by face and by bidirectional level (the Unicode
// algorithm, by FriBidi, with the paragraph's direction taken from its
// first strong character), each run shaped on its own in its direction,
// and the runs laid out left to right in their visual order. Widths are HarfBuzz's unhinted advances, in 1/64
// pixel, so a line measures the same wherever it is drawn. Glyphs are placed
// at quarter-pixel horizontal positions and whole-pixel baselines.
//
// Threading: every function is thread-safe. One lock guards the engine; it
// is held while a line is shaped or looked up and its glyphs are gathered
// into a coverage mask, not while the mask is drawn.
#ifndef _RENDER_FONT_ENGINE_H
#define _RENDER_FONT_ENGINE_H

#include "FontCatalog.h"
#include "FontFace.h"
#include "LruCache.h"
#include "geometry/IntRect.h"
#include "ShapedText.h"

#include <Font.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace BPrivate {

// A line's glyphs gathered into one coverage mask: one byte per pixel,
// stride bytes per row (a multiple of 4), covering the surface's rect. When
// the line has colour glyphs, color holds them over the same rect,
// premultiplied 0xAARRGGBB, stride pixels per row; otherwise it is empty.
struct CoverageMask {
	std::vector<uint8> coverage;
	std::vector<uint32> color;
	bool hasColor = false;
	int32 stride = 0;
	IntRect rect;
};

class _SYSTEM_EXPORT FontEngine {
public:
	// The team's engine, made on first use and never destroyed (windows may
	// still draw while the team exits).
	static FontEngine& Default();

	// The face of a BFont, found for the default fonts on first use; NULL
	// when no usable font is installed.
	FontFace* FaceOf(const BFont& font);
	// The installed face of family and style (FontCatalog::FindFace), or
	// NULL.
	FontFace* FindFace(const char* family, const char* style);

	// Width in pixels of text (up to length bytes or its NUL, length < 0:
	// up to the NUL) in face at size.
	float StringWidth(FontFace* face, float size, const char* text, int32 length);
	// Lays text out with its origin at (x, baseline) in surface pixels
	// (pixel edges: column x starts at x) and gathers the glyphs that reach
	// into limit into mask. Returns the width, as StringWidth.
	float RenderLine(FontFace* face, float size, const char* text, int32 length, float x,
		int32 baseline, const IntRect& limit, CoverageMask* mask);

	// Sizes are clamped to this range (pixels).
	static constexpr float kMinimumSize = 1.0f;
	static constexpr float kMaximumSize = 1000.0f;

private:
	struct ShapeKey {
		FontFace* face;
		int32 size;
		size_t hash;
		bool operator==(const ShapeKey& other) const
		{
			return face == other.face && size == other.size && hash == other.hash;
		}
	};
	struct ShapeKeyHash {
		size_t operator()(const ShapeKey& key) const;
	};
	struct ShapeEntry {
		std::string text;
		ShapedText shaped;
	};
	struct GlyphKey {
		FontFace* face;
		int32 size;
		uint32 glyph;
		int32 phase;
		bool operator==(const GlyphKey& other) const
		{
			return face == other.face && size == other.size && glyph == other.glyph
				&& phase == other.phase;
		}
	};
	struct GlyphKeyHash {
		size_t operator()(const GlyphKey& key) const;
	};

	FontEngine();

	FontFace* FaceAt(const FaceLocation& location);
	FontFace* DefaultFace(int role);
	FontFace* FaceForCodePoint(FontFace* face, uint32 codePoint);
	// For a character shown as an emoji: the first colour fallback face
	// that has it, else FaceForCodePoint's.
	FontFace* EmojiFaceFor(FontFace* face, uint32 codePoint);
	const ShapedText& Shape(FontFace* face, int32 size, const char* text, size_t length);
	void ShapeRun(FontFace* face, int32 size, size_t start, size_t count, bool rightToLeft,
		ShapedText& shaped);
	// The bidirectional level of each of fCodePoints into fLevels (all 0
	// for text without right-to-left characters).
	void FindLevels();
	const GlyphMask* Glyph(FontFace* face, int32 size, uint32 glyph, int32 phase);
	// Gives back the scratch space that a long line made large.
	void ReleaseLargeScratch();

	std::mutex fLock;
	FontCatalog fCatalog;
	FT_Library fLibrary;
	std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> fFaces;
	FontFace* fDefaults[3];
	bool fDefaultsLooked[3];
	LruCache<ShapeKey, ShapeEntry, ShapeKeyHash> fShapes;
	LruCache<GlyphKey, GlyphMask, GlyphKeyHash> fGlyphs;
	hb_buffer_t* fBuffer;
	// The most characters fBuffer has held since it was made.
	size_t fBufferLength;
	std::vector<uint32> fCodePoints;
	std::vector<int8> fLevels;
	std::vector<IntRect> fGlyphBoxes;
	ShapedText fUncachedShape;
	GlyphMask fUncachedGlyph;
};

// Clamps a size to the engine's range and converts it to 1/64 pixel.
int32 FontSize64(float size);

}  // namespace BPrivate

#endif  // _RENDER_FONT_ENGINE_H

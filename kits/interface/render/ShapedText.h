// What the font engine keeps for a line of text and for a glyph.
#ifndef _RENDER_SHAPED_TEXT_H
#define _RENDER_SHAPED_TEXT_H

#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

class FontFace;

// One glyph of a shaped line: its face (the line's own, or a fallback
// face), its index in that face, and where its origin lies, in 1/64 pixel
// from the line's start (x to the right, y upwards).
struct ShapedGlyph {
	FontFace* face;
	uint32 glyph;
	int64 x;
	int32 y;
};

struct ShapedText {
	std::vector<ShapedGlyph> glyphs;
	// How far the pen moves, in 1/64 pixel.
	int64 advance = 0;
};

// A glyph rendered at one size and horizontal phase: coverage bytes, one per
// pixel, width bytes per row. left and top place the mask's top-left pixel
// relative to the glyph origin (x to the right, top upwards from the
// baseline, as FreeType gives them). A colour glyph (an emoji) has pixels
// of its own instead, premultiplied 0xAARRGGBB, width per row, and no
// coverage: it is drawn in its colours, not in the high colour.
struct GlyphMask {
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> coverage;
	std::vector<uint32> color;

	bool IsColor() const { return !color.empty(); }
};

}  // namespace BPrivate

#endif  // _RENDER_SHAPED_TEXT_H

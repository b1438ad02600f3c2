// Window titles in the interface kit's bold font (be_bold_font), through
// its font engine, blended onto the tab: grey glyphs in the title's colour,
// colour glyphs (emoji) in their own colours.
#ifndef FONT_TITLE_RENDERER_H
#define FONT_TITLE_RENDERER_H

#include "TitleRenderer.h"

namespace BPrivate {
class FontFace;
}

class FontTitleRenderer : public TitleRenderer {
public:
	// NULL when no usable font is installed; the tabs then carry no text.
	static FontTitleRenderer* Create();

	int32 TitleWidth(const char* title) override;
	void DrawTitle(pixman_image_t* destination, const char* title, int32 x, int32 baseline,
		rgb_color color, const Region& clip) override;

private:
	FontTitleRenderer(BPrivate::FontFace* face, float size);

	// Blends count pixels of a row: grey coverage in color, or
	// premultiplied colour pixels over what is there.
	static void BlendCoverage(uint32* pixel, const uint8* coverage, int32 count,
		rgb_color color);
	static void BlendColorPixels(uint32* pixel, const uint32* color, int32 count);

	BPrivate::FontFace* fFace;
	float fSize;
};

#endif  // FONT_TITLE_RENDERER_H

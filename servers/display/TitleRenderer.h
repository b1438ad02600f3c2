// How the decorator measures and draws window titles. The server plugs in
// the interface kit's text engine when it is there; without a renderer the
// tabs are drawn without text.
//
// Threading: called on the server's main thread only.
#ifndef TITLE_RENDERER_H
#define TITLE_RENDERER_H

#include "Region.h"

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <pixman.h>

class TitleRenderer {
public:
	virtual ~TitleRenderer() {}

	// Width of the UTF-8 title in pixels.
	virtual int32 TitleWidth(const char* title) = 0;
	// Draws the title with its baseline's left end at (x, baseline), screen
	// pixels, touching nothing outside clip.
	virtual void DrawTitle(pixman_image_t* destination, const char* title, int32 x,
		int32 baseline, rgb_color color, const Region& clip) = 0;
};

#endif  // TITLE_RENDERER_H

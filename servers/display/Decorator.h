// The frames that the server draws around windows, in the platform's look: a
// yellow tab at the top-left holding the close box and the title, a thin
// border, a resize corner at the bottom-right.
//
// All rectangles are IntRects in screen pixels.
//
// Threading: main thread only.
#ifndef DECORATOR_H
#define DECORATOR_H

#include "Region.h"

#include <GraphicsDefs.h>

class TitleRenderer;

enum decorator_hit {
	DECORATOR_NONE = 0,  // outside the window
	DECORATOR_CONTENT,
	DECORATOR_TAB,
	DECORATOR_CLOSE_BOX,
	DECORATOR_RESIZE_CORNER,
	DECORATOR_BORDER
};

struct DecoratorLayout {
	IntRect content;
	IntRect outer;  // the content with its border
	IntRect tab;  // empty for looks without a tab
	IntRect closeBox;  // empty when there is no tab or the window is not closable
	IntRect resize;  // the square at the bottom-right corner; empty when not resizable
	int32 border;
	int32 titleLeft;  // where the title's text starts
	int32 titleBaseline;
};

class Decorator {
public:
	Decorator();

	// Not owned; NULL draws tabs without text.
	void SetTitleRenderer(TitleRenderer* renderer) { fTitleRenderer = renderer; }
	TitleRenderer* GetTitleRenderer() const { return fTitleRenderer; }

	// The frame of a window with that look, flags and content rectangle,
	// for a title of titleWidth pixels (TitleWidth()).
	DecoratorLayout Layout(int32 look, uint32 flags, const IntRect& content,
		int32 titleWidth) const;
	// The same, measuring the title.
	DecoratorLayout Layout(int32 look, uint32 flags, const IntRect& content,
		const char* title) const
	{
		return Layout(look, flags, content, TitleWidth(title));
	}
	// Width of the title's text in pixels.
	int32 TitleWidth(const char* title) const;

	// What part of the window lies at the point.
	static decorator_hit HitTest(const DecoratorLayout& layout, int32 x, int32 y);
	// Every pixel the window covers, frame and content.
	static void Shape(const DecoratorLayout& layout, Region* shape);
	// The frame's pixels, without the content.
	static void FrameShape(const DecoratorLayout& layout, Region* shape);

	// Draws the frame (not the content) into the destination, touching only
	// pixels in clip.
	void Draw(pixman_image_t* destination, const DecoratorLayout& layout, bool active,
		const char* title, const Region& clip) const;

	static const rgb_color kActiveTabColor;
	static const rgb_color kInactiveTabColor;
	static const rgb_color kFrameColor;
	static const rgb_color kOutlineColor;

private:
	TitleRenderer* fTitleRenderer;
};

// Fills every pixel of (area ∩ clip) of the destination with the colour.
void FillRegion(pixman_image_t* destination, const Region& area, const Region& clip,
	rgb_color color);

#endif  // DECORATOR_H

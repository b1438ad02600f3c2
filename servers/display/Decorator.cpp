/*
 * Frame geometry is calculated once, by Layout(), from the look, the flags, the content rectangle
 * and the title's width. The resulting DecoratorLayout is then all that hit testing, shapes and
 * drawing go by, which keeps what is clicked in step with what is painted. Painting is a series of
 * clipped solid fills through FillRegion(), with later ones covering earlier ones. Only the
 * title's text goes through the TitleRenderer, when one is set.
 */
#include "Decorator.h"

#include "TitleRenderer.h"

#include <ServerProtocol.h>

#include <algorithm>
#include <string.h>

const rgb_color Decorator::kActiveTabColor = {255, 203, 0, 255};
const rgb_color Decorator::kInactiveTabColor = {232, 232, 232, 255};
const rgb_color Decorator::kFrameColor = {216, 216, 216, 255};
const rgb_color Decorator::kOutlineColor = {96, 96, 96, 255};

static const rgb_color kInnerLineColor = {152, 152, 152, 255};
static const rgb_color kResizeColor = {168, 168, 168, 255};
static const rgb_color kActiveCloseColor = {255, 232, 140, 255};
static const rgb_color kInactiveCloseColor = {248, 248, 248, 255};
static const rgb_color kTitleColor = {0, 0, 0, 255};
static const rgb_color kInactiveTitleColor = {80, 80, 80, 255};

static const int32 kTabHeight = 21;
static const int32 kFloatingTabHeight = 16;
static const int32 kCloseBoxSize = 13;
static const int32 kFloatingCloseBoxSize = 9;
static const int32 kResizeCornerSize = 18;

// The colour's own alpha is ignored and the pixel is always opaque: {255, 203, 0} becomes
// 0xffffcb00.
static uint32 PixelFor(rgb_color color)
{
	return 0xff000000u | ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
}

void FillRegion(pixman_image_t* destination, const Region& area, const Region& clip,
	rgb_color color)
{
	Region painted(area);
	painted.IntersectWith(clip);
	uint32* bits = pixman_image_get_data(destination);
	// pixman gives the stride in bytes, while pixman_fill() counts it in 32-bit units.
	int stride = pixman_image_get_stride(destination) / 4;
	IntRect bounds{0, 0, pixman_image_get_width(destination),
		pixman_image_get_height(destination)};
	// pixman_fill() writes straight to memory without clipping, so the rectangles must be cut to
	// the image first.
	painted.IntersectWith(bounds);
	uint32 pixel = PixelFor(color);
	for (int32 i = 0; i < painted.CountRects(); i++) {
		IntRect rect = painted.RectAt(i);
		pixman_fill(bits, stride, 32, rect.left, rect.top, rect.Width(), rect.Height(), pixel);
	}
}

static void FillRect(pixman_image_t* destination, const IntRect& rect, const Region& clip,
	rgb_color color)
{
	if (!rect.IsEmpty())
		FillRegion(destination, Region(rect), clip, color);
}

// A one-pixel outline just inside the rectangle.
static void StrokeRect(pixman_image_t* destination, const IntRect& rect, const Region& clip,
	rgb_color color)
{
	if (rect.IsEmpty())
		return;
	Region outline(rect);
	outline.Exclude(rect.InsetBy(1, 1));
	FillRegion(destination, outline, clip, color);
}

Decorator::Decorator() : fTitleRenderer(NULL)
{
}

int32 Decorator::TitleWidth(const char* title) const
{
	if (title == NULL || title[0] == '\0')
		return 0;
	if (fTitleRenderer != NULL)
		return fTitleRenderer->TitleWidth(title);
	// Without text, a width like the text's keeps tabs proportionate.
	int32 characters = 0;
	for (const char* c = title; *c != '\0'; c++) {
		// UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so characters are
		// counted and not bytes. "Café" is five bytes but four characters, which gives 28 pixels.
		if ((*c & 0xc0) != 0x80)
			characters++;
	}
	return characters * 7;
}

DecoratorLayout Decorator::Layout(int32 look, uint32 flags, const IntRect& content,
	int32 titleWidth) const
{
	// Rectangles not set below stay all zero and so empty, which is how HitTest() and Draw() know
	// that a part is absent.
	DecoratorLayout layout = {};
	layout.content = content;
	int32 tabHeight = 0;
	int32 closeSize = kCloseBoxSize;
	// A window fixed in one direction only still gets the resize corner; it takes the general flag
	// or both directional ones to remove it.
	bool resizable = (flags & DS_NOT_RESIZABLE) == 0
		&& (flags & (DS_NOT_H_RESIZABLE | DS_NOT_V_RESIZABLE))
			!= (DS_NOT_H_RESIZABLE | DS_NOT_V_RESIZABLE);
	switch (look) {
		case DS_TITLED_WINDOW_LOOK:
		case DS_DOCUMENT_WINDOW_LOOK:
			layout.border = 5;
			tabHeight = kTabHeight;
			break;
		case DS_FLOATING_WINDOW_LOOK:
			layout.border = 3;
			tabHeight = kFloatingTabHeight;
			closeSize = kFloatingCloseBoxSize;
			break;
		case DS_MODAL_WINDOW_LOOK:
			layout.border = 5;
			break;
		case DS_BORDERED_WINDOW_LOOK:
			layout.border = 1;
			resizable = false;
			break;
		// Looks without a border end here, so the outer rectangle equals the content.
		default:
			layout.border = 0;
			resizable = false;
			break;
	}
	int32 b = layout.border;
	layout.outer = IntRect{content.left - b, content.top - b, content.right + b,
		content.bottom + b};

	if (tabHeight > 0) {
		bool closable = (flags & DS_NOT_CLOSABLE) == 0;
		int32 textWidth = std::max<int32>(titleWidth, 0);
		int32 left = 6;
		if (closable)
			left += closeSize + 6;
		// For a titled, closable window with 70 pixels of text, left is 6 + 13 + 6 = 25 and the
		// width 25 + 70 + 10 = 105. Without a close box or text, the sum of 16 is raised to 24.
		int32 width = std::max<int32>(left + textWidth + 10, closable ? left + 4 : 24);
		// A long title is cut at the frame's width, but the tab never gets narrower than 24
		// pixels. It can therefore stick out past a very small window: content 10 wide has a frame
		// of 20.
		width = std::min(width, std::max<int32>(layout.outer.Width(), 24));
		layout.tab = IntRect{layout.outer.left, layout.outer.top - tabHeight,
			layout.outer.left + width, layout.outer.top};
		if (closable) {
			// Centred in the tab's height: (21 - 13) / 2 leaves 4 pixels above, and 3 for the
			// floating look.
			int32 top = layout.tab.top + (tabHeight - closeSize) / 2;
			layout.closeBox = IntRect{layout.tab.left + 6, top, layout.tab.left + 6 + closeSize,
				top + closeSize};
		}
		layout.titleLeft = layout.tab.left + left;
		layout.titleBaseline = layout.tab.bottom - (tabHeight >= kTabHeight ? 6 : 4);
	}
	if (resizable) {
		// Small windows get a smaller square, so that it stays inside the frame: an outer size of
		// 15 by 15 gives 15 instead of 18.
		int32 size = std::min<int32>(kResizeCornerSize,
			std::min(layout.outer.Width(), layout.outer.Height()));
		layout.resize = IntRect{layout.outer.right - size, layout.outer.bottom - size,
			layout.outer.right, layout.outer.bottom};
	}
	return layout;
}

decorator_hit Decorator::HitTest(const DecoratorLayout& layout, int32 x, int32 y)
{
	// The order of the tests matters because the rectangles overlap. The close box lies within the
	// tab, and with a border of 5 the 18-pixel resize square reaches 13 pixels into the content.
	// Testing the content first leaves only the square's border part for resizing.
	if (layout.closeBox.Contains(x, y))
		return DECORATOR_CLOSE_BOX;
	if (layout.tab.Contains(x, y))
		return DECORATOR_TAB;
	if (layout.content.Contains(x, y))
		return DECORATOR_CONTENT;
	if (layout.resize.Contains(x, y))
		return DECORATOR_RESIZE_CORNER;
	if (layout.outer.Contains(x, y))
		return DECORATOR_BORDER;
	return DECORATOR_NONE;
}

// The area beside the tab, above the border, is not included, so windows further down show through
// there.
void Decorator::Shape(const DecoratorLayout& layout, Region* shape)
{
	shape->MakeEmpty();
	shape->Include(layout.outer);
	shape->Include(layout.tab);
}

void Decorator::FrameShape(const DecoratorLayout& layout, Region* shape)
{
	Shape(layout, shape);
	shape->Exclude(layout.content);
}

void Decorator::Draw(pixman_image_t* destination, const DecoratorLayout& layout, bool active,
	const char* title, const Region& clip) const
{
	if (layout.border > 0) {
		Region border(layout.outer);
		border.Exclude(layout.content);
		FillRegion(destination, border, clip, kFrameColor);
		if (!layout.resize.IsEmpty()) {
			Region corner(layout.resize);
			corner.Exclude(layout.content);
			FillRegion(destination, corner, clip, kResizeColor);
		}
		StrokeRect(destination, layout.outer, clip, kOutlineColor);
		// The inner line runs one pixel outside the content. With a border of 1 it would fall on
		// the outline just drawn.
		if (layout.border > 2) {
			StrokeRect(destination, layout.content.InsetBy(-1, -1), clip, kInnerLineColor);
		}
	}
	if (layout.tab.IsEmpty())
		return;

	FillRect(destination, layout.tab, clip, active ? kActiveTabColor : kInactiveTabColor);
	// The tab's outline, open towards the border below it.
	IntRect tabEdge{layout.tab.left, layout.tab.top, layout.tab.right, layout.tab.bottom + 1};
	// The bottom row of this outline falls on the border's top row, which has the same colour
	// already, so no line is drawn across the tab itself.
	StrokeRect(destination, tabEdge, clip, kOutlineColor);
	if (!layout.closeBox.IsEmpty()) {
		FillRect(destination, layout.closeBox, clip,
			active ? kActiveCloseColor : kInactiveCloseColor);
		StrokeRect(destination, layout.closeBox, clip, kOutlineColor);
	}
	if (fTitleRenderer != NULL && title != NULL && title[0] != '\0') {
		// Keeps a long title off the tab's outline at the top and right.
		Region textClip(IntRect{layout.titleLeft, layout.tab.top + 1, layout.tab.right - 1,
			layout.tab.bottom});
		textClip.IntersectWith(clip);
		fTitleRenderer->DrawTitle(destination, title, layout.titleLeft, layout.titleBaseline,
			active ? kTitleColor : kInactiveTitleColor, textClip);
	}
}

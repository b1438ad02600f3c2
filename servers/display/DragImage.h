// What follows the pointer during a drag and drop session: a client's image,
// drawn with its alpha over everything on the screen, or the outline of a
// rectangle; the pointer sits at an offset in it. The image is the pointer's
// own drawing: a capture leaves it out unless it asks for the pointer.
//
// Ownership: the image owns its pixels. Threading: main thread only.
#ifndef DRAG_IMAGE_H
#define DRAG_IMAGE_H

#include "Region.h"

#include <Point.h>
#include <SupportDefs.h>

#include <pixman.h>

class DragImage {
public:
	~DragImage();

	DragImage(const DragImage&) = delete;
	DragImage& operator=(const DragImage&) = delete;

	// A copy of width x height B_RGBA32 pixels (bytes B, G, R, A; straight
	// alpha), rows stride bytes apart. B_BAD_VALUE for a size outside 1 ..
	// 8192 or a stride shorter than a row, B_NO_MEMORY.
	static status_t FromPixels(const void* bits, int32 width, int32 height, int32 stride,
		BPoint offset, DragImage** image);
	// The outline of a width x height rectangle (pixels, 1 .. 8192 each).
	static status_t Outline(int32 width, int32 height, BPoint offset, DragImage** image);

	// Puts the pointer at (x, y), screen pixels.
	void MoveTo(float x, float y);
	BPoint Offset() const { return fOffset; }
	// The screen pixels it covers (its outline's only, for an outline).
	void GetShape(Region* shape) const;
	// Draws what of it lies in clip onto the screen.
	void Draw(pixman_image_t* screen, const Region& clip) const;
	// Its size, and its pixels (premultiplied a8r8g8b8, rows of Width()
	// pixels); NULL for an outline.
	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	const uint32* Pixels() const { return fPixels; }
	// The screen pixels of its bounds, and the image alone (or its outline)
	// drawn into target at (0, 0): a surface of its own that follows the
	// pointer.
	IntRect Bounds() const { return _Bounds(); }
	void DrawAlone(pixman_image_t* target) const;

	// Colours of an outline: outside, and the line just inside it.
	static constexpr uint32 kOutlineDark = 0xff303030;
	static constexpr uint32 kOutlineLight = 0xfff0f0f0;

private:
	DragImage(int32 width, int32 height, BPoint offset);

	IntRect _Bounds() const;

	int32 fWidth;
	int32 fHeight;
	BPoint fOffset;
	int32 fLeft;
	int32 fTop;
	// Premultiplied a8r8g8b8; NULL for an outline.
	uint32* fPixels;
	pixman_image_t* fImage;
};

#endif  // DRAG_IMAGE_H

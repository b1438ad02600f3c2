// BBitmap: a rectangle of pixels in memory, to draw with BView::DrawBitmap
// and to receive screen captures.
//
// Colour spaces: B_RGB32 and B_RGBA32 (bytes B, G, R, A in memory; the
// fourth byte of B_RGB32 is unused; B_RGBA32 alpha is straight). The pixels
// are zeroed at creation. A bitmap is width = bounds.IntegerWidth() + 1 by
// height = bounds.IntegerHeight() + 1 pixels, at most 16384 in each
// direction, with rows of width * 4 bytes.
//
// Drawing into a bitmap with views (acceptsViews) is not supported yet:
// such a bitmap's InitCheck() is B_UNSUPPORTED.
//
// Threading: a bitmap is used by one thread at a time.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#define B_ANY_BYTES_PER_ROW -1
static_assert(B_ANY_BYTES_PER_ROW == -1, "the platform's any row length");

namespace BPrivate {
class BitmapPrivate;
}

class _EXPORT BBitmap {
public:
	// InitCheck() after construction: B_OK; B_BAD_VALUE for invalid or
	// oversized bounds or another colour space; B_UNSUPPORTED for
	// acceptsViews; B_NO_MEMORY. needsContiguous changes nothing: the
	// pixels are always one block.
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
		bool needsContiguous = false);
	~BBitmap();

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	status_t InitCheck() const { return fInitStatus; }
	bool IsValid() const { return fInitStatus == B_OK; }

	// (0, 0, width - 1, height - 1) whatever the bounds given were; the
	// invalid rectangle when the bitmap is not valid.
	BRect Bounds() const;
	// The first byte of the top row; NULL when the bitmap is not valid.
	// Owned by the bitmap.
	void* Bits() const { return fBits; }
	// BytesPerRow() * height; 0 when not valid.
	int32 BitsLength() const;
	int32 BytesPerRow() const { return fBytesPerRow; }
	color_space ColorSpace() const { return fColorSpace; }

	// Copies length bytes of pixels in colorSpace (B_RGB32 or B_RGBA32),
	// rows bytesPerRow apart (B_ANY_BYTES_PER_ROW: rows as wide as the
	// bitmap's), into the bitmap starting at byte offset (a whole pixel):
	// the first source row from that pixel on, each next one in the next
	// bitmap row from the same column. Each source row gives the pixels that
	// fit up to the bitmap's right edge (and at most bytesPerRow / 4);
	// copying stops where the data or the bitmap ends. A B_RGB32 source
	// gives alpha 255 in a B_RGBA32 bitmap.
	// B_NO_INIT for an invalid bitmap; B_BAD_VALUE for NULL data, a
	// negative length or offset, an offset outside the bitmap or inside a
	// pixel, rows shorter than a pixel or another colour space.
	status_t ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
		color_space colorSpace);
	// Copies all of another bitmap of the same size; B_BAD_VALUE for NULL,
	// an invalid bitmap or another size.
	status_t ImportBits(const BBitmap* bitmap);

private:
	friend class BPrivate::BitmapPrivate;

	typedef void (*ReleaseHook)(void* bits, void* cookie);

	// Wraps pixels that the bitmap does not allocate; see BitmapPrivate.h.
	BBitmap(BRect bounds, color_space colorSpace, void* bits, int32 bytesPerRow,
		ReleaseHook release, void* cookie);

	status_t SetSize(BRect bounds, color_space colorSpace);

	color_space fColorSpace;
	int32 fWidth;
	int32 fHeight;
	int32 fBytesPerRow;
	void* fBits;
	ReleaseHook fRelease;
	void* fReleaseCookie;
	status_t fInitStatus;
	// The fourth byte of a B_RGB32 bitmap is alpha, its colours weighed by
	// it (a capture of a desktop that shows what lies under it).
	bool fPremultiplied;
};

#endif  // _BITMAP_H

// The interface kit's own access to BBitmap: bitmaps on pixels that the kit
// does not allocate (a shared-memory buffer from the display server, such
// as a capture), and a bitmap's pixels as a painter surface.
#ifndef _BITMAP_PRIVATE_H
#define _BITMAP_PRIVATE_H

#include <Bitmap.h>

#include "../render/Surface.h"

namespace BPrivate {

class BitmapPrivate {
public:
	typedef void (*ReleaseHook)(void* bits, void* cookie);

	// A new bitmap (the caller owns it) on bits, rows bytesPerRow apart
	// (at least width * 4, a multiple of 4). The bitmap takes the pixels
	// over even when it is not valid: when it is destroyed it calls
	// release(bits, cookie), if release is not NULL (e.g. to munmap). Check
	// InitCheck(): B_BAD_VALUE as for the public constructor, or for NULL
	// bits or rows that are too short.
	static BBitmap* Wrap(BRect bounds, color_space colorSpace, void* bits, int32 bytesPerRow,
		ReleaseHook release, void* cookie)
	{
		return new BBitmap(bounds, colorSpace, bits, bytesPerRow, release, cookie);
	}

	// Marks a B_RGB32 bitmap's fourth byte as alpha, its colours weighed by
	// it (a capture that says so): drawn, it keeps its alpha.
	static void SetPremultiplied(BBitmap* bitmap, bool premultiplied)
	{
		bitmap->fPremultiplied = premultiplied;
	}
	static bool IsPremultiplied(const BBitmap* bitmap) { return bitmap->fPremultiplied; }

	// The bitmap's pixels for the painter; an invalid surface for an
	// invalid bitmap. Valid while the bitmap lives.
	static Surface SurfaceOf(const BBitmap* bitmap)
	{
		if (bitmap == NULL || !bitmap->IsValid())
			return Surface();
		Surface surface(bitmap->fBits, bitmap->fWidth, bitmap->fHeight, bitmap->fBytesPerRow,
			bitmap->fColorSpace);
		surface.premultiplied = bitmap->fPremultiplied;
		return surface;
	}
};

}  // namespace BPrivate

#endif  // _BITMAP_PRIVATE_H

// The decoders behind ImageLoader, one per format. Each reads a whole image
// from the file's current position into a new B_RGBA32 bitmap and returns
// ImageLoader's statuses; on error *_bitmap is left NULL.
#ifndef IMAGE_DECODERS_H
#define IMAGE_DECODERS_H

#include <SupportDefs.h>

#include <stdio.h>

class BBitmap;

namespace desktop_private {

status_t DecodePng(FILE* file, BBitmap** _bitmap);
status_t DecodeJpeg(FILE* file, BBitmap** _bitmap);

// Refuses sizes over ImageLoader's limits (kImageTooLarge) and empty ones
// (B_BAD_DATA), then makes the bitmap (B_NO_MEMORY when it cannot be had).
status_t CreateImageBitmap(uint32 width, uint32 height, BBitmap** _bitmap);

}  // namespace desktop_private

#endif  // IMAGE_DECODERS_H

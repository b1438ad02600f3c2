// Writes a surface as a PNG file, to look at what a failing test drew.
#ifndef _PNG_WRITER_H
#define _PNG_WRITER_H

#include "render/Surface.h"

// B_OK, B_BAD_VALUE for an invalid surface, B_IO_ERROR when the file cannot
// be written. B_RGB32 surfaces are written opaque.
status_t WritePng(const char* path, const BPrivate::Surface& surface);

#endif  // _PNG_WRITER_H

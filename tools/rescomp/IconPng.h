// Writes an icon drawn as a text grid (IconGrid.h) as a PNG image, so that
// the desktop's menus show the application's own icon: each pixel the
// system colour map's colour, the transparent index fully transparent, and
// the whole scaled up by a whole factor (each pixel a square of them).
#ifndef _ICON_PNG_H
#define _ICON_PNG_H

#include <SupportDefs.h>

#include <string>

// Reads the grid of size x size pixels in gridPath and writes it, scale times
// larger, to pngPath (replaced whole, AtomicFile.h). B_OK, or an error
// with *why saying what went wrong.
status_t WriteIconPng(const std::string& gridPath, int32 size, int32 scale,
	const std::string& pngPath, std::string* why);

#endif  // _ICON_PNG_H

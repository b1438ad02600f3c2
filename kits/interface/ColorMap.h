// The system colour map: the 256 colours that B_CMAP8 pixels index, icons
// among them, and the tables for going from a colour to an index.
//
// This is our layer's own map (the platform's is not reproduced); docs/
// architecture.md, "Resources", records it. It never changes:
//
//   0 .. 215     a 6 x 6 x 6 colour cube: index 36 r + 6 g + b, each of
//                r, g, b from 0 to 5 standing for 0, 51, 102, 153, 204, 255
//   216 .. 247   32 greys, from black (216) to white (247): level i is
//                (i * 255 + 15) / 31
//   248 .. 254   colours of the user interface: panel background
//                (216, 216, 216), desktop (51, 102, 152), window tab
//                (255, 203, 0), keyboard navigation (0, 0, 229), tooltip
//                background (255, 255, 216), shine (245, 245, 245) and
//                shadow (96, 96, 96)
//   255          B_TRANSPARENT_MAGIC_CMAP8: transparent, with the colour
//                B_TRANSPARENT_COLOR (alpha 0)
//
// Every other colour has alpha 255.
#ifndef _COLOR_MAP_H
#define _COLOR_MAP_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

struct color_map {
	int32 id;  // the screen's id: 0, the main screen
	rgb_color color_list[256];  // the colour of each index
	uint8 inversion_map[256];  // the index nearest to each index's inverse
		// colour; 255 stays 255
	uint8 index_map[32768];  // the index nearest to each 15-bit colour,
		// red in bits 10-14, green 5-9, blue 0-4;
		// never 255
};

// The map, made on first use; it lives as long as the process. Thread-safe.
// Never NULL.
_EXPORT const color_map* system_colors();

#endif  // _COLOR_MAP_H

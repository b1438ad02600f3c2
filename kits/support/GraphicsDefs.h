// Colours, colour spaces, drawing modes and patterns shared by the kits.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}
	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

inline rgb_color make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	rgb_color color = {red, green, blue, alpha};
	return color;
}

// The magic colour of a view whose area is never erased before Draw().
_EXPORT extern const rgb_color B_TRANSPARENT_COLOR;
#define B_TRANSPARENT_32_BIT B_TRANSPARENT_COLOR
#define B_TRANSPARENT_MAGIC_RGBA32 0x00777477
#define B_TRANSPARENT_8_BIT 0xff
#define B_TRANSPARENT_MAGIC_CMAP8 0xff
static_assert(B_TRANSPARENT_MAGIC_RGBA32 == 0x00777477 && B_TRANSPARENT_8_BIT == 0xff
		&& B_TRANSPARENT_MAGIC_CMAP8 == 0xff,
	"the platform's transparent magic values");

struct pattern {
	uint8 data[8];
};

_EXPORT extern const pattern B_SOLID_HIGH;
_EXPORT extern const pattern B_MIXED_COLORS;
_EXPORT extern const pattern B_SOLID_LOW;

enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,  // bytes B, G, R, unused in memory (little-endian)
	B_RGBA32 = 0x2008,  // bytes B, G, R, A in memory (little-endian)
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001
};
// Archived bitmaps carry these ("_cspace"): the platform's values.
static_assert(B_NO_COLOR_SPACE == 0 && B_RGB32 == 0x0008 && B_RGBA32 == 0x2008
		&& B_RGB24 == 0x0003 && B_RGB16 == 0x0005 && B_RGB15 == 0x0010 && B_RGBA15 == 0x2010
		&& B_CMAP8 == 0x0004 && B_GRAY8 == 0x0002 && B_GRAY1 == 0x0001,
	"the platform's colour spaces");

enum drawing_mode {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA
};
static_assert(B_OP_COPY == 0 && B_OP_OVER == 1 && B_OP_ERASE == 2 && B_OP_INVERT == 3
		&& B_OP_ADD == 4 && B_OP_SUBTRACT == 5 && B_OP_BLEND == 6 && B_OP_MIN == 7
		&& B_OP_MAX == 8 && B_OP_SELECT == 9 && B_OP_ALPHA == 10,
	"the platform's drawing modes");

enum source_alpha {
	B_PIXEL_ALPHA = 0,
	B_CONSTANT_ALPHA
};

enum alpha_function {
	B_ALPHA_OVERLAY = 0,
	B_ALPHA_COMPOSITE
};
static_assert(B_PIXEL_ALPHA == 0 && B_CONSTANT_ALPHA == 1 && B_ALPHA_OVERLAY == 0
		&& B_ALPHA_COMPOSITE == 1,
	"the platform's alpha modes");

enum screen_id_value {
	B_MAIN_SCREEN_ID_VALUE = 0
};

struct screen_id {
	int32 id;
};

_EXPORT extern const screen_id B_MAIN_SCREEN_ID;

#endif  // _GRAPHICS_DEFS_H

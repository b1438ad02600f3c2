// The out-of-line parts of BPoint and BRect, and the support kit's constants.

#include <GraphicsDefs.h>
#include <Rect.h>

#include <stdio.h>

const BPoint B_ORIGIN(0, 0);

const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};

const screen_id B_MAIN_SCREEN_ID = {0};

void BPoint::ConstrainTo(BRect rect)
{
	x = fmaxf(fminf(x, rect.right), rect.left);
	y = fmaxf(fminf(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
	printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
}

void BRect::PrintToStream() const
{
	printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
}

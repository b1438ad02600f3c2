// Drawing onto a premultiplied surface (a window that the outer desktop lays
// over what lies under it): laid over any background, the result is what
// the same drawing gives straight onto that background, as a note draws
// over a capture of the desktop; and the surface keeps its alpha.

#include "TestSurface.h"

#include "render/PixelOps.h"

#include <stdlib.h>

using BPrivate::DrawState;
using BPrivate::Painter;
using BPrivate::PixelChannel;

namespace {

// A premultiplied pixel laid over an opaque one, as a compositor does.
uint32 Over(uint32 top, uint32 under)
{
	uint32 inverse = 255 - (top >> 24);
	uint32 result = 0xff000000;
	for (int shift = 0; shift < 24; shift += 8) {
		uint32 value = PixelChannel(top, shift)
			+ BPrivate::DivideBy255(PixelChannel(under, shift) * inverse);
		result |= (value > 255 ? 255 : value) << shift;
	}
	return result;
}

int32 Difference(uint32 one, uint32 other)
{
	int32 largest = 0;
	for (int shift = 0; shift < 24; shift += 8) {
		largest = std::max(largest,
			abs((int32)PixelChannel(one, shift) - (int32)PixelChannel(other, shift)));
	}
	return largest;
}

// What a note draws: its fill in the colour it was given (in B_OP_COPY), the
// translucent box, its border and its text.
void DrawNote(Painter& painter, rgb_color fill)
{
	DrawState state;
	BRect bounds(0, 0, 59, 19);
	state.SetHighColor(fill);
	painter.FillRect(state, bounds);
	state.SetDrawingMode(B_OP_ALPHA);
	state.SetHighColor(make_color(255, 255, 255, 100));
	painter.FillRect(state, bounds);
	state.SetHighColor(make_color(0, 0, 0, 200));
	painter.StrokeRect(state, bounds);
	state.SetPenLocation(BPoint(6, 14));
	painter.DrawString(state, "Milk, eggs");
}

TestSurface Premultiplied(int32 width, int32 height, uint32 fill = 0)
{
	TestSurface surface(width, height, B_RGB32, fill);
	const_cast<BPrivate::Surface&>(surface.Surface()).premultiplied = true;
	return surface;
}

}  // namespace

TEST(PremultipliedDrawingTest, ANoteOverNothingLaidOverABackgroundIsTheNoteOverIt)
{
	TestSurface note = Premultiplied(60, 20, 0xffffffff);
	Painter painter;
	ASSERT_EQ(B_OK, painter.SetTarget(note.Surface()));
	// The Desktop's colour when it paints nothing of its own: transparent.
	DrawNote(painter, make_color(51, 102, 152, 0));
	// A corner of the box is translucent, not opaque.
	EXPECT_EQ(100u, note.At(30, 2) >> 24);

	const uint32 backgrounds[] = {0xff000000, 0xffffffff, 0xff3366cc, 0xffd02040};
	for (uint32 background : backgrounds) {
		SCOPED_TRACE(testing::Message() << "background " << std::hex << background);
		TestSurface straight(60, 20, B_RGB32, background);
		Painter reference;
		ASSERT_EQ(B_OK, reference.SetTarget(straight.Surface()));
		DrawNote(reference,
			make_color(PixelChannel(background, 16), PixelChannel(background, 8),
				PixelChannel(background, 0)));
		int32 worst = 0;
		for (int32 y = 0; y < 20; y++) {
			for (int32 x = 0; x < 60; x++)
				worst = std::max(worst,
					Difference(Over(note.At(x, y), background), straight.At(x, y)));
		}
		EXPECT_LE(worst, 2);
	}
}

TEST(PremultipliedDrawingTest, ModesWriteTheColoursAlphaAndBlendsLayTheColourOver)
{
	TestSurface surface = Premultiplied(4, 1);
	Painter painter;
	ASSERT_EQ(B_OK, painter.SetTarget(surface.Surface()));
	DrawState state;
	// Copy writes the colour with its alpha, weighed.
	state.SetHighColor(make_color(200, 100, 50, 255));
	painter.FillRect(state, BRect(0, 0, 0, 0));
	state.SetHighColor(make_color(200, 100, 50, 0));
	painter.FillRect(state, BRect(1, 0, 1, 0));
	EXPECT_EQ(0xffc86432u, surface.At(0, 0));
	EXPECT_EQ(0u, surface.At(1, 0));
	// Alpha lays the colour over, also on nothing; the alpha function makes
	// no difference.
	state.SetDrawingMode(B_OP_ALPHA);
	state.SetHighColor(make_color(255, 255, 255, 100));
	painter.FillRect(state, BRect(1, 0, 2, 0));
	state.SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
	painter.FillRect(state, BRect(3, 0, 3, 0));
	EXPECT_EQ(0x64646464u, surface.At(1, 0));
	EXPECT_EQ(surface.At(1, 0), surface.At(3, 0));
	// Over an opaque pixel, the result stays opaque.
	painter.FillRect(state, BRect(0, 0, 0, 0));
	EXPECT_EQ(0xffu, surface.At(0, 0) >> 24);
}

TEST(PremultipliedDrawingTest, BitmapsKeepOrGainTheirAlpha)
{
	// A capture of such a surface: copied as it is, laid over by alpha.
	TestSurface capture = Premultiplied(2, 1);
	capture.Set(0, 0, 0x00000000);
	capture.Set(1, 0, 0x80402010);
	TestSurface target = Premultiplied(2, 1, 0xff0000ff);
	Painter painter;
	ASSERT_EQ(B_OK, painter.SetTarget(target.Surface()));
	DrawState state;
	painter.DrawBitmap(state, capture.Surface(), BPoint(0, 0));
	EXPECT_EQ(0x00000000u, target.At(0, 0));
	EXPECT_EQ(0x80402010u, target.At(1, 0));

	target.Fill(0xff0000ff);
	state.SetDrawingMode(B_OP_ALPHA);
	painter.DrawBitmap(state, capture.Surface(), BPoint(0, 0));
	EXPECT_EQ(0xff0000ffu, target.At(0, 0));
	EXPECT_EQ(Over(0x80402010, 0xff0000ff), target.At(1, 0));

	// A straight-alpha bitmap is weighed by its alpha on the way in.
	TestSurface straight(1, 1, B_RGBA32, 0x80ff8000);
	target.Fill(0);
	state.SetDrawingMode(B_OP_COPY);
	painter.DrawBitmap(state, straight.Surface(), BPoint(0, 0));
	EXPECT_LE(Difference(0x80804000, target.At(0, 0)), 1);
	EXPECT_EQ(0x80u, target.At(0, 0) >> 24);
	// Onto an opaque target, a premultiplied bitmap is its colour over black.
	TestSurface opaque(2, 1, B_RGB32, 0xffffffff);
	Painter onOpaque;
	ASSERT_EQ(B_OK, onOpaque.SetTarget(opaque.Surface()));
	onOpaque.DrawBitmap(state, capture.Surface(), BPoint(0, 0));
	EXPECT_EQ(0x402010u, opaque.ColorAt(1, 0));
}

TEST(PremultipliedDrawingTest, EmojiAreLaidOverWithTheirAlpha)
{
	// U+1F600 on nothing: its yellow shows, opaque, where the face is.
	TestSurface surface = Premultiplied(64, 32);
	Painter painter;
	ASSERT_EQ(B_OK, painter.SetTarget(surface.Surface()));
	DrawState state;
	state.SetPenLocation(BPoint(4, 22));
	painter.DrawString(state, "\xf0\x9f\x98\x80");
	int32 yellow = 0;
	int32 drawn = 0;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 64; x++) {
			uint32 pixel = surface.At(x, y);
			drawn += pixel != 0;
			if ((pixel >> 24) > 200 && PixelChannel(pixel, 16) > 200
				&& PixelChannel(pixel, 0) < 100)
				yellow++;
			// Premultiplied: no colour exceeds the alpha.
			for (int shift = 0; shift < 24; shift += 8)
				EXPECT_LE(PixelChannel(pixel, shift), pixel >> 24) << x << "," << y;
		}
	}
	if (drawn == 0)
		GTEST_SKIP() << "no colour emoji font: scripts/setup.sh installs one";
	EXPECT_GT(yellow, 10);
}

// DrawBitmap: placement, clipping, copy, over, alpha and scaling.

#include "TestSurface.h"

#include "render/PixelOps.h"

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Painter;
using BPrivate::PixelChannel;

namespace {

const uint32 kWhite = 0xffffffff;

// A small bitmap whose pixel (x, y) is 0xff000000 | (y << 8) | x, with
// room for changes.
class TestBitmap : public TestSurface {
public:
	TestBitmap(int32 width, int32 height, color_space space) : TestSurface(width, height, space)
	{
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++)
				Set(x, y, 0xff000000 | ((uint32)y << 8) | (uint32)x);
		}
	}
};

class BitmapDrawingTest : public testing::TestWithParam<color_space> {
protected:
	BitmapDrawingTest() : fSurface(20, 12, GetParam())
	{
		EXPECT_EQ(fPainter.SetTarget(fSurface.Surface()), B_OK);
	}

	TestSurface fSurface;
	Painter fPainter;
	DrawState fState;
};

}  // namespace

TEST_P(BitmapDrawingTest, CopyPlacesTheBitmapAtThePoint)
{
	TestBitmap bitmap(4, 3, B_RGB32);
	EXPECT_EQ(fPainter.DrawBitmap(fState, bitmap.Surface(), BPoint(5, 6)), B_OK);
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{5, 6, 9, 9}));
	EXPECT_EQ(fSurface.At(5, 6), 0xff000000u);
	EXPECT_EQ(fSurface.At(8, 8), 0xff000203u);

	// Off the surface's edge, and moved by the origin.
	fSurface.Fill(kWhite);
	fState.SetOrigin(BPoint(-4, 2));
	fPainter.DrawBitmap(fState, bitmap.Surface(), BPoint(2, -3));
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{0, 0, 2, 2}));
	EXPECT_EQ(fSurface.At(0, 0), 0xff000102u);
	EXPECT_EQ(fSurface.At(1, 1), 0xff000203u);
}

TEST_P(BitmapDrawingTest, OverSkipsTransparentPixels)
{
	fState.SetDrawingMode(B_OP_OVER);
	TestBitmap opaque(3, 1, B_RGB32);
	opaque.Set(0, 0, B_TRANSPARENT_MAGIC_RGBA32);
	// The fourth byte of a B_RGB32 pixel does not count.
	opaque.Set(1, 0, 0xff000000 | B_TRANSPARENT_MAGIC_RGBA32);
	fPainter.DrawBitmap(fState, opaque.Surface(), BPoint(0, 0));
	EXPECT_EQ(fSurface.At(0, 0), kWhite);
	EXPECT_EQ(fSurface.At(1, 0), kWhite);
	EXPECT_EQ(fSurface.At(2, 0), 0xff000002u);

	TestBitmap translucent(3, 1, B_RGBA32);
	translucent.Set(0, 0, 0x00123456);
	translucent.Set(1, 0, 0x01123456);
	fPainter.DrawBitmap(fState, translucent.Surface(), BPoint(0, 1));
	EXPECT_EQ(fSurface.At(0, 1), kWhite);
	EXPECT_EQ(fSurface.ColorAt(1, 1), fSurface.Surface().HasAlpha() ? 0x01123456u : 0x123456u);
	EXPECT_EQ(fSurface.At(2, 1), 0xff000002u);
}

TEST_P(BitmapDrawingTest, AlphaWeighsByPixelOrHighColour)
{
	fState.SetDrawingMode(B_OP_ALPHA);
	TestBitmap bitmap(4, 1, B_RGBA32);
	const uint32 alphas[] = {0, 60, 200, 255};
	for (int32 x = 0; x < 4; x++)
		bitmap.Set(x, 0, (alphas[x] << 24) | 0x00c86432);
	fSurface.Fill(0xff336698);
	fPainter.DrawBitmap(fState, bitmap.Surface(), BPoint(0, 0));
	for (int32 x = 0; x < 4; x++) {
		SCOPED_TRACE(x);
		for (int shift = 0; shift < 24; shift += 8) {
			double expected = (PixelChannel(0x00c86432, shift) * alphas[x]
								  + PixelChannel(0xff336698, shift) * (255.0 - alphas[x]))
				/ 255;
			EXPECT_NEAR(PixelChannel(fSurface.At(x, 0), shift), expected, 1.0);
		}
	}

	// B_CONSTANT_ALPHA: the high colour's alpha for every pixel.
	fState.SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_OVERLAY);
	fState.SetHighColor(make_color(0, 0, 0, 128));
	fPainter.DrawBitmap(fState, bitmap.Surface(), BPoint(0, 1));
	for (int32 x = 0; x < 4; x++)
		EXPECT_EQ(fSurface.At(x, 1) & 0xffffff, fSurface.At(0, 1) & 0xffffff) << x;
	EXPECT_NEAR(PixelChannel(fSurface.At(0, 1), 16), (200 * 128 + 51 * 127) / 255.0, 1.0);

	// A B_RGB32 bitmap is opaque.
	fState.SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
	TestBitmap opaque(2, 1, B_RGB32);
	opaque.Set(0, 0, 0x00c86432);
	fPainter.DrawBitmap(fState, opaque.Surface(), BPoint(0, 2));
	EXPECT_EQ(fSurface.At(0, 2) & 0xffffff, 0xc86432u);
}

TEST_P(BitmapDrawingTest, ScalingSamplesTheNearestPixel)
{
	TestBitmap bitmap(2, 2, B_RGB32);
	fPainter.DrawBitmap(fState, bitmap.Surface(), BRect(0, 0, 1, 1), BRect(0, 0, 3, 3));
	for (int32 y = 0; y < 4; y++) {
		for (int32 x = 0; x < 4; x++)
			EXPECT_EQ(fSurface.At(x, y), 0xff000000u | ((y / 2) << 8) | (x / 2))
				<< x << "," << y;
	}
	EXPECT_EQ(fSurface.At(4, 0), kWhite);

	// Copy (pixman) and over (loop) pick the same source pixels.
	TestBitmap odd(3, 3, B_RGB32);
	fPainter.DrawBitmap(fState, odd.Surface(), BRect(0, 0, 2, 2), BRect(0, 4, 6, 8));
	fState.SetDrawingMode(B_OP_OVER);
	fPainter.DrawBitmap(fState, odd.Surface(), BRect(0, 0, 2, 2), BRect(10, 4, 16, 8));
	for (int32 y = 4; y <= 8; y++) {
		for (int32 x = 0; x <= 6; x++)
			EXPECT_EQ(fSurface.At(x, y), fSurface.At(x + 10, y)) << x << "," << y;
	}
}

TEST_P(BitmapDrawingTest, SourcePastTheBitmapLeavesItsPartAlone)
{
	TestBitmap bitmap(2, 2, B_RGB32);
	EXPECT_EQ(
		fPainter.DrawBitmap(fState, bitmap.Surface(), BRect(-2, 0, 1, 1), BRect(0, 0, 3, 1)),
		B_OK);
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{2, 0, 4, 2}));
	EXPECT_EQ(fSurface.At(2, 0), 0xff000000u);
	EXPECT_EQ(fSurface.At(3, 1), 0xff000101u);

	EXPECT_EQ(
		fPainter.DrawBitmap(fState, bitmap.Surface(), BRect(5, 5, 9, 9), BRect(0, 0, 19, 11)),
		B_OK);
	EXPECT_EQ(fSurface.InkBounds(kWhite), (IntRect{2, 0, 4, 2}));
}

INSTANTIATE_TEST_SUITE_P(Targets, BitmapDrawingTest, testing::Values(B_RGB32, B_RGBA32),
	[](const testing::TestParamInfo<color_space>& info) {
	return info.param == B_RGB32 ? std::string("RGB32") : std::string("RGBA32");
});

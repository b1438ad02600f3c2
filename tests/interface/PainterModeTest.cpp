// Drawing modes and alpha blending, on opaque (B_RGB32) and straight-alpha
// (B_RGBA32) targets.

#include "TestSurface.h"

#include "render/PixelOps.h"

#include <math.h>
#include <stdlib.h>

using BPrivate::DrawState;
using BPrivate::Painter;
using BPrivate::PixelChannel;

namespace {

uint32 Pixel(rgb_color color)
{
	return BPrivate::MakePixel(color.red, color.green, color.blue, color.alpha);
}

// Each colour channel of actual within one of (s * a + d * (255 - a)) / 255.
void ExpectBlend(uint32 actual, rgb_color source, uint32 alpha, uint32 dest)
{
	const uint8 channels[3] = {source.blue, source.green, source.red};
	for (int i = 0; i < 3; i++) {
		double expected = (channels[i] * alpha + PixelChannel(dest, i * 8) * (255.0 - alpha))
			/ 255.0;
		EXPECT_NEAR(PixelChannel(actual, i * 8), expected, 1.0) << "channel " << i;
	}
}

class ModeTest : public testing::TestWithParam<color_space> {
protected:
	ModeTest() : fSurface(16, 4, GetParam())
	{
		EXPECT_EQ(fPainter.SetTarget(fSurface.Surface()), B_OK);
	}

	TestSurface fSurface;
	Painter fPainter;
	DrawState fState;
};

}  // namespace

TEST_P(ModeTest, AlphaBlendsByTheHighColoursAlpha)
{
	const rgb_color sources[] = {make_color(255, 255, 255), make_color(0, 0, 0),
		make_color(200, 100, 50)};
	const uint32 alphas[] = {0, 1, 100, 128, 200, 254, 255};
	const uint32 dests[] = {0x80000000, 0x80ffffff, 0x80336698};
	fState.SetDrawingMode(B_OP_ALPHA);
	for (source_alpha sourceAlpha : {B_PIXEL_ALPHA, B_CONSTANT_ALPHA}) {
		fState.SetBlendingMode(sourceAlpha, B_ALPHA_OVERLAY);
		for (rgb_color source : sources) {
			for (uint32 alpha : alphas) {
				for (uint32 dest : dests) {
					SCOPED_TRACE(testing::Message()
						<< "source " << std::hex << Pixel(source) << " alpha " << std::dec
						<< alpha << " dest " << std::hex << dest);
					fSurface.Fill(dest);
					source.alpha = alpha;
					fState.SetHighColor(source);
					fPainter.FillRect(fState, BRect(0, 0, 15, 3));
					ExpectBlend(fSurface.At(7, 2), source, alpha, dest);
					if (GetParam() == B_RGBA32) {
						EXPECT_EQ(fSurface.At(7, 2) >> 24, 0x80u);
					}
				}
			}
		}
	}
}

TEST_P(ModeTest, ModesTable)
{
	const uint32 dest = 0xff6496c8;  // (100, 150, 200)
	fState.SetHighColor(make_color(200, 100, 50));
	fState.SetLowColor(make_color(10, 20, 30));
	struct Case {
		drawing_mode mode;
		uint32 high;
		uint32 low;
	} cases[] = {
		{B_OP_COPY, 0xc86432, 0x0a141e},
		{B_OP_OVER, 0xc86432, 0x6496c8},
		{B_OP_ERASE, 0x0a141e, 0x6496c8},
		{B_OP_INVERT, 0x9b6937, 0x6496c8},
		{B_OP_ADD, 0xfffafa, 0x6eaae6},
		{B_OP_SUBTRACT, 0x003296, 0x5a82aa},
		{B_OP_BLEND, 0x967d7d, 0x375573},
		{B_OP_MIN, 0xc86432, 0x0a141e},
		{B_OP_MAX, 0x6496c8, 0x6496c8},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << test.mode);
		fState.SetDrawingMode(test.mode);
		fSurface.Fill(dest);
		EXPECT_EQ(fPainter.FillRect(fState, BRect(0, 0, 7, 3)), B_OK);
		EXPECT_EQ(fSurface.At(3, 1) & 0xffffff, test.high);
		// Pixel (1, 0) is on the low side of B_MIXED_COLORS, (0, 0) on the
		// high side.
		EXPECT_EQ(fPainter.FillRect(fState, BRect(8, 0, 15, 3), B_MIXED_COLORS), B_OK);
		EXPECT_EQ(fSurface.At(8, 0) & 0xffffff, test.high);
		EXPECT_EQ(fSurface.At(9, 0) & 0xffffff, test.low);
	}
}

TEST_P(ModeTest, AlphaPatternsWeighTheLowSide)
{
	fState.SetDrawingMode(B_OP_ALPHA);
	fState.SetHighColor(make_color(0, 0, 0, 100));
	fState.SetLowColor(make_color(0, 0, 255, 255));
	fSurface.Fill(0xffffffff);
	fPainter.FillRect(fState, BRect(0, 0, 15, 3), B_MIXED_COLORS);
	ExpectBlend(fSurface.At(0, 0), make_color(0, 0, 0), 100, 0xffffffff);
	EXPECT_EQ(fSurface.At(1, 0) & 0xffffff, 0x0000ffu);

	fState.SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_OVERLAY);
	fSurface.Fill(0xffffffff);
	fPainter.FillRect(fState, BRect(0, 0, 15, 3), B_MIXED_COLORS);
	ExpectBlend(fSurface.At(1, 0), make_color(0, 0, 255), 100, 0xffffffff);
}

TEST_P(ModeTest, InvertRectIgnoresTheMode)
{
	fState.SetDrawingMode(B_OP_ALPHA);
	fSurface.Fill(0x80336698);
	fPainter.InvertRect(fState, BRect(0, 0, 7, 3));
	EXPECT_EQ(fSurface.At(3, 3), 0x80cc9967u);
	EXPECT_EQ(fSurface.At(8, 0), 0x80336698u);
	fPainter.InvertRect(fState, BRect(0, 0, 7, 3));
	EXPECT_EQ(fSurface.At(3, 3), 0x80336698u);
}

INSTANTIATE_TEST_SUITE_P(Targets, ModeTest, testing::Values(B_RGB32, B_RGBA32),
	[](const testing::TestParamInfo<color_space>& info) {
	return info.param == B_RGB32 ? std::string("RGB32") : std::string("RGBA32");
});

TEST(AlphaCompositeTest, LaysTranslucentLayers)
{
	TestSurface surface(4, 4, B_RGBA32, 0x00000000);
	Painter painter;
	ASSERT_EQ(painter.SetTarget(surface.Surface()), B_OK);
	DrawState state;
	state.SetDrawingMode(B_OP_ALPHA);
	state.SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);

	// Onto nothing, the layer is the source itself.
	state.SetHighColor(make_color(200, 100, 50, 100));
	painter.FillRect(state, BRect(0, 0, 3, 3));
	EXPECT_EQ(surface.At(1, 1), 0x64c86432u);

	// A second layer: alpha a + da (255 - a) / 255, colours weighed by what
	// each layer shows.
	state.SetHighColor(make_color(0, 0, 255, 128));
	painter.FillRect(state, BRect(0, 0, 3, 3));
	uint32 pixel = surface.At(1, 1);
	double alpha = 128 + 100 * (255 - 128) / 255.0;
	EXPECT_NEAR(pixel >> 24, alpha, 1.0);
	double sourceWeight = 128 * 255.0;
	double destWeight = 100.0 * (255 - 128);
	EXPECT_NEAR(PixelChannel(pixel, 16), 200 * destWeight / (sourceWeight + destWeight), 1.0);
	EXPECT_NEAR(PixelChannel(pixel, 0),
		(255 * sourceWeight + 50 * destWeight) / (sourceWeight + destWeight), 1.0);

	// B_ALPHA_OVERLAY keeps the destination's alpha.
	state.SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
	painter.FillRect(state, BRect(0, 0, 3, 3));
	EXPECT_EQ(surface.At(1, 1) >> 24, pixel >> 24);
}

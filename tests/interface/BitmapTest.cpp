// BBitmap: construction and its limits, ImportBits, wrapped buffers.

#include <Bitmap.h>

#include "BitmapPrivate.h"
#include "TestSurface.h"

#include <math.h>
#include <string.h>

#include <vector>

TEST(BitmapTest, ConstructionChecksBoundsAndColourSpace)
{
	struct Case {
		BRect bounds;
		color_space space;
		bool acceptsViews;
		status_t status;
		int32 width;
		int32 height;
	} cases[] = {
		{BRect(0, 0, 9, 4), B_RGB32, false, B_OK, 10, 5},
		{BRect(10, 20, 19, 20), B_RGBA32, false, B_OK, 10, 1},
		{BRect(0, 0, 9.5f, 0), B_RGB32, false, B_OK, 11, 1},
		{BRect(0, 0, 16383, 0), B_RGB32, false, B_OK, 16384, 1},
		{BRect(0, 0, 16384, 0), B_RGB32, false, B_BAD_VALUE, 0, 0},
		{BRect(0, 0, 1e30f, 1e30f), B_RGB32, false, B_BAD_VALUE, 0, 0},
		{BRect(0, 0, -1, -1), B_RGB32, false, B_BAD_VALUE, 0, 0},
		{BRect(0, 0, NAN, 4), B_RGB32, false, B_BAD_VALUE, 0, 0},
		{BRect(0, 0, 9, 9), B_CMAP8, false, B_BAD_VALUE, 0, 0},
		{BRect(0, 0, 9, 9), B_RGB32, true, B_UNSUPPORTED, 0, 0},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message()
			<< test.bounds.left << ", " << test.bounds.top << ", " << test.bounds.right << ", "
			<< test.bounds.bottom << " space " << test.space);
		BBitmap bitmap(test.bounds, test.space, test.acceptsViews);
		EXPECT_EQ(bitmap.InitCheck(), test.status);
		EXPECT_EQ(bitmap.IsValid(), test.status == B_OK);
		if (test.status != B_OK) {
			EXPECT_EQ(bitmap.Bits(), nullptr);
			EXPECT_EQ(bitmap.BitsLength(), 0);
			EXPECT_FALSE(bitmap.Bounds().IsValid());
			continue;
		}
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, test.width - 1, test.height - 1));
		EXPECT_EQ(bitmap.BytesPerRow(), test.width * 4);
		EXPECT_EQ(bitmap.BitsLength(), test.width * 4 * test.height);
		EXPECT_EQ(bitmap.ColorSpace(), test.space);
		const uint8* bits = (const uint8*)bitmap.Bits();
		ASSERT_NE(bits, nullptr);
		for (int32 i = 0; i < bitmap.BitsLength(); i++)
			ASSERT_EQ(bits[i], 0) << i;
	}
}

TEST(BitmapTest, ImportBitsCopiesRowsFromTheOffset)
{
	BBitmap bitmap(BRect(0, 0, 3, 2), B_RGBA32);
	ASSERT_EQ(bitmap.InitCheck(), B_OK);
	// From column 2 of row 1: B_RGB32 rows of 12 bytes, of which the two
	// pixels up to the right edge are taken, the last row cut after one.
	std::vector<uint32> data = {0x00111111, 0x00222222, 0xdeadbeef, 0x00333333};
	EXPECT_EQ(bitmap.ImportBits(data.data(), 16, 12, 4 * 2 + 16 * 1, B_RGB32), B_OK);
	const uint32* pixels = (const uint32*)bitmap.Bits();
	const uint32 expected[12] = {0, 0, 0, 0, 0, 0, 0xff111111, 0xff222222, 0, 0, 0xff333333, 0};
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(pixels[i], expected[i]) << i;

	// A whole image with rows as wide as the bitmap; alpha is kept.
	std::vector<uint32> image(12);
	for (int i = 0; i < 12; i++)
		image[i] = 0x10000000u * (i % 16) + i;
	EXPECT_EQ(bitmap.ImportBits(image.data(), 48, B_ANY_BYTES_PER_ROW, 0, B_RGBA32), B_OK);
	EXPECT_EQ(memcmp(bitmap.Bits(), image.data(), 48), 0);

	// Rows wider than the bitmap are cut at its right edge.
	std::vector<uint32> wide(10, 0xff0000ff);
	EXPECT_EQ(bitmap.ImportBits(wide.data(), 40, 20, 8, B_RGBA32), B_OK);
	EXPECT_EQ(pixels[1], image[1]);
	EXPECT_EQ(pixels[2], 0xff0000ffu);
	EXPECT_EQ(pixels[3], 0xff0000ffu);
	EXPECT_EQ(pixels[4], image[4]);
	EXPECT_EQ(pixels[6], 0xff0000ffu);

	EXPECT_EQ(bitmap.ImportBits(NULL, 4, 4, 0, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(data.data(), -1, 4, 0, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(data.data(), 4, 4, 2, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(data.data(), 4, 4, 48, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(data.data(), 4, 2, 0, B_RGB32), B_BAD_VALUE);
	EXPECT_EQ(bitmap.ImportBits(data.data(), 4, 4, 0, B_CMAP8), B_BAD_VALUE);

	BBitmap invalid(BRect(), B_RGB32);
	EXPECT_EQ(invalid.ImportBits(data.data(), 4, 4, 0, B_RGB32), B_NO_INIT);
}

TEST(BitmapTest, ImportBitsFromABitmapOfTheSameSize)
{
	BBitmap source(BRect(0, 0, 1, 1), B_RGB32);
	BBitmap target(BRect(0, 0, 1, 1), B_RGBA32);
	BBitmap other(BRect(0, 0, 2, 1), B_RGBA32);
	((uint32*)source.Bits())[3] = 0x00abcdef;
	EXPECT_EQ(target.ImportBits(&source), B_OK);
	EXPECT_EQ(((uint32*)target.Bits())[3], 0xffabcdefu);
	EXPECT_EQ(other.ImportBits(&source), B_BAD_VALUE);
	EXPECT_EQ(other.ImportBits(NULL), B_BAD_VALUE);
}

namespace {

struct Release {
	int calls = 0;
	void* bits = NULL;

	static void Hook(void* bits, void* cookie)
	{
		Release* release = (Release*)cookie;
		release->calls++;
		release->bits = bits;
	}
};

}  // namespace

TEST(BitmapTest, WrappedBuffersAreReleasedOnce)
{
	std::vector<uint32> buffer(8 * 4);
	Release release;
	BBitmap* bitmap = BPrivate::BitmapPrivate::Wrap(BRect(0, 0, 5, 3), B_RGB32, buffer.data(),
		32, Release::Hook, &release);
	ASSERT_EQ(bitmap->InitCheck(), B_OK);
	EXPECT_EQ(bitmap->Bits(), buffer.data());
	EXPECT_EQ(bitmap->BytesPerRow(), 32);
	EXPECT_EQ(bitmap->BitsLength(), 128);
	BPrivate::Surface surface = BPrivate::BitmapPrivate::SurfaceOf(bitmap);
	EXPECT_TRUE(surface.IsValid());
	EXPECT_EQ(surface.width, 6);
	delete bitmap;
	EXPECT_EQ(release.calls, 1);
	EXPECT_EQ(release.bits, buffer.data());

	// Rows too short for the width: not valid, but still released.
	Release rejected;
	bitmap = BPrivate::BitmapPrivate::Wrap(BRect(0, 0, 5, 3), B_RGB32, buffer.data(), 20,
		Release::Hook, &rejected);
	EXPECT_EQ(bitmap->InitCheck(), B_BAD_VALUE);
	EXPECT_FALSE(BPrivate::BitmapPrivate::SurfaceOf(bitmap).IsValid());
	delete bitmap;
	EXPECT_EQ(rejected.calls, 1);
}

TEST(BitmapTest, PainterDrawsABitmap)
{
	BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
	uint32 pixels[2] = {0xff102030, 0x80ffffff};
	ASSERT_EQ(bitmap.ImportBits(pixels, 8, 8, 0, B_RGBA32), B_OK);
	TestSurface surface(4, 1, B_RGB32, 0xff000000);
	BPrivate::Painter painter;
	ASSERT_EQ(painter.SetTarget(surface.Surface()), B_OK);
	BPrivate::DrawState state;
	state.SetDrawingMode(B_OP_ALPHA);
	EXPECT_EQ(
		painter.DrawBitmap(state, BPrivate::BitmapPrivate::SurfaceOf(&bitmap), BPoint(1, 0)),
		B_OK);
	EXPECT_EQ(surface.ColorAt(0, 0), 0u);
	EXPECT_EQ(surface.ColorAt(1, 0), 0x102030u);
	EXPECT_NEAR(surface.ColorAt(2, 0) & 0xff, 128, 1);
}

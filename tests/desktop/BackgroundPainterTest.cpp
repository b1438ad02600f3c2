// BackgroundPainter: the desktop colour and the image placed by each mode,
// read back pixel by pixel, and the cache that spares a second decoding.

#include "TestImages.h"

#include <BackgroundPainter.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace test_images;

namespace {

const rgb_color kDesktop = {51, 102, 152, 255};
const uint32_t kDesktopPixel = 0x336698;
const uint32_t kRed = 0xffff0000;
const uint32_t kGreen = 0xff00ff00;
const uint32_t kBlue = 0xff0000ff;
const uint32_t kWhite = 0xffffffff;

// A screen-sized buffer of pixels read as 0x00RRGGBB (B_RGB32 ignores the
// fourth byte) or 0xAARRGGBB (B_RGBA32).
class Screen {
public:
	Screen(int32 width, int32 height, color_space space = B_RGB32) :
		fPixels((size_t)width * height, 0x12345678),
		fSurface(fPixels.data(), width, height, width * 4, space)
	{
	}

	const BPrivate::Surface& Surface() const { return fSurface; }
	uint32_t At(int32 x, int32 y) const
	{
		uint32_t pixel = fPixels[(size_t)y * fSurface.width + x];
		return fSurface.colorSpace == B_RGB32 ? pixel & 0xffffff : pixel;
	}

private:
	std::vector<uint32_t> fPixels;
	BPrivate::Surface fSurface;
};

class BackgroundPainterTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/desknote-painter-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDirectory = pattern;
	}

	void TearDown() override { std::filesystem::remove_all(fDirectory); }

	BackgroundEntry Entry(const std::string& path, int32 mode, BPoint offset = BPoint())
	{
		BackgroundEntry entry;
		entry.path = path.c_str();
		entry.mode = mode;
		entry.offset = offset;
		return entry;
	}

	std::string fDirectory;
	BackgroundPainter fPainter;
};

// Expects the pixel to be the image's colour inside the rectangle (edges
// included) and the desktop colour outside it.
void ExpectPlaced(const Screen& screen, int32 left, int32 top, int32 right, int32 bottom,
	uint32_t colour)
{
	for (int32 y = 0; y < screen.Surface().height; y++) {
		for (int32 x = 0; x < screen.Surface().width; x++) {
			bool inside = x >= left && x <= right && y >= top && y <= bottom;
			uint32_t expected = inside ? colour & 0xffffff : kDesktopPixel;
			ASSERT_EQ(screen.At(x, y), expected) << "pixel " << x << ", " << y;
		}
	}
}

TEST_F(BackgroundPainterTest, ColourOnlyWithoutAnImage)
{
	Screen screen(20, 10);
	EXPECT_EQ(fPainter.Paint(screen.Surface(), kDesktop, (const BackgroundEntry*)NULL), B_OK);
	ExpectPlaced(screen, 1, 1, 0, 0, 0);

	BackgroundEntry colourOnly = Entry("", B_BACKGROUND_MODE_TILED);
	Screen again(20, 10);
	EXPECT_EQ(fPainter.Paint(again.Surface(), kDesktop, &colourOnly), B_OK);
	ExpectPlaced(again, 1, 1, 0, 0, 0);
}

TEST_F(BackgroundPainterTest, ManualAndCentredPlacement)
{
	std::string red = fDirectory + "/red.png";
	ASSERT_TRUE(WritePng(red, 4, 3, std::vector<uint32_t>(12, kRed)));
	std::string big = fDirectory + "/big.png";
	ASSERT_TRUE(WritePng(big, 50, 30, std::vector<uint32_t>(1500, kGreen)));

	const struct {
		const char* name;
		BackgroundEntry entry;
		int32 left, top, right, bottom;
		uint32_t colour;
	} kCases[] = {
		{"manual at the offset", Entry(red, B_BACKGROUND_MODE_USE_ORIGIN, BPoint(10, 5)), 10, 5,
			13, 7, kRed},
		{"manual, offset rounded", Entry(red, B_BACKGROUND_MODE_USE_ORIGIN, BPoint(2.6f, 0.4f)),
			3, 0, 6, 2, kRed},
		{"manual, partly off the screen",
			Entry(red, B_BACKGROUND_MODE_USE_ORIGIN, BPoint(-2, 18)), 0, 18, 1, 19, kRed},
		{"manual, huge offset", Entry(red, B_BACKGROUND_MODE_USE_ORIGIN, BPoint(1e30f, -1e30f)),
			1, 1, 0, 0, kRed},
		{"an unknown mode is manual", Entry(red, 77, BPoint(1, 1)), 1, 1, 4, 3, kRed},
		{"centred", Entry(red, B_BACKGROUND_MODE_CENTERED, BPoint(10, 10)), 18, 8, 21, 10,
			kRed},
		{"centred, larger than the screen", Entry(big, B_BACKGROUND_MODE_CENTERED), 0, 0, 39,
			19, kGreen},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Screen screen(40, 20);
		ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &test.entry), B_OK);
		ExpectPlaced(screen, test.left, test.top, test.right, test.bottom, test.colour);
	}
}

TEST_F(BackgroundPainterTest, ScaledToTheWholeScreen)
{
	// 16 x 16 in four blocks, stretched to 64 x 32: every block keeps its
	// quarter of the screen, whatever the aspect ratio.
	std::string path = fDirectory + "/quadrants.png";
	ASSERT_TRUE(WritePng(path, 16, 16, Quadrants(8, kRed, kGreen, kBlue, kWhite)));
	BackgroundEntry entry = Entry(path, B_BACKGROUND_MODE_SCALED, BPoint(7, 7));
	Screen screen(64, 32);
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);

	const struct {
		int32 x, y;
		uint32_t colour;
	} kPoints[] = {
		{0, 0, kRed},
		{28, 13, kRed},
		{35, 2, kGreen},
		{63, 0, kGreen},
		{0, 31, kBlue},
		{20, 18, kBlue},
		{63, 31, kWhite},
		{40, 20, kWhite},
	};
	for (const auto& point : kPoints)
		EXPECT_EQ(screen.At(point.x, point.y), point.colour & 0xffffff)
			<< "pixel " << point.x << ", " << point.y;
}

TEST_F(BackgroundPainterTest, TiledFromTheTopLeft)
{
	const std::vector<uint32_t> tile = {kRed, kGreen, kBlue, kWhite, 0xff808080, 0xff102030};
	std::string path = fDirectory + "/tile.png";
	ASSERT_TRUE(WritePng(path, 3, 2, tile));
	BackgroundEntry entry = Entry(path, B_BACKGROUND_MODE_TILED, BPoint(1, 1));
	Screen screen(37, 23);
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);
	for (int32 y = 0; y < 23; y++) {
		for (int32 x = 0; x < 37; x++)
			ASSERT_EQ(screen.At(x, y), tile[(y % 2) * 3 + x % 3] & 0xffffff)
				<< "pixel " << x << ", " << y;
	}
}

TEST_F(BackgroundPainterTest, AlphaIsLaidOverTheColour)
{
	// Transparent, half and opaque white over the desktop colour.
	std::string path = fDirectory + "/alpha.png";
	ASSERT_TRUE(WritePng(path, 3, 1, {0x00ffffff, 0x80ffffff, 0xffffffff}));
	BackgroundEntry entry = Entry(path, B_BACKGROUND_MODE_USE_ORIGIN);
	for (color_space space : {B_RGB32, B_RGBA32}) {
		SCOPED_TRACE(space == B_RGB32 ? "B_RGB32" : "B_RGBA32");
		Screen screen(3, 1, space);
		ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);
		uint32_t opaque = space == B_RGBA32 ? 0xff000000 : 0;
		EXPECT_EQ(screen.At(0, 0), opaque | kDesktopPixel);
		EXPECT_EQ(screen.At(2, 0), opaque | 0xffffff);
		// d = (s * a + d * (255 - a)) / 255, within rounding.
		uint32_t half = screen.At(1, 0);
		const int kComponents[] = {51, 102, 152};
		for (int i = 0; i < 3; i++) {
			int expected = (255 * 128 + kComponents[i] * 127) / 255;
			int actual = (int)(half >> (16 - 8 * i)) & 0xff;
			EXPECT_NEAR(actual, expected, 1) << "component " << i;
		}
		EXPECT_EQ(half & 0xff000000, opaque);
	}
}

TEST_F(BackgroundPainterTest, ClipLimitsWhatChanges)
{
	std::string path = fDirectory + "/red.png";
	ASSERT_TRUE(WritePng(path, 10, 10, std::vector<uint32_t>(100, kRed)));
	BackgroundEntry entry = Entry(path, B_BACKGROUND_MODE_USE_ORIGIN);
	Screen screen(10, 10);
	BPrivate::Region clip(BPrivate::IntRect{2, 3, 6, 7});
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry, &clip), B_OK);
	for (int32 y = 0; y < 10; y++) {
		for (int32 x = 0; x < 10; x++) {
			uint32_t expected = clip.Contains(x, y) ? 0xff0000 : 0x345678;
			ASSERT_EQ(screen.At(x, y), expected) << "pixel " << x << ", " << y;
		}
	}
}

TEST_F(BackgroundPainterTest, BrokenImagesLeaveTheColour)
{
	std::string broken = fDirectory + "/broken.png";
	ASSERT_TRUE(WriteBytes(broken, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}));
	const struct {
		const char* name;
		BackgroundEntry entry;
		status_t expected;
	} kCases[] = {
		{"corrupt", Entry(broken, B_BACKGROUND_MODE_TILED), B_BAD_DATA},
		{"missing", Entry(fDirectory + "/missing.png", B_BACKGROUND_MODE_TILED),
			B_ENTRY_NOT_FOUND},
		{"relative", Entry("relative.png", B_BACKGROUND_MODE_TILED), B_BAD_VALUE},
		{"a directory", Entry(fDirectory, B_BACKGROUND_MODE_TILED), B_IS_A_DIRECTORY},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Screen screen(8, 8);
		EXPECT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &test.entry), test.expected);
		ExpectPlaced(screen, 1, 1, 0, 0, 0);
	}

	Screen screen(8, 8);
	BPrivate::Surface invalid = screen.Surface();
	invalid.bytesPerRow = 3;
	EXPECT_EQ(fPainter.Paint(invalid, kDesktop, (const BackgroundEntry*)NULL), B_BAD_VALUE);
}

TEST_F(BackgroundPainterTest, ImagesAreDecodedOncePerFileVersion)
{
	std::string path = fDirectory + "/image.png";
	ASSERT_TRUE(WritePng(path, 2, 2, std::vector<uint32_t>(4, kRed)));
	struct stat first;
	ASSERT_EQ(stat(path.c_str(), &first), 0);
	BackgroundEntry entry = Entry(path, B_BACKGROUND_MODE_TILED);
	Screen screen(4, 4);
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);
	EXPECT_EQ(screen.At(3, 3), 0xff0000u);

	// Other content of the same size under the same time stamp: the painter
	// still shows what it decoded, it did not read the file again.
	ASSERT_TRUE(WritePng(path, 2, 2, std::vector<uint32_t>(4, kBlue)));
	struct stat second;
	ASSERT_EQ(stat(path.c_str(), &second), 0);
	ASSERT_EQ(second.st_size, first.st_size) << "the test needs files of one size";
	struct timespec times[2] = {first.st_atim, first.st_mtim};
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);
	EXPECT_EQ(screen.At(3, 3), 0xff0000u);
	EXPECT_EQ(fPainter.Cache().CountEntries(), 1);

	// A new modification time is a new version of the file.
	times[1].tv_sec += 10;
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
	ASSERT_EQ(fPainter.Paint(screen.Surface(), kDesktop, &entry), B_OK);
	EXPECT_EQ(screen.At(3, 3), 0x0000ffu);
	EXPECT_EQ(fPainter.Cache().CountEntries(), 1);
}

// Writes a 16 x 16 image of one colour; with `sameStamp`, the file keeps its
// size, inode and times, so only decoding it again shows the new colour.
void WriteSolid(const std::string& path, uint32_t colour, bool sameStamp)
{
	struct stat before;
	ASSERT_TRUE(!sameStamp || stat(path.c_str(), &before) == 0);
	ASSERT_TRUE(WritePng(path, 16, 16, std::vector<uint32_t>(256, colour)));
	if (!sameStamp)
		return;
	struct stat after;
	ASSERT_EQ(stat(path.c_str(), &after), 0);
	ASSERT_EQ(after.st_size, before.st_size);
	struct timespec times[2] = {before.st_atim, before.st_mtim};
	ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

uint32_t FirstPixel(const CachedImage* image)
{
	return pixman_image_get_data(image->image)[0] & 0xffffff;
}

TEST(BackgroundImageCacheTest, DropsTheLeastRecentlyUsedPastTheBudget)
{
	char pattern[] = "/tmp/desknote-cache-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	std::string directory = pattern;
	std::vector<std::string> paths;
	for (int i = 0; i < 3; i++) {
		paths.push_back(directory + "/" + std::to_string(i) + ".png");
		WriteSolid(paths.back(), kRed, false);
	}
	// Room for two 16 x 16 images.
	BackgroundImageCache cache(2 * 16 * 16 * 4);
	const CachedImage* image;
	for (int i : {0, 1, 0, 2})
		ASSERT_EQ(cache.Get(paths[i].c_str(), &image), B_OK);
	EXPECT_EQ(cache.CountEntries(), 2);
	EXPECT_EQ(cache.Size(), 2u * 16 * 16 * 4);
	EXPECT_EQ(image->width, 16);
	EXPECT_TRUE(image->opaque);

	for (const std::string& path : paths)
		WriteSolid(path, kBlue, true);
	// 0 and 2 were kept and are not decoded again; 1, the least recently
	// used, was dropped and is.
	ASSERT_EQ(cache.Get(paths[0].c_str(), &image), B_OK);
	EXPECT_EQ(FirstPixel(image), 0xff0000u);
	ASSERT_EQ(cache.Get(paths[2].c_str(), &image), B_OK);
	EXPECT_EQ(FirstPixel(image), 0xff0000u);
	ASSERT_EQ(cache.Get(paths[1].c_str(), &image), B_OK);
	EXPECT_EQ(FirstPixel(image), 0x0000ffu);
	std::filesystem::remove_all(directory);
}

}  // namespace

// ImageLoader: PNG and JPEG files written by libpng and libjpeg decode to
// the right B_RGBA32 pixels, and hostile files of every kind give a status.

#include "TestImages.h"

#include <ImageLoader.h>

#include <Bitmap.h>
#include <Errors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace test_images;

namespace {

// Straight 0xAARRGGBB of the bitmap's pixel (bytes B, G, R, A).
uint32_t PixelAt(const BBitmap& bitmap, int x, int y)
{
	// Rows start BytesPerRow() apart, which can be more than width * 4. The coordinates are not
	// checked against the bounds.
	const uint8_t* pixel = (const uint8_t*)bitmap.Bits() + (size_t)y * bitmap.BytesPerRow()
		+ (size_t)x * 4;
	return (uint32_t)pixel[3] << 24 | (uint32_t)pixel[2] << 16 | (uint32_t)pixel[1] << 8
		| pixel[0];
}

// The largest difference in any of the four channels, alpha included: 0xffc02020 against
// 0xffc42320 gives 4. The casts to int matter, since unsigned subtraction would wrap when b's
// channel is the larger.
int ChannelDistance(uint32_t a, uint32_t b)
{
	int largest = 0;
	for (int shift = 0; shift < 32; shift += 8)
		largest = std::max(largest,
			abs((int)((a >> shift) & 0xff) - (int)((b >> shift) & 0xff)));
	return largest;
}

class ImageLoaderTest : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp() writes the final name over the X's, so this must be a writable array. Each
		// test gets a directory of its own.
		char pattern[] = "/tmp/desknote-images-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDirectory = pattern;
	}

	void TearDown() override { std::filesystem::remove_all(fDirectory); }

	std::string File(const char* name) const { return fDirectory + "/" + name; }

	status_t Load(const std::string& path, std::unique_ptr<BBitmap>* bitmap)
	{
		// Neither NULL nor a real bitmap, so the check below catches a loader that fails without
		// setting its output.
		BBitmap* loaded = (BBitmap*)1;
		status_t status = ImageLoader::Load(path.c_str(), &loaded);
		bitmap->reset(loaded);
		if (status != B_OK) {
			EXPECT_EQ(loaded, nullptr) << "no bitmap on error";
		}
		return status;
	}

	std::string fDirectory;
};

// Three by two pixels with distinct colours and alpha levels.
const std::vector<uint32_t> kSmall = {
	0xff102030,
	0x80ff0000,
	0x0000ff00,
	0xff0000ff,
	0xc0abcdef,
	0xffffffff,
};

// What each PNG kind keeps of a pixel.
enum class Kept {
	kAll,
	kColour,
	kGray,
	kGrayAlpha
};

// The pixel expected after a round trip, with green taken as the gray level: 0xc0abcdef gives
// 0xffabcdef for kColour, 0xffcdcdcd for kGray and 0xc0cdcdcd for kGrayAlpha.
uint32_t KeptOf(uint32_t pixel, Kept kept)
{
	uint32_t g = (pixel >> 8) & 0xff;
	switch (kept) {
		case Kept::kAll:
			return pixel;
		case Kept::kColour:
			return pixel | 0xff000000;
		case Kept::kGray:
			return 0xff000000 | g << 16 | g << 8 | g;
		case Kept::kGrayAlpha:
			return (pixel & 0xff000000) | g << 16 | g << 8 | g;
	}
	return 0;
}

TEST_F(ImageLoaderTest, PngKindsDecodeToTheirPixels)
{
	const struct {
		const char* name;
		PngKind kind;
		bool interlaced;
		Kept kept;
	} kCases[] = {
		{"rgba8", PngKind::kRgba8, false, Kept::kAll},
		{"rgba8 interlaced", PngKind::kRgba8, true, Kept::kAll},
		{"rgb8", PngKind::kRgb8, false, Kept::kColour},
		{"gray8", PngKind::kGray8, false, Kept::kGray},
		{"gray+alpha8", PngKind::kGrayAlpha8, false, Kept::kGrayAlpha},
		{"rgba16", PngKind::kRgba16, false, Kept::kAll},
		{"palette with tRNS", PngKind::kPalette, false, Kept::kAll},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::string path = File("image.png");
		ASSERT_TRUE(WritePng(path, 3, 2, kSmall, test.kind, test.interlaced));
		std::unique_ptr<BBitmap> bitmap;
		ASSERT_EQ(Load(path, &bitmap), B_OK);
		ASSERT_EQ(bitmap->ColorSpace(), B_RGBA32);
		// BRect includes its right and bottom edges, so 3 x 2 pixels end at 2, 1.
		ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 2, 1));
		for (int y = 0; y < 2; y++) {
			for (int x = 0; x < 3; x++) {
				// Equality is fair because PNG is lossless. In the kAll cases kSmall[2],
				// 0x0000ff00, has to keep its green under alpha 0, so premultiplied output would
				// fail.
				EXPECT_EQ(PixelAt(*bitmap, x, y), KeptOf(kSmall[y * 3 + x], test.kept))
					<< "pixel " << x << ", " << y;
			}
		}
	}
}

TEST_F(ImageLoaderTest, JpegKindsDecodeWithinTolerance)
{
	// Blocks of 8 pixels: each block's inside is one colour after the DCT.
	std::vector<uint32_t> colours = Quadrants(8, 0xffc02020, 0xff20c020, 0xff2020c0,
		0xffe0e0e0);
	const struct {
		const char* name;
		bool gray;
		bool cmyk;
	} kCases[] = {
		{"YCbCr", false, false},
		{"grayscale", true, false},
		{"Adobe CMYK", false, true},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::string path = File("image.jpg");
		if (test.cmyk) {
			// Ink for each colour: no black, cyan = 255 - red and so on.
			std::vector<uint32_t> inks;
			for (uint32_t c : colours) {
				// Packed as C, M, Y, K from the top byte down, with K left 0: 0xffc02020 becomes
				// 0x3fdfdf00.
				inks.push_back((255 - ((c >> 16) & 0xff)) << 24
					| (255 - ((c >> 8) & 0xff)) << 16 | (255 - (c & 0xff)) << 8);
			}
			ASSERT_TRUE(WriteCmykJpeg(path, 16, 16, inks));
		} else {
			ASSERT_TRUE(WriteJpeg(path, 16, 16, colours, 95, test.gray));
		}
		std::unique_ptr<BBitmap> bitmap;
		ASSERT_EQ(Load(path, &bitmap), B_OK);
		ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 15, 15));
		// One point in each 8 x 8 quadrant, with at least 3 pixels between it and the quadrant's
		// edge. Point 12, 3 is colours[3 * 16 + 12], in the top right one.
		for (auto [x, y] : {std::pair{3, 3}, {12, 3}, {3, 12}, {12, 12}}) {
			uint32_t expected = colours[y * 16 + x];
			if (test.gray) {
				uint32_t g = (expected >> 8) & 0xff;
				expected = 0xff000000 | g << 16 | g << 8 | g;
			}
			uint32_t actual = PixelAt(*bitmap, x, y);
			EXPECT_EQ(actual >> 24, 0xffu) << "JPEG pixels are opaque";
			// Lossy coding and colour conversion shift the channels a little, so a difference of
			// up to 8 in 255 is accepted where the PNG test asks for equality.
			EXPECT_LE(ChannelDistance(actual, expected), 8)
				<< std::hex << "pixel " << x << ", " << y << ": " << actual << " for "
				<< expected;
		}
	}
}

TEST_F(ImageLoaderTest, FormatComesFromTheContentNotTheName)
{
	std::string png = File("really-a-png.jpg");
	std::string jpeg = File("really-a-jpeg.png");
	ASSERT_TRUE(WritePng(png, 3, 2, kSmall));
	ASSERT_TRUE(WriteJpeg(jpeg, 16, 16, std::vector<uint32_t>(256, 0xff808080)));
	std::unique_ptr<BBitmap> bitmap;
	EXPECT_EQ(Load(png, &bitmap), B_OK);
	EXPECT_EQ(PixelAt(*bitmap, 2, 1), 0xffffffffu);
	EXPECT_EQ(Load(jpeg, &bitmap), B_OK);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 15, 15));
}

TEST_F(ImageLoaderTest, HostileFilesGiveAStatus)
{
	ASSERT_TRUE(WritePng(File("good.png"), 64, 64, std::vector<uint32_t>(64 * 64, 0xff336699)));
	std::vector<uint32_t> noise;
	// The product wraps modulo 2^32 and its top 24 bits become the colour. Neighbouring pixels
	// then differ strongly, which leaves the JPEG plenty of data to cut.
	for (int i = 0; i < 64 * 64; i++)
		noise.push_back(0xff000000 | (uint32_t)(i * 2654435761u >> 8));
	ASSERT_TRUE(WriteJpeg(File("good.jpg"), 64, 64, noise));
	std::vector<uint8_t> png = ReadBytes(File("good.png"));
	std::vector<uint8_t> jpeg = ReadBytes(File("good.jpg"));
	ASSERT_GT(png.size(), 60u);
	ASSERT_GT(jpeg.size(), 600u);

	std::vector<uint8_t> corruptPng = png;
	// A PNG starts with an 8-byte signature and a 25-byte IHDR chunk and ends with a 12-byte IEND
	// chunk. Changing only bytes from 45 up to those last 12 leaves all three whole, so the damage
	// is met after the header has been read.
	for (size_t i = 45; i < corruptPng.size() - 12; i++)
		corruptPng[i] ^= 0x5a;
	// Keeps the three bytes that mark a JPEG, so the file is still taken for one and the expected
	// status is B_BAD_DATA, not B_UNSUPPORTED.
	std::vector<uint8_t> corruptJpeg(jpeg.begin(), jpeg.begin() + 3);
	for (int i = 0; i < 400; i++)
		corruptJpeg.push_back((uint8_t)(i * 37));
	// A JPEG whose frame header claims a size over the limits.
	auto jpegWithSize = [&jpeg](uint16_t width, uint16_t height) {
		std::vector<uint8_t> bytes = jpeg;
		// Finds the baseline frame header, 0xff 0xc0, after the two-byte start marker. A two-byte
		// length and a one-byte precision follow, then height before width, both big-endian: 12000
		// is written as 0x2e, 0xe0.
		for (size_t i = 2; i + 9 < bytes.size(); i++) {
			if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
				bytes[i + 5] = (uint8_t)(height >> 8);
				bytes[i + 6] = (uint8_t)height;
				bytes[i + 7] = (uint8_t)(width >> 8);
				bytes[i + 8] = (uint8_t)width;
				break;
			}
		}
		return bytes;
	};

	// The status tells how far a file got: B_UNSUPPORTED when no format is recognised, B_BAD_DATA
	// when a recognised one is broken, kImageTooLarge when the claimed size is over a limit. At 4
	// bytes a pixel, 16384 x 16384 is 1 GiB and 12000 x 12000 is 576,000,000 bytes, so both pass
	// 256 MiB although no side exceeds 16384.
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		status_t expected;
	} kCases[] = {
		{"zero-size file", {}, B_UNSUPPORTED},
		{"text", {'h', 'e', 'l', 'l', 'o', '\n'}, B_UNSUPPORTED},
		{"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), B_BAD_DATA},
		{"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2),
			B_BAD_DATA},
		{"corrupt PNG data", corruptPng, B_BAD_DATA},
		{"PNG of width 0", PngHeader(0, 10), B_BAD_DATA},
		{"PNG wider than the limit", PngHeader(16385, 1), ImageLoader::kImageTooLarge},
		{"PNG of 2^31 - 1 rows", PngHeader(1, 0x7fffffff), ImageLoader::kImageTooLarge},
		{"PNG over 256 MiB of pixels", PngHeader(16384, 16384), ImageLoader::kImageTooLarge},
		{"JPEG start marker only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 3),
			B_BAD_DATA},
		{"truncated JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2),
			B_BAD_DATA},
		{"corrupt JPEG header", corruptJpeg, B_BAD_DATA},
		{"JPEG 65500 x 65500, libjpeg's largest", jpegWithSize(65500, 65500),
			ImageLoader::kImageTooLarge},
		{"JPEG over 256 MiB of pixels", jpegWithSize(12000, 12000),
			ImageLoader::kImageTooLarge},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::string path = File("hostile");
		ASSERT_TRUE(WriteBytes(path, test.bytes));
		std::unique_ptr<BBitmap> bitmap;
		EXPECT_EQ(Load(path, &bitmap), test.expected) << status_text(test.expected);
	}
}

TEST_F(ImageLoaderTest, PathsThatAreNotImageFiles)
{
	ASSERT_EQ(mkdir(File("directory.png").c_str(), 0700), 0);
	ASSERT_EQ(mkfifo(File("fifo.png").c_str(), 0600), 0);
	std::unique_ptr<BBitmap> bitmap;
	EXPECT_EQ(Load(File("missing.png"), &bitmap), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(Load(File("directory.png"), &bitmap), B_IS_A_DIRECTORY);
	// This reads as empty, yet must not give the B_UNSUPPORTED of a zero-size file: the kind of
	// file decides before its content does.
	EXPECT_EQ(Load("/dev/null", &bitmap), B_BAD_TYPE);

	// Nobody writes into the FIFO: a loader that waited for data would hang.
	std::string fifo = File("fifo.png");
	auto loading = std::async(std::launch::async, [fifo] {
		BBitmap* loaded = NULL;
		status_t status = ImageLoader::Load(fifo.c_str(), &loaded);
		delete loaded;
		return status;
	});
	if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
		// Unblock the loader so the test can end, then fail.
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
		// A writer that comes and goes ends the loader's wait. This has to happen before FAIL()
		// returns, because the destructor of a std::async future waits for its thread.
		close(writer);
		FAIL() << "loading a FIFO blocked";
	}
	EXPECT_EQ(loading.get(), B_BAD_TYPE);

	BBitmap* untouched = NULL;
	// The cast picks the path overload, as a bare NULL could also be taken for a descriptor.
	EXPECT_EQ(ImageLoader::Load((const char*)NULL, &untouched), B_BAD_VALUE);
	EXPECT_EQ(ImageLoader::Load(File("missing.png").c_str(), NULL), B_BAD_VALUE);
	EXPECT_EQ(ImageLoader::Load(-1, &untouched), B_BAD_VALUE);
}

TEST_F(ImageLoaderTest, LoadsFromADescriptorAtItsPosition)
{
	ASSERT_TRUE(WritePng(File("image.png"), 3, 2, kSmall));
	std::vector<uint8_t> bytes = {'j', 'u', 'n', 'k'};
	std::vector<uint8_t> png = ReadBytes(File("image.png"));
	bytes.insert(bytes.end(), png.begin(), png.end());

	int fd = memfd_create("image", MFD_CLOEXEC);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
	// The image starts after the four junk bytes. A loader that went back to 0 would see the junk
	// first and not recognise a PNG.
	ASSERT_EQ(lseek(fd, 4, SEEK_SET), 4);
	BBitmap* bitmap = NULL;
	struct stat info;
	EXPECT_EQ(ImageLoader::Load(fd, &bitmap, &info), B_OK);
	// The size reported is that of the whole file, junk included, not of what follows the
	// position.
	EXPECT_EQ(info.st_size, (off_t)bytes.size());
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(PixelAt(*bitmap, 1, 1), kSmall[4]);
	delete bitmap;
	// The descriptor is still the caller's.
	EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
	close(fd);
}

}  // namespace

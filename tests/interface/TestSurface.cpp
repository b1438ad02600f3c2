// TestSurface and the drawing fixture.

#include "TestSurface.h"

#include <PngImage.h>

#include <sys/stat.h>

using BPrivate::IntRect;

// Keeps the pixels in a vector that the surface points into, so whatever a painter draws is at
// once visible to the reading methods. The vector must be built before the surface and must not be
// resized afterwards. Comparisons ignore the fourth byte unless the surface has alpha. The fixture
// saves the surface at the end of a failed test.
TestSurface::TestSurface(int32 width, int32 height, color_space space, uint32 fill) :
	fPixels((size_t)width * height, fill),
	fSurface(fPixels.data(), width, height, width * 4, space)
{
}

uint32 TestSurface::ColorAt(int32 x, int32 y) const
{
	return fSurface.HasAlpha() ? At(x, y) : (At(x, y) & 0x00ffffff);
}

void TestSurface::Fill(uint32 pixel)
{
	std::fill(fPixels.begin(), fPixels.end(), pixel);
}

std::string TestSurface::Picture(uint32 background) const
{
	uint32 mask = fSurface.HasAlpha() ? 0xffffffff : 0x00ffffff;
	std::string picture;
	for (int32 y = 0; y < fSurface.height; y++) {
		for (int32 x = 0; x < fSurface.width; x++)
			picture += (At(x, y) & mask) == (background & mask) ? '.' : '#';
		picture += '\n';
	}
	return picture;
}

IntRect TestSurface::InkBounds(uint32 background) const
{
	uint32 mask = fSurface.HasAlpha() ? 0xffffffff : 0x00ffffff;
	IntRect bounds;
	for (int32 y = 0; y < fSurface.height; y++) {
		for (int32 x = 0; x < fSurface.width; x++) {
			if ((At(x, y) & mask) == (background & mask))
				continue;
			// The first differing pixel sets the bounds outright, since an empty rectangle's edges
			// must not take part in the minimum and maximum below.
			if (bounds.IsEmpty()) {
				bounds = IntRect{x, y, x + 1, y + 1};
				continue;
			}
			bounds.left = std::min(bounds.left, x);
			// Right and bottom are exclusive, so a single pixel at (4, 4) gives {4, 4, 5, 5}.
			bounds.right = std::max(bounds.right, x + 1);
			bounds.top = std::min(bounds.top, y);
			bounds.bottom = std::max(bounds.bottom, y + 1);
		}
	}
	return bounds;
}

int32 TestSurface::Count(uint32 color) const
{
	uint32 mask = fSurface.HasAlpha() ? 0xffffffff : 0x00ffffff;
	int32 count = 0;
	for (uint32 pixel : fPixels)
		count += (pixel & mask) == (color & mask);
	return count;
}

void TestSurface::Save(const std::string& name) const
{
	std::string directory = std::string(DESKNOTE_BINARY_DIR) + "/test-output";
	// The result is not needed: mkdir also fails when the directory is already there, and the
	// message below depends on WritePng alone.
	mkdir(directory.c_str(), 0755);
	std::string path = directory + "/" + name + ".png";
	if (WritePng(path, fSurface.width, fSurface.height, fSurface.Row(0), fSurface.bytesPerRow,
			fSurface.HasAlpha())
		== B_OK)
		printf("drawing saved as %s\n", path.c_str());
}

std::string PictureOf(int32 width, int32 height, const std::vector<IntRect>& rects)
{
	std::string picture;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			bool inside = false;
			// Rectangles may overlap; a pixel counts once if at least one holds it.
			for (const IntRect& rect : rects)
				inside = inside || rect.Contains(x, y);
			picture += inside ? '#' : '.';
		}
		picture += '\n';
	}
	return picture;
}

void DrawingTest::TearDown()
{
	if (HasFailure()) {
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "." + info->name();
		// Parameterised tests have slashes in their names, which would otherwise be taken for
		// directories in the file's path.
		for (char& c : name) {
			if (c == '/')
				c = '_';
		}
		fSurface.Save(name);
	}
}

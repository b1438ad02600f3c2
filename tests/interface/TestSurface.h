// An in-memory surface for drawing tests, and a fixture that draws into one
// and saves it as a PNG under <build>/test-output/ when the test fails.
#ifndef _TEST_SURFACE_H
#define _TEST_SURFACE_H

#include "geometry/IntRect.h"
#include "render/DrawState.h"
#include "render/Painter.h"
#include "render/Surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TestSurface {
public:
	TestSurface(int32 width, int32 height, color_space space = B_RGB32,
		uint32 fill = 0xffffffff);

	const BPrivate::Surface& Surface() const { return fSurface; }
	uint32 At(int32 x, int32 y) const { return fPixels[(size_t)y * fSurface.width + x]; }
	// The colour at (x, y) without the fourth byte on B_RGB32 surfaces.
	uint32 ColorAt(int32 x, int32 y) const;
	void Set(int32 x, int32 y, uint32 pixel)
	{
		fPixels[(size_t)y * fSurface.width + x] = pixel;
	}
	void Fill(uint32 pixel);

	// The pixels whose colour differs from background, as a row-by-row
	// picture ('#' changed, '.' not), for readable failure messages.
	std::string Picture(uint32 background) const;
	// The smallest rectangle holding every pixel whose colour differs from
	// background; empty when none does.
	BPrivate::IntRect InkBounds(uint32 background) const;
	// Number of pixels whose colour is exactly color.
	int32 Count(uint32 color) const;

	// Saves the surface as <build>/test-output/<name>.png.
	void Save(const std::string& name) const;

private:
	std::vector<uint32> fPixels;
	BPrivate::Surface fSurface;
};

// The picture that a set of rectangles would give on a surface of that
// size, in TestSurface::Picture's form.
std::string PictureOf(int32 width, int32 height, const std::vector<BPrivate::IntRect>& rects);

// A 48 x 32 white B_RGB32 surface, a painter on it and a default state.
class DrawingTest : public testing::Test {
protected:
	DrawingTest() : fSurface(48, 32)
	{
		EXPECT_EQ(fPainter.SetTarget(fSurface.Surface()), B_OK);
	}
	void TearDown() override;

	TestSurface fSurface;
	BPrivate::Painter fPainter;
	BPrivate::DrawState fState;
};

#endif  // _TEST_SURFACE_H

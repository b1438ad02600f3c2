// What a part of the screen should show, checked against a capture: a
// rectangle (screen coordinates, edges included), the expected pixels (one
// colour, an image of the rectangle's size, or a reference PNG file) and a
// tolerance (how far each of red, green and blue may be off).
//
// A failed check writes two PNGs to <build>/test-output/<suite>/, named in
// the failure message: <test>-<n>-actual.png, the whole capture, and
// <test>-<n>-difference.png, the capture dimmed with the checked pixels
// green where they are as expected and red where not.
//
//	EXPECT_TRUE(ScreenExpectation::Color(BRect(10, 10, 49, 29), 0xff0000)
//		.Check(desktop.Screen()));
//
// Pixels are B_RGB32 with the unused byte ignored (0x00RRGGBB).
// Threading: the test's thread.
#ifndef _SCREEN_EXPECTATION_H
#define _SCREEN_EXPECTATION_H

#include <DeskControl.h>
#include <PngImage.h>
#include <Rect.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

// Whether each of red, green and blue of pixel lies within tolerance of
// expected's (the fourth byte is ignored).
bool PixelNear(uint32 pixel, uint32 expected, int32 tolerance);
inline bool PixelNear(uint32 pixel, int32 red, int32 green, int32 blue, int32 tolerance)
{
	return PixelNear(pixel, (uint32)((red & 0xff) << 16 | (green & 0xff) << 8 | (blue & 0xff)),
		tolerance);
}

// <build>/test-output/<suite>/<test>-<what>, its folders made: where a test
// leaves what a reader of its failure wants to see.
std::string TestOutputPath(const std::string& what);

class ScreenExpectation {
public:
	// Every pixel of rect is rgb.
	static ScreenExpectation Color(BRect rect, uint32 rgb, int32 tolerance = 0);
	// rect shows expected, an image of its size.
	static ScreenExpectation Image(BRect rect, const PngImage& expected, int32 tolerance = 0);
	// rect shows the PNG at path (an image of its size; a file that cannot
	// be read fails the check).
	static ScreenExpectation Reference(BRect rect, const std::string& path,
		int32 tolerance = 0);

	// Whether screen (a capture whose rect is where it lies) shows what is
	// expected; pixels of rect outside the capture count as wrong.
	bool Matches(const Capture& screen) const { return Mismatches(screen) == 0; }
	int32 Mismatches(const Capture& screen) const;
	// The same as an assertion: on failure it says how many pixels are off
	// and the first of them, and writes the actual and difference images.
	::testing::AssertionResult Check(const Capture& screen) const;

private:
	ScreenExpectation(BRect rect, int32 tolerance);
	bool _Expected(int32 x, int32 y, uint32* rgb) const;
	bool _PixelOk(const Capture& screen, int32 x, int32 y) const;
	std::string _Describe() const;
	std::string _WriteImages(const Capture& screen) const;

	BRect fRect;
	int32 fTolerance;
	bool fOneColor;
	uint32 fColor;
	PngImage fImage;
	std::string fReference;
	status_t fImageStatus;
};

}  // namespace testing_support

#endif  // _SCREEN_EXPECTATION_H

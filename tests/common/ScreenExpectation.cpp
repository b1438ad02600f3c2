// ScreenExpectation: pixel checks and the images of a failed one.

#include "ScreenExpectation.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

namespace testing_support {

bool PixelNear(uint32 pixel, uint32 expected, int32 tolerance)
{
	// Shifts 0, 8 and 16 pick blue, green and red. The bytes are made signed before subtracting,
	// so a darker pixel gives a negative difference instead of wrapping: 0xff0000 against 0xfd0202
	// gives -2, -2 and 2, which passes at tolerance 2.
	for (int shift = 0; shift < 24; shift += 8) {
		int32 difference = (int32)((pixel >> shift) & 0xff)
			- (int32)((expected >> shift) & 0xff);
		if (abs(difference) > tolerance)
			return false;
	}
	return true;
}

ScreenExpectation::ScreenExpectation(BRect rect, int32 tolerance) :
	fRect(rect),
	fTolerance(tolerance),
	fOneColor(false),
	fColor(0),
	fImageStatus(B_OK)
{
}

ScreenExpectation ScreenExpectation::Color(BRect rect, uint32 rgb, int32 tolerance)
{
	ScreenExpectation expectation(rect, tolerance);
	expectation.fOneColor = true;
	expectation.fColor = rgb & 0x00ffffff;
	return expectation;
}

ScreenExpectation ScreenExpectation::Image(BRect rect, const PngImage& expected,
	int32 tolerance)
{
	ScreenExpectation expectation(rect, tolerance);
	expectation.fImage = expected;
	// BRect edges are inclusive, so a rectangle from 101 to 103 has IntegerWidth() 2 but covers 3
	// pixels. A mismatch is only recorded here; Check() reports it.
	if (expected.width != rect.IntegerWidth() + 1
		|| expected.height != rect.IntegerHeight() + 1)
		expectation.fImageStatus = B_MISMATCHED_VALUES;
	return expectation;
}

ScreenExpectation ScreenExpectation::Reference(BRect rect, const std::string& path,
	int32 tolerance)
{
	PngImage image;
	status_t status = ReadPng(path, &image);
	ScreenExpectation expectation = Image(rect, image, tolerance);
	expectation.fReference = path;
	// Set after Image(), so that a failed read replaces any size mismatch the unread image caused
	// and Check() reports the file as unreadable.
	if (status != B_OK)
		expectation.fImageStatus = status;
	return expectation;
}

bool ScreenExpectation::_Expected(int32 x, int32 y, uint32* rgb) const
{
	if (fOneColor) {
		*rgb = fColor;
		return true;
	}
	// With an unusable image no pixel has an expected value, so Mismatches() counts the whole
	// rectangle as wrong and PixelAt() is not reached with coordinates outside the image.
	if (fImageStatus != B_OK)
		return false;
	*rgb = fImage.PixelAt(x - (int32)fRect.left, y - (int32)fRect.top) & 0x00ffffff;
	return true;
}

bool ScreenExpectation::_PixelOk(const Capture& screen, int32 x, int32 y) const
{
	// Screen coordinates become capture ones by subtracting the capture's corner: with a capture
	// of x 100 to 107, x 108 gives column 8, which is not below width 8 and so counts as wrong.
	int32 column = x - (int32)screen.rect.left;
	int32 row = y - (int32)screen.rect.top;
	uint32 expected;
	// The order matters: the bounds test guards PixelAt(), and _Expected() must have filled
	// expected before PixelNear() reads it.
	return column >= 0 && row >= 0 && column < screen.width && row < screen.height
		&& _Expected(x, y, &expected)
		&& PixelNear(screen.PixelAt(column, row), expected, fTolerance);
}

int32 ScreenExpectation::Mismatches(const Capture& screen) const
{
	int32 bad = 0;
	for (int32 y = (int32)fRect.top; y <= (int32)fRect.bottom; y++) {
		for (int32 x = (int32)fRect.left; x <= (int32)fRect.right; x++)
			bad += _PixelOk(screen, x, y) ? 0 : 1;
	}
	return bad;
}

std::string ScreenExpectation::_Describe() const
{
	char text[160];
	snprintf(text, sizeof(text), "(%d, %d)-(%d, %d)", (int)fRect.left, (int)fRect.top,
		(int)fRect.right, (int)fRect.bottom);
	std::string description = text;
	if (fOneColor) {
		snprintf(text, sizeof(text), " as 0x%06x", (unsigned)fColor);
		description += text;
	} else if (!fReference.empty()) {
		description += " as " + fReference;
	} else {
		description += " as the expected image";
	}
	snprintf(text, sizeof(text), " (tolerance %d)", (int)fTolerance);
	return description + text;
}

::testing::AssertionResult ScreenExpectation::Check(const Capture& screen) const
{
	if (!fOneColor && fImageStatus != B_OK) {
		return ::testing::AssertionFailure()
			<< _Describe() << ": the expected image is "
			<< (fImageStatus == B_MISMATCHED_VALUES ? "not of the rectangle's size"
													: "unreadable");
	}
	int32 bad = Mismatches(screen);
	if (bad == 0)
		return ::testing::AssertionSuccess();

	::testing::AssertionResult failure = ::testing::AssertionFailure();
	int32 total = (fRect.IntegerWidth() + 1) * (fRect.IntegerHeight() + 1);
	failure << bad << " of " << total << " pixels of " << _Describe() << " are off";
	// Finds the first wrong pixel in reading order, top row first. A row whose scan runs past the
	// right edge is all correct and is skipped.
	for (int32 y = (int32)fRect.top; y <= (int32)fRect.bottom; y++) {
		int32 x = (int32)fRect.left;
		while (x <= (int32)fRect.right && _PixelOk(screen, x, y))
			x++;
		if (x > (int32)fRect.right)
			continue;
		int32 column = x - (int32)screen.rect.left;
		int32 row = y - (int32)screen.rect.top;
		char text[96];
		// _PixelOk() also refuses pixels outside the capture, which have no colour to read, so the
		// bounds are tested again before PixelAt().
		if (column >= 0 && row >= 0 && column < screen.width && row < screen.height) {
			snprintf(text, sizeof(text), "; the first at (%d, %d) is 0x%06x", (int)x, (int)y,
				(unsigned)(screen.PixelAt(column, row) & 0x00ffffff));
		} else {
			snprintf(text, sizeof(text), "; the first at (%d, %d) is outside the capture",
				(int)x, (int)y);
		}
		failure << text;
		break;
	}
	return failure << _WriteImages(screen);
}

std::string TestOutputPath(const std::string& what)
{
	const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string suite = info != NULL ? info->test_suite_name() : "screen";
	std::string test = info != NULL ? info->name() : "check";
	// Parameterised tests have '/' in their names, which would otherwise name folders that are not
	// made here.
	for (std::string* name : {&suite, &test}) {
		for (char& c : *name) {
			if (c == '/')
				c = '_';
		}
	}
	std::string directory = std::string(DESKNOTE_BINARY_DIR) + "/test-output";
	// mkdir() makes one level at a time, so the parent comes first; the result is ignored because
	// the folder may exist already.
	mkdir(directory.c_str(), 0755);
	directory += "/" + suite;
	mkdir(directory.c_str(), 0755);
	return directory + "/" + test + "-" + what;
}

// TestOutputPath("<n>-actual.png") and "<n>-difference.png", n counting the
// failed checks of the test.
std::string ScreenExpectation::_WriteImages(const Capture& screen) const
{
	if (screen.width <= 0 || screen.height <= 0)
		return "; the capture is empty";
	const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
	std::string test = info != NULL ? std::string(info->test_suite_name()) + "." + info->name()
									: "";
	// Lives as long as the process and is shared by every expectation, so a test's second failed
	// check gets 2 and does not overwrite the images of the first.
	static std::map<std::string, int> sFailures;
	std::string base = TestOutputPath(std::to_string(++sFailures[test]));
	std::string directory = base.substr(0, base.rfind('/'));

	std::vector<uint32> difference(screen.pixels.size());
	for (int32 row = 0; row < screen.height; row++) {
		for (int32 column = 0; column < screen.width; column++) {
			size_t i = (size_t)row * screen.width + column;
			int32 x = column + (int32)screen.rect.left;
			int32 y = row + (int32)screen.rect.top;
			// Pixels outside the rectangle have each channel quartered: the shift moves a
			// channel's low two bits into the one below and the mask clears them, so 0xff0000
			// becomes 0x3fc000 and then 0x3f0000.
			if (fRect.Contains(BPoint(x, y)))
				difference[i] = _PixelOk(screen, x, y) ? 0x00c000 : 0xff0000;
			else
				difference[i] = (screen.pixels[i] >> 2) & 0x3f3f3f;
		}
	}
	std::string actual = base + "-actual.png";
	std::string diff = base + "-difference.png";
	status_t status = WritePng(actual, screen.width, screen.height, screen.pixels.data(),
		screen.width * 4);
	if (status == B_OK)
		status = WritePng(diff, screen.width, screen.height, difference.data(),
			screen.width * 4);
	if (status != B_OK)
		return "; the images could not be written to " + directory;
	return "; actual: " + actual + ", difference: " + diff;
}

}  // namespace testing_support

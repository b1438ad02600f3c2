// The screen expectation on captures made here: what it accepts, what it
// refuses, and the images a refusal leaves for the reader.

#include "ScreenExpectation.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

using testing_support::ScreenExpectation;

namespace {

// An 8 x 6 capture at (100, 50): blue, with a red 2 x 2 square at (102, 51).
Capture Sample()
{
	Capture capture;
	capture.rect = BRect(100, 50, 107, 55);
	capture.width = 8;
	capture.height = 6;
	capture.pixels.assign(48, 0x0000ff);
	for (int32 y = 1; y <= 2; y++) {
		for (int32 x = 2; x <= 3; x++)
			capture.pixels[(size_t)y * 8 + x] = 0xff0000;
	}
	return capture;
}

// The path named after label in a failure message, up to the next ',' or
// the end.
std::string PathAfter(const std::string& message, const std::string& label)
{
	size_t at = message.find(label);
	if (at == std::string::npos)
		return "";
	at += label.size();
	size_t end = message.find(',', at);
	return message.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST(ScreenExpectationTest, ColoursAndImagesMatchInScreenCoordinatesWithinTheTolerance)
{
	Capture screen = Sample();
	EXPECT_TRUE(ScreenExpectation::Color(BRect(102, 51, 103, 52), 0xff0000).Check(screen));
	EXPECT_TRUE(ScreenExpectation::Color(BRect(104, 50, 107, 55), 0x0000ff).Check(screen));
	EXPECT_FALSE(ScreenExpectation::Color(BRect(102, 51, 103, 52), 0xfd0000).Matches(screen));
	EXPECT_TRUE(ScreenExpectation::Color(BRect(102, 51, 103, 52), 0xfd0202, 2).Check(screen));
	// A rectangle that reaches out of the capture cannot be as expected.
	EXPECT_EQ(1,
		ScreenExpectation::Color(BRect(106, 55, 108, 55), 0x0000ff).Mismatches(screen));

	PngImage expected;
	expected.width = 3;
	expected.height = 1;
	expected.pixels = {0x0000ff, 0xff0000, 0xff0000};
	EXPECT_TRUE(ScreenExpectation::Image(BRect(101, 51, 103, 51), expected).Check(screen));
	EXPECT_FALSE(ScreenExpectation::Image(BRect(102, 51, 104, 51), expected).Matches(screen));
	EXPECT_FALSE(ScreenExpectation::Image(BRect(101, 51, 104, 51), expected).Check(screen))
		<< "an image of another size";
}

TEST(ScreenExpectationTest,
	AFailedCheckNamesTheFirstWrongPixelAndWritesTheActualAndTheDifference)
{
	Capture screen = Sample();
	::testing::AssertionResult result =
		ScreenExpectation::Color(BRect(101, 50, 103, 52), 0x0000ff, 3).Check(screen);
	ASSERT_FALSE(result);
	std::string message = result.message();
	EXPECT_NE(std::string::npos,
		message.find("4 of 9 pixels of (101, 50)-(103, 52) as "
					 "0x0000ff (tolerance 3) are off; the first at (102, 51) is 0xff0000"))
		<< message;

	std::string actualPath = PathAfter(message, "actual: ");
	std::string differencePath = PathAfter(message, "difference: ");
	ASSERT_FALSE(actualPath.empty()) << message;
	PngImage actual, difference;
	ASSERT_EQ(B_OK, ReadPng(actualPath, &actual));
	ASSERT_EQ(B_OK, ReadPng(differencePath, &difference));
	EXPECT_EQ(screen.pixels, actual.pixels);
	ASSERT_EQ(8, difference.width);
	ASSERT_EQ(6, difference.height);
	EXPECT_EQ(0x00c000u, difference.PixelAt(1, 0)) << "checked and right";
	EXPECT_EQ(0xff0000u, difference.PixelAt(2, 1)) << "checked and wrong";
	EXPECT_EQ(0x00003fu, difference.PixelAt(7, 5)) << "not checked: dimmed";

	// The actual image as a reference: it matches what it was taken of; an
	// empty capture or a missing reference does not.
	std::string reference = actualPath;
	::testing::AssertionResult second =
		ScreenExpectation::Reference(BRect(100, 50, 107, 55), reference).Check(Capture());
	EXPECT_FALSE(second);
	EXPECT_NE(std::string::npos, std::string(second.message()).find("the capture is empty"))
		<< second.message();
	::testing::AssertionResult third =
		ScreenExpectation::Reference(BRect(100, 50, 107, 55), reference).Check(screen);
	EXPECT_TRUE(third) << third.message();
	EXPECT_FALSE(ScreenExpectation::Reference(BRect(100, 50, 107, 55), reference + ".missing")
					 .Check(screen));

	unlink(actualPath.c_str());
	unlink(differencePath.c_str());
}

// Rectangles, points, strings and status texts of the support kit.

#include <Errors.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <String.h>

#include <gtest/gtest.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// Checks the support kit's value types and status codes against exact results: edges, printed
// text, byte offsets and numbers. The print tests go through CaptureStdout, which takes a plain
// function pointer and an untyped object so that one helper serves both BRect and BPoint. The
// status values are checked while compiling, so a changed one stops the build before a test runs.
// The error tests then go from errno to status code and on to text.
std::string CaptureStdout(void (*print)(const void*), const void* object)
{
	// Text still buffered from earlier output must leave before the capture starts, or it would
	// turn up in the captured string.
	fflush(stdout);
	testing::internal::CaptureStdout();
	print(object);
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(RectTest, EdgesAreInclusive)
{
	BRect rect(10, 20, 30, 60);
	// Width is right less left, 30 - 10 = 20, although both edges belong to the rectangle.
	EXPECT_EQ(rect.Width(), 20);
	EXPECT_EQ(rect.Height(), 40);
	EXPECT_TRUE(rect.Contains(BPoint(10, 20)));
	EXPECT_TRUE(rect.Contains(BPoint(30, 60)));
	EXPECT_FALSE(rect.Contains(BPoint(30.5, 60)));
	EXPECT_FALSE(rect.Contains(BPoint(9.9f, 30)));
	EXPECT_FALSE(BRect().IsValid());
	// One point is still a valid rectangle: equal edges are allowed, and its width is 0.
	EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid());
}

TEST(RectTest, InsetOffsetAndCombine)
{
	BRect rect(0, 0, 170, 110);
	rect.InsetBy(10, 10);
	EXPECT_EQ(rect, BRect(10, 10, 160, 100));
	// The second inset gives (20, 20, 150, 90); the offset then takes 10 from left and right only.
	rect.InsetBy(10, 10);
	rect.OffsetBy(-10, 0);
	EXPECT_EQ(rect, BRect(10, 20, 140, 90));

	BRect grown(0, 0, 41, 19);
	// A negative inset grows the rectangle on all four sides.
	grown.InsetBy(-20, -20);
	EXPECT_EQ(grown, BRect(-20, -20, 61, 39));

	BRect moved(3, 4, 13, 24);
	moved.OffsetTo(100, 200);
	EXPECT_EQ(moved, BRect(100, 200, 110, 220));

	EXPECT_EQ(BRect(0, 0, 10, 10) & BRect(5, 5, 20, 20), BRect(5, 5, 10, 10));
	EXPECT_EQ(BRect(0, 0, 10, 10) | BRect(5, 5, 20, 20), BRect(0, 0, 20, 20));
	// Edges are inclusive, so sharing the single point (10, 10) counts as intersecting.
	EXPECT_TRUE(BRect(0, 0, 10, 10).Intersects(BRect(10, 10, 20, 20)));
	EXPECT_FALSE(BRect(0, 0, 10, 10).Intersects(BRect(11, 0, 20, 20)));
	// The larger left edge, 20, lies beyond the smaller right edge, 10, so the result is invalid.
	EXPECT_FALSE((BRect(0, 0, 10, 10) & BRect(20, 20, 30, 30)).IsValid());
}

TEST(RectTest, PrintForms)
{
	BRect rect(0, 0, 538, 173);
	EXPECT_EQ(CaptureStdout(
				  [](const void* r) { static_cast<const BRect*>(r)->PrintToStream(); }, &rect),
		"BRect(l:0.0, t:0.0, r:538.0, b:173.0)\n");
	BRect negative(0, 0, -1, -1);
	EXPECT_EQ(
		CaptureStdout([](const void* r) { static_cast<const BRect*>(r)->PrintToStream(); },
			&negative),
		"BRect(l:0.0, t:0.0, r:-1.0, b:-1.0)\n");
	BPoint point(12, -3);
	EXPECT_EQ(
		CaptureStdout([](const void* p) { static_cast<const BPoint*>(p)->PrintToStream(); },
			&point),
		"BPoint(x:12, y:-3)\n");
}

TEST(StringTest, BuildsAndSearches)
{
	BString text;
	EXPECT_STREQ(text.String(), "");
	text << "desknote v0.1a" << ' ' << (int32)42 << "\n";
	EXPECT_STREQ(text.String(), "desknote v0.1a 42\n");
	// An offset from 0: "desknote " fills 0 to 8. A failed search gives B_ERROR, so callers must
	// not use the result as an offset unchecked.
	EXPECT_EQ(text.FindFirst("v0"), 9);
	EXPECT_EQ(text.FindFirst("absent"), B_ERROR);
	text.Truncate(8);
	EXPECT_TRUE(text == "desknote");
	text.ReplaceAll("e", "EE");
	EXPECT_STREQ(text.String(), "dEEsknotEE");
	EXPECT_STREQ(BString(nullptr).String(), "");
	// Characters, not bytes: the two bytes c3 a9 are one character, so six bytes count as five.
	EXPECT_EQ(BString("h\xc3\xa9llo").CountChars(), 5);
	EXPECT_EQ(BString("abcdef", 3).Length(), 3);
}

// Status codes travel in messages between teams and in replies to other
// programs: they keep the platform's values.
static_assert(B_NO_MEMORY == (int32)0x80000000);
// The literals are too large for a positive int32; the cast makes them negative, here -2147483645.
static_assert(B_BAD_INDEX == (int32)0x80000003);
static_assert(B_BAD_VALUE == (int32)0x80000005);
static_assert(B_NAME_NOT_FOUND == (int32)0x80000007);
static_assert(B_TIMED_OUT == (int32)0x80000009);
static_assert(B_BAD_DATA == (int32)0x80000010);
static_assert(B_BAD_THREAD_ID == (int32)0x80001100);
static_assert(B_BAD_TEAM_ID == (int32)0x80001103);
static_assert(B_BAD_PORT_ID == (int32)0x80001200);
static_assert(B_BAD_REPLY == (int32)0x80002000);
static_assert(B_BAD_HANDLER == (int32)0x80002003);
static_assert(B_BAD_SCRIPT_SYNTAX == (int32)0x80002008);
static_assert(B_NOT_A_MESSAGE == (int32)0x80002010);
static_assert(B_ENTRY_NOT_FOUND == (int32)0x80006003);
static_assert(B_UNSUPPORTED == (int32)0x8000600E);

TEST(ErrorsTest, StrerrorExplainsStatusCodesAndErrno)
{
	struct Case {
		int32 code;
		const char* text;
	} cases[] = {
		{B_OK, "No error"},
		{B_ERROR, "General system error"},
		{B_BAD_PORT_ID, "Bad port ID"},
		{B_BAD_INDEX, "Index not in range for the data set"},
		{B_NAME_NOT_FOUND, "Name not found"},
		{B_BAD_TEAM_ID, "Operation on invalid team"},
		{B_NOT_A_MESSAGE, "Data is not a message"},
		{B_ENTRY_NOT_FOUND, "No such file or directory"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(strerror(c.code), c.text) << c.code;

	// Linux errno values keep the C library's texts.
	EXPECT_STREQ(strerror(ENOENT), "No such file or directory");
	EXPECT_STREQ(strerror(EINVAL), "Invalid argument");
	// An unknown code still reads as a reason, not as a bare number.
	EXPECT_STREQ(strerror(B_APP_ERROR_BASE + 0x500),
		"Unknown Application Kit Error (-2147474176)");
}

TEST(ErrorsTest, ErrnoTranslation)
{
	EXPECT_EQ(status_from_errno(ENOENT), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(status_from_errno(EACCES), B_PERMISSION_DENIED);
	EXPECT_EQ(status_from_errno(ENOTSUP), B_UNSUPPORTED);
	EXPECT_EQ(status_from_errno(0), B_OK);
	// An errno without a status code of its own is kept as an offset from B_POSIX_ERROR_BASE,
	// which strerror has to undo to find the C library's text.
	EXPECT_EQ(status_from_errno(ECONNREFUSED), B_POSIX_ERROR_BASE + ECONNREFUSED);
	EXPECT_STREQ(strerror(status_from_errno(ECONNREFUSED)), "Connection refused");
}

TEST(GraphicsTest, TransparentMagic)
{
	EXPECT_EQ(B_TRANSPARENT_32_BIT, make_color(0x77, 0x74, 0x77, 0));
}

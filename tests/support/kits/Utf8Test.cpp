// UTF-8 (Utf8.h): what is well-formed, how long each ill-formed part is,
// and the code points decoded.

#include <Utf8.h>

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs a table of byte strings through the decoder and the well-formedness check, then probes the
// length functions at their limits. This constant is the code point expected in place of each
// ill-formed part. Both tests pass explicit lengths, so the functions can be asked to stop before
// the end of a sequence or at a NUL.
const uint32 r = 0xfffd;

struct Case {
	const char* bytes;
	std::vector<uint32> codePoints;
};

// A cut-off but so far valid start such as e2 82 gives one replacement; c0 can start nothing, so
// c0 af gives two.
const Case kCases[] = {
	{"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {'a', 0xe9, 0x20ac, 0x1f600}},
	{"\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", {0x7ff, 0xffff, 0x10ffff}},
	{"\xff", {r}},
	{"a\xe2\x82", {'a', r}},
	{"\xe2\x82"
	 "a",
		{r, 'a'}},
	{"\xc0\xaf", {r, r}},
	{"\xc1\xbf", {r, r}},
	{"\xed\xa0\x80", {r, r, r}},
	{"\xf4\x90\x80\x80", {r, r, r, r}},
	{"\xf5\x80\x80\x80", {r, r, r, r}},
	{"\xf0\x9f\x98", {r}},
	{"\x80\xbf"
	 "b",
		{r, r, 'b'}},
	{"\xe0\x9f\x80", {r, r, r}},
	{"\xf0\x8f\xbf\xbf", {r, r, r, r}},
	{"\xc3\xc3\xa9", {r, 0xe9}},
};

}  // namespace

TEST(Utf8Test, IllFormedPartsBecomeOneReplacementCharacterEach)
{
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.bytes);
		std::vector<uint32> decoded;
		BPrivate::DecodeUtf8(test.bytes, strlen(test.bytes), decoded);
		EXPECT_EQ(test.codePoints, decoded);
		// This works only while no case encodes U+FFFD itself, as that would be well-formed input.
		bool wellFormed = std::find(test.codePoints.begin(), test.codePoints.end(), r)
			== test.codePoints.end();
		EXPECT_EQ(wellFormed, BPrivate::IsWellFormedUtf8(test.bytes, strlen(test.bytes)));
	}
}

TEST(Utf8Test, SequenceLengthsAndTheirBadParts)
{
	// Starts at a value no call here gives, so the 0 below must have been written.
	size_t bad = 99;
	EXPECT_EQ(1u, BPrivate::Utf8SequenceLength("a", 1, &bad));
	EXPECT_EQ(0u, bad);
	// A NUL is one ASCII byte; nothing is read past the length given.
	EXPECT_EQ(1u, BPrivate::Utf8SequenceLength("\0", 1, &bad));
	EXPECT_EQ(0u, BPrivate::Utf8SequenceLength("\xe2\x82\xac", 2, &bad));
	EXPECT_EQ(2u, bad);
	EXPECT_EQ(3u, BPrivate::Utf8SequenceLength("\xe2\x82\xac", 3, &bad));
	EXPECT_EQ(0u,
		BPrivate::Utf8SequenceLength("\xe2"
									 "a",
			2, &bad));
	EXPECT_EQ(1u, bad);
	EXPECT_EQ(0u, BPrivate::Utf8SequenceLength("x", 0, &bad));
	EXPECT_EQ(0u, BPrivate::Utf8SequenceLength(NULL, 3));
	EXPECT_EQ(0x20acu, BPrivate::Utf8CodePoint("\xe2\x82\xac", 3));
	EXPECT_TRUE(BPrivate::IsWellFormedUtf8("", 0));
	// -1 measures up to the NUL; otherwise the length is a limit, and an earlier NUL still ends
	// the text.
	EXPECT_EQ(3u, BPrivate::TextLength("abc", -1));
	EXPECT_EQ(2u, BPrivate::TextLength("abc", 2));
	EXPECT_EQ(1u, BPrivate::TextLength("a\0c", 3));
}

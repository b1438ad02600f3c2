// Text: the default fonts, BFont, ill-formed UTF-8, and DrawString's
// placement, width, kerning, fallback, modes, clipping and threads.

#include <Font.h>

#include "TestSurface.h"

#include "render/FontEngine.h"
#include "render/PixelOps.h"

#include <malloc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Painter;
using BPrivate::Region;

namespace {

// Checks the fonts by their measurements and DrawString by the ink it leaves, and above all that
// both agree on a text's width. TextTest's Draw gives each text a white surface and a known pen,
// while mode, colours, font and origin stay as the test last set them. Exact pictures are compared
// only with pictures drawn in the same run, so glyph shapes are not written down here. The thread
// and cache tests repeat work under load and expect the same results as in quiet conditions.
const uint32 kWhite = 0xffffffff;

// Joins both names so that a face can be compared as one string, such as "DejaVu Sans / Bold".
std::string FamilyOf(const BFont& font)
{
	font_family family;
	font_style style;
	font.GetFamilyAndStyle(&family, &style);
	return std::string(family) + " / " + style;
}

// The darkest blue channel on the surface (the text is black on white).
uint32 Darkest(const TestSurface& surface)
{
	// Starts at full white, so a surface without ink gives 255.
	uint32 darkest = 255;
	for (int32 y = 0; y < surface.Surface().height; y++) {
		for (int32 x = 0; x < surface.Surface().width; x++)
			darkest = std::min(darkest, surface.At(x, y) & 0xff);
	}
	return darkest;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro and Clang through __has_feature. The second test
// is nested because a compiler without __has_feature could not parse it in one condition.
#define MEASURE_WITH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEASURE_WITH_SANITIZER 1
#endif
#endif
#ifdef MEASURE_WITH_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

// The bytes the process's heap has handed out and not taken back.
size_t AllocatedBytes()
{
#ifdef MEASURE_WITH_SANITIZER
	// The sanitizer replaces the allocator, so the count has to come from it.
	return __sanitizer_get_current_allocated_bytes();
#else
	struct mallinfo2 info = mallinfo2();
	// Large blocks are mapped separately and counted only in hblkhd; without it a big buffer that
	// was kept could go unnoticed.
	return info.uordblks + info.hblkhd;
#endif
}

class TextTest : public DrawingTest {
protected:
	// Draws text at the pen on a fresh white surface; returns the width.
	float Draw(const char* text, BPoint pen, int32 length = -1)
	{
		// Only the pixels and the pen are reset, so a mode or colour set once applies to later
		// calls as well.
		fSurface.Fill(kWhite);
		fState.SetPenLocation(pen);
		return fPainter.DrawString(fState, text, length);
	}
};

}  // namespace

TEST(FontTest, DefaultFontsAreDejaVuAtTwelvePixels)
{
	EXPECT_EQ(FamilyOf(*be_plain_font), "DejaVu Sans / Book");
	EXPECT_EQ(FamilyOf(*be_bold_font), "DejaVu Sans / Bold");
	EXPECT_EQ(FamilyOf(*be_fixed_font), "DejaVu Sans Mono / Book");
	EXPECT_EQ(be_plain_font->Size(), 12.0f);
	EXPECT_EQ(FamilyOf(BFont()), "DejaVu Sans / Book");

	font_height height;
	be_plain_font->GetHeight(&height);
	// The face's units are 2048 to the em: 1901 of them at size 12 are about 11.14 pixels and 483
	// are about 2.83. Rounded up, these are 12 and 3, just the 15 allowed below.
	EXPECT_NEAR(height.ascent, 1901 * 12 / 2048.0, 0.01);
	EXPECT_NEAR(height.descent, 483 * 12 / 2048.0, 0.01);
	EXPECT_GE(height.leading, 0);
	// The creator's layout needs a line of about 15 pixels.
	EXPECT_LE(ceilf(height.ascent) + ceilf(height.descent), 15);

	// A fixed-width i takes as much room as any other letter, so a row of them shows that the
	// faces really differ.
	EXPECT_GT(be_fixed_font->StringWidth("iiii"), be_plain_font->StringWidth("iiii"));
	EXPECT_GT(be_bold_font->StringWidth("call the bank"),
		be_plain_font->StringWidth("call the bank"));
}

TEST(FontTest, SetFamilyAndStyleFindsInstalledFaces)
{
	struct Case {
		const char* family;
		const char* style;
		status_t status;
		const char* result;
	} cases[] = {
		{"DejaVu Serif", "Bold", B_OK, "DejaVu Serif / Bold"},
		{"dejavu sans mono", NULL, B_OK, "DejaVu Sans Mono / Book"},
		{"DejaVu Sans", "Regular", B_OK, "DejaVu Sans / Book"},
		{"DejaVu Sans", "bold", B_OK, "DejaVu Sans / Bold"},
		{"No Such Family", NULL, B_NAME_NOT_FOUND, "DejaVu Sans / Book"},
		{"DejaVu Sans", "No Such Style", B_NAME_NOT_FOUND, "DejaVu Sans / Book"},
		{NULL, NULL, B_BAD_VALUE, "DejaVu Sans / Book"},
		{NULL, "Bold", B_OK, "DejaVu Sans / Bold"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(testing::Message() << (test.family ? test.family : "NULL") << " / "
										<< (test.style ? test.style : "NULL"));
		// A new font starts as DejaVu Sans / Book, so the failing cases also show that a failed
		// lookup leaves the font unchanged. Names match without regard to case, "Regular" finds
		// Book, and a missing family with a given style stays within DejaVu Sans.
		BFont font;
		EXPECT_EQ(font.SetFamilyAndStyle(test.family, test.style), test.status);
		EXPECT_EQ(FamilyOf(font), test.result);
	}

	BFont serif;
	ASSERT_EQ(serif.SetFamilyAndStyle("DejaVu Serif", NULL), B_OK);
	EXPECT_NE(serif, *be_plain_font);
	BFont copy(&serif);
	EXPECT_EQ(copy, serif);
	EXPECT_EQ(serif.StringWidth("serif"), copy.StringWidth("serif"));
	// The cast selects the constructor that takes a pointer, for which NULL means the plain font.
	EXPECT_EQ(BFont((const BFont*)NULL), *be_plain_font);
}

TEST(FontTest, SizesScaleAndAreClamped)
{
	BFont font;
	font.SetSize(24);
	// Twice the size gives twice the width, which would not hold if advances were rounded to whole
	// pixels.
	EXPECT_NEAR(font.StringWidth("width"), 2 * be_plain_font->StringWidth("width"), 0.01);
	// NAN is ignored and 24 stays, whereas sizes out of range are moved to the nearer limit, 1 or
	// 1000.
	font.SetSize(NAN);
	EXPECT_EQ(font.Size(), 24.0f);
	font.SetSize(-5);
	EXPECT_EQ(font.Size(), 1.0f);
	font.SetSize(1e9f);
	EXPECT_EQ(font.Size(), 1000.0f);

	const char* strings[] = {"one", "two words", "x"};
	// The second length stops inside "two words", so only "two" is measured.
	const int32 lengths[] = {3, 3, 0};
	float widths[3];
	be_plain_font->GetStringWidths(strings, lengths, 3, widths);
	EXPECT_EQ(widths[0], be_plain_font->StringWidth("one"));
	EXPECT_EQ(widths[1], be_plain_font->StringWidth("two"));
	EXPECT_EQ(widths[2], 0);
	EXPECT_EQ(be_plain_font->StringWidth(NULL), 0);
	// A negative length measures nothing here, unlike in DrawString, where the -1 that Draw passes
	// by default means up to the NUL.
	EXPECT_EQ(be_plain_font->StringWidth("abc", -1), 0);
}

// Decoding itself is the support kit's (Utf8Test).
TEST(Utf8Test, IllFormedTextIsMeasuredAsReplacementCharacters)
{
	// The bytes e2 82 begin a three-byte character that never ends; together they count as one
	// U+FFFD, not two.
	EXPECT_EQ(be_plain_font->StringWidth("a\xe2\x82"),
		be_plain_font->StringWidth("a\xef\xbf\xbd"));
}

TEST_F(TextTest, TextIsMeasuredAndDrawnOnlyUpToItsLength)
{
	// Buffers without a NUL: AddressSanitizer stops any read past them.
	std::unique_ptr<char[]> text(new char[3]);
	memcpy(text.get(), "abc", 3);
	EXPECT_EQ(be_plain_font->StringWidth(text.get(), 3), be_plain_font->StringWidth("abc"));
	EXPECT_EQ(Draw(text.get(), BPoint(2, 20), 3), be_plain_font->StringWidth("abc"));
	std::unique_ptr<char[]> cut(new char[2]);
	// The byte e2 promises two more that the buffer does not have, so the decoder must stop at the
	// length.
	memcpy(cut.get(), "a\xe2", 2);
	EXPECT_EQ(Draw(cut.get(), BPoint(2, 20), 2), be_plain_font->StringWidth("a\xef\xbf\xbd"));
	// A NUL ends the text even when the length goes on past it.
	EXPECT_EQ(Draw("ab\0cd", BPoint(2, 20), 5), be_plain_font->StringWidth("ab"));
	EXPECT_EQ(fPainter.DrawString(fState, NULL), 0);
}

TEST_F(TextTest, InkLiesInTheBoxFromThePenOnTheBaseline)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	float width = Draw("Hxg", BPoint(10, 20));
	IntRect ink = fSurface.InkBounds(kWhite);
	EXPECT_GE(ink.left, 10);
	// The ink's right edge is exclusive, so one is taken off to get the last inked column.
	EXPECT_LE(ink.right - 1, 10 + (int32)ceilf(width));
	EXPECT_GE(ink.top, 20 - (int32)ceilf(height.ascent));
	// With a descent of 3 rounded up, the lowest row allowed is 20 + 3 - 1 = 22.
	EXPECT_LE(ink.bottom - 1, 20 + (int32)ceilf(height.descent) - 1);
	EXPECT_GE(ink.bottom - 1, 20) << "the descender of g reaches below the baseline";

	// Letters without descenders end on the row above the pen.
	Draw("H", BPoint(10, 20));
	ink = fSurface.InkBounds(kWhite);
	// The baseline is the top edge of row 20, so a letter standing on it ends on row 19.
	EXPECT_EQ(ink.bottom - 1, 19);
	EXPECT_LE(ink.left, 12);
	EXPECT_LT(Darkest(fSurface), 30u);

	// The view origin moves text like everything else.
	fState.SetOrigin(BPoint(5, -3));
	Draw("H", BPoint(10, 20));
	// The origin lifts the pen from 20 to 17, and the last inked row is then 16.
	EXPECT_EQ(fSurface.InkBounds(kWhite).bottom - 1, 16);
	EXPECT_EQ(fSurface.InkBounds(kWhite).left, ink.left + 5);
}

TEST_F(TextTest, WidthIsThePenAdvance)
{
	// Besides plain words, the texts include a character from a fallback face, an ill-formed byte
	// and the empty string, which must not move the pen.
	const char* texts[] = {"call the bank", "W", "fi ffl", "\xe2\x8c\xb6 and \xff", ""};
	const float pens[] = {0, 3.25f, 7.5f};
	for (const char* text : texts) {
		for (float pen : pens) {
			SCOPED_TRACE(testing::Message() << text << " at " << pen);
			float width = Draw(text, BPoint(pen, 20));
			// Equality is exact, so a fractional pen position must not leak into the width.
			EXPECT_EQ(width, be_plain_font->StringWidth(text));
			EXPECT_EQ(fState.PenLocation(), BPoint(pen + width, 20));
		}
	}
	// Without a target the pen moves just the same.
	Painter measuring;
	DrawState state;
	state.SetPenLocation(BPoint(1, 1));
	EXPECT_EQ(measuring.DrawString(state, "call the bank"),
		be_plain_font->StringWidth("call the bank"));
	EXPECT_EQ(state.PenLocation().x, 1 + be_plain_font->StringWidth("call the bank"));
}

// A long line needs some 60 bytes a character while it is shaped; once it is
// measured or drawn, what stays is only what the caches may keep.
TEST_F(TextTest, ALongLineCostsItsMemoryOnlyWhileInHand)
{
	// Draws once beforehand so that what is set up on first use is not charged to the long line.
	Draw("warm", BPoint(2, 20));
	// At about 60 bytes a character, 65536 characters take nearly 4 MB, far more than the 256 KB
	// allowed to remain.
	std::string line(64 * 1024, 'x');
	size_t before = AllocatedBytes();
	float width = be_plain_font->StringWidth(line.c_str());
	EXPECT_GT(width, 64 * 1024);
	size_t measured = AllocatedBytes();
	EXPECT_LT(measured, before + 256 * 1024) << "after StringWidth";
	EXPECT_EQ(width, Draw(line.c_str(), BPoint(2, 20)));
	EXPECT_LT(AllocatedBytes(), before + 256 * 1024) << "after DrawString";
}

TEST(FontTest, KerningNarrowsAV)
{
	float pair = be_plain_font->StringWidth("AV");
	float apart = be_plain_font->StringWidth("A") + be_plain_font->StringWidth("V");
	// The margin of a quarter pixel keeps mere rounding from passing as kerning.
	EXPECT_LT(pair, apart - 0.25f);
}

TEST_F(TextTest, FallbackFaceDrawsWhatTheFontLacks)
{
	BPrivate::FontEngine& engine = BPrivate::FontEngine::Default();
	// These checks establish the premise: the plain face lacks the character and the fixed one has
	// it. With other fonts installed, the comparison below would prove nothing.
	BPrivate::FontFace* plain = engine.FaceOf(*be_plain_font);
	ASSERT_NE(plain, nullptr);
	// U+2336 (APL I-beam) is in DejaVu Sans Mono but not in DejaVu Sans.
	ASSERT_EQ(plain->GlyphFor(0x2336), 0u);
	BPrivate::FontFace* mono = engine.FindFace("DejaVu Sans Mono", NULL);
	ASSERT_NE(mono, nullptr);
	ASSERT_NE(mono->GlyphFor(0x2336), 0u);

	// What a character that no font has looks like: the missing glyph.
	Draw("\xf4\x8f\xbf\xbd", BPoint(4, 20));
	std::string missing = fSurface.Picture(kWhite);
	Draw("\xe2\x8c\xb6", BPoint(4, 20));
	std::string fallback = fSurface.Picture(kWhite);
	// The surface still holds the fallback drawing, as Picture only reads it.
	EXPECT_FALSE(fSurface.InkBounds(kWhite).IsEmpty());
	EXPECT_NE(fallback, missing);
}

TEST_F(TextTest, TextBlendsByCoverageInEachMode)
{
	Draw("Hxg", BPoint(2, 20));
	EXPECT_LT(Darkest(fSurface), 30u);

	fState.SetDrawingMode(B_OP_ALPHA);
	fState.SetHighColor(make_color(0, 0, 0, 200));
	Draw("Hxg", BPoint(2, 20));
	// Black at alpha 200 leaves 55 of 255 on white where a pixel is fully covered. The range
	// allows one step of rounding below and some partial coverage above.
	EXPECT_GE(Darkest(fSurface), 54u);
	EXPECT_LE(Darkest(fSurface), 80u);

	fState.SetDrawingMode(B_OP_ERASE);
	// B_OP_ERASE paints with the low colour, so black is needed here for the text to show on
	// white.
	fState.SetLowColor(make_color(0, 0, 0));
	Draw("Hxg", BPoint(2, 20));
	EXPECT_LT(Darkest(fSurface), 30u);

	IntRect copied = fSurface.InkBounds(kWhite);
	fState.SetDrawingMode(B_OP_INVERT);
	// Inverting is tested on black, so the pen is set by hand; Draw would make the surface white
	// again.
	fSurface.Fill(0xff000000);
	fState.SetPenLocation(BPoint(2, 20));
	fPainter.DrawString(fState, "Hxg");
	EXPECT_EQ(fSurface.InkBounds(0xff000000), copied);
	EXPECT_GT(fSurface.Count(0xffffffff), 0) << "fully covered pixels are inverted whole";
}

TEST_F(TextTest, TextStaysInsideTheClippingRegion)
{
	fState.SetClipping(Region(IntRect{0, 0, 10, 32}));
	Draw("WWWWWWW", BPoint(2, 20));
	IntRect ink = fSurface.InkBounds(kWhite);
	// Without this check, text that is not drawn at all would count as well clipped.
	ASSERT_FALSE(ink.IsEmpty());
	EXPECT_LE(ink.right - 1, 9);
}

TEST(TextTargetTest, AlphaTargetsMatchOpaqueOnes)
{
	for (drawing_mode mode : {B_OP_COPY, B_OP_ALPHA}) {
		SCOPED_TRACE(mode);
		TestSurface opaque(60, 24, B_RGB32, 0xff336698);
		// Both surfaces start from the same opaque colour, so their colour channels may differ
		// only by rounding, for which the comparison allows 1.
		TestSurface alpha(60, 24, B_RGBA32, 0xff336698);
		for (TestSurface* surface : {&opaque, &alpha}) {
			Painter painter;
			ASSERT_EQ(painter.SetTarget(surface->Surface()), B_OK);
			DrawState state;
			state.SetDrawingMode(mode);
			state.SetHighColor(make_color(250, 240, 10, 180));
			state.SetPenLocation(BPoint(3, 16));
			painter.DrawString(state, "Hxg AV");
		}
		for (int32 y = 0; y < 24; y++) {
			for (int32 x = 0; x < 60; x++) {
				// Shifts 0, 8 and 16 cover the three colour channels; the fourth byte follows a
				// rule of its own below.
				for (int shift = 0; shift < 24; shift += 8) {
					ASSERT_NEAR(BPrivate::PixelChannel(opaque.At(x, y), shift),
						BPrivate::PixelChannel(alpha.At(x, y), shift), 1)
						<< x << ", " << y;
				}
				// B_OP_ALPHA (overlay) keeps the destination's alpha; B_OP_COPY
				// moves it towards the colour's by coverage.
				if (mode == B_OP_ALPHA)
					ASSERT_EQ(alpha.At(x, y) >> 24, 255u) << x << ", " << y;
				else
					ASSERT_GE(alpha.At(x, y) >> 24, 179u) << x << ", " << y;
			}
		}
	}
}

TEST(TextThreadTest, DefaultFontsAreFoundOnceWhenThreadsRace)
{
	// Run alone (as CTest does), this is the team's first use of the fonts.
	std::vector<std::future<std::string>> results;
	for (int thread = 0; thread < 8; thread++) {
		results.push_back(std::async(std::launch::async, [thread]() {
			// Alternating two fonts makes threads compete both for the same font and for different
			// ones.
			const BFont* font = thread % 2 == 0 ? be_bold_font : be_fixed_font;
			float width = font->StringWidth("race");
			return FamilyOf(*font) + " " + std::to_string(width);
		}));
	}
	// The reference values are taken only after the threads have started. Measuring earlier would
	// set up the fonts and remove the race.
	std::string bold = FamilyOf(*be_bold_font) + " "
		+ std::to_string(be_bold_font->StringWidth("race"));
	std::string fixed = FamilyOf(*be_fixed_font) + " "
		+ std::to_string(be_fixed_font->StringWidth("race"));
	for (int thread = 0; thread < 8; thread++) {
		if (results[thread].wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
			ADD_FAILURE() << "a measuring thread did not finish within 60 s";
			// The future of std::async waits for its thread when destroyed, so returning from the
			// test would hang on a stuck thread; aborting ends the run instead.
			abort();
		}
		EXPECT_EQ(results[thread].get(), thread % 2 == 0 ? bold : fixed);
	}
}

TEST(TextThreadTest, WindowsDrawTextAtOnce)
{
	const int kThreads = 6;
	const char* lines[] = {"call the bank", "Hxg AV \xe2\x8c\xb6", "fi ffl W",
		"\xff\xfe mixed"};
	const BFont* fonts[] = {be_plain_font, be_bold_font, be_fixed_font};

	// Painter, state, font and surface belong to one call, so what the threads share is the font
	// machinery behind them. Threads 0 and 3 use the same face at sizes 10 and 13, and the
	// starting line shifts with the thread, so they ask for overlapping but different glyphs.
	auto draw = [&](int thread, TestSurface& surface) {
		Painter painter;
		if (painter.SetTarget(surface.Surface()) != B_OK)
			return false;
		DrawState state;
		BFont font(fonts[thread % 3]);
		font.SetSize(10 + thread);
		state.SetFont(font);
		for (int line = 0; line < 4; line++) {
			state.SetPenLocation(BPoint(2, 16 + line * 18));
			float width = painter.DrawString(state, lines[(thread + line) % 4]);
			// A width disturbed by another thread shows up here even if the pixels happen to
			// match.
			if (width != font.StringWidth(lines[(thread + line) % 4]))
				return false;
		}
		return true;
	};

	std::vector<std::unique_ptr<TestSurface>> expected;
	for (int thread = 0; thread < kThreads; thread++) {
		expected.emplace_back(new TestSurface(160, 80));
		// The reference pictures are drawn one after another, before a second thread exists.
		ASSERT_TRUE(draw(thread, *expected.back()));
	}

	std::vector<std::future<bool>> results;
	for (int thread = 0; thread < kThreads; thread++) {
		results.push_back(std::async(std::launch::async, [&, thread]() {
			for (int round = 0; round < 50; round++) {
				TestSurface surface(160, 80);
				if (!draw(thread, surface))
					return false;
				// Picture tells only which pixels have ink; counting the fully black ones also
				// notices glyphs drawn with the wrong coverage.
				if (surface.Picture(kWhite) != expected[thread]->Picture(kWhite)
					|| surface.Count(0xff000000) != expected[thread]->Count(0xff000000)) {
					return false;
				}
			}
			return true;
		}));
	}
	for (std::future<bool>& result : results) {
		if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
			ADD_FAILURE() << "a drawing thread did not finish within 60 s";
			// As in the test above, destroying the futures would wait for the stuck thread.
			abort();
		}
		EXPECT_TRUE(result.get());
	}
}

TEST_F(TextTest, CachesStayCorrectWhenTheyOverflow)
{
	float first = be_plain_font->StringWidth("the first line");
	Draw("the first line", BPoint(2, 20));
	// The width and picture from before the flood are the reference for the end of the test.
	std::string picture = fSurface.Picture(kWhite);

	// Enough distinct long lines and sizes to cycle both caches.
	std::string line(300, 'x');
	BFont font;
	for (int i = 0; i < 400; i++) {
		line[i % 300] = 'a' + i % 26;
		// Sizes run from 8 to 97 while a letter of the line changes, so entries differ in both
		// text and size.
		font.SetSize(8 + i % 90);
		EXPECT_GT(font.StringWidth(line.c_str()), 0);
		fState.SetFont(font);
		// The pen starts up to 39 pixels left of the surface, so glyphs are also drawn at
		// positions cut by its edge.
		fState.SetPenLocation(BPoint(-(float)(i % 40), 30));
		fPainter.DrawString(fState, line.c_str());
	}

	fState.SetFont(*be_plain_font);
	// Whether this is still cached or has to be worked out anew, the result must be exactly the
	// same.
	EXPECT_EQ(be_plain_font->StringWidth("the first line"), first);
	Draw("the first line", BPoint(2, 20));
	EXPECT_EQ(fSurface.Picture(kWhite), picture);

	// A huge size is drawn too, bounded by what the surface shows: a full
	// block (U+2588) over all of it.
	font.SetSize(1000);
	fState.SetFont(font);
	// The surface then shows the part of the block that lies 100 to 147 pixels right of the pen
	// and 469 to 500 above the baseline, well inside the glyph.
	Draw("\xe2\x96\x88", BPoint(-100, 500));
	EXPECT_EQ(fSurface.Count(0xff000000), 48 * 32);
}

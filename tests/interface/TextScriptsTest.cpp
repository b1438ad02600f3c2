// Text for everyone: the common scripts come from the fallback fonts (no
// missing-glyph boxes), emoji are drawn in their own colours, and
// right-to-left runs are laid out in their visual order.

#include <Font.h>

#include "TestSurface.h"

#include <math.h>

#include <string>
#include <vector>

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Painter;

namespace {

const uint32 kWhite = 0xffffffff;
// A code point that no font has: it shows the face's missing glyph.
const char* const kUnassigned = "\xf4\x8f\xbf\xbd";

class ScriptsTest : public testing::Test {
protected:
	ScriptsTest() : fSurface(160, 32)
	{
		EXPECT_EQ(fPainter.SetTarget(fSurface.Surface()), B_OK);
	}

	void TearDown() override
	{
		if (HasFailure())
			fSurface.Save(std::string("ScriptsTest.")
				+ testing::UnitTest::GetInstance()->current_test_info()->name());
	}

	// Draws each text in turn from the pen, continuing where the last one
	// ended, on a fresh white surface; returns the whole width.
	float Draw(const std::vector<std::string>& texts, BPoint pen = BPoint(4, 22))
	{
		fSurface.Fill(kWhite);
		fState.SetPenLocation(pen);
		float width = 0;
		for (const std::string& text : texts)
			width += fPainter.DrawString(fState, text.c_str());
		return width;
	}

	std::string Picture(const std::vector<std::string>& texts)
	{
		Draw(texts);
		return fSurface.Picture(kWhite);
	}

	TestSurface fSurface;
	Painter fPainter;
	DrawState fState;
};

struct Sample {
	const char* script;
	const char* text;
	int32 characters;
};

class ScriptFallbackTest : public ScriptsTest, public testing::WithParamInterface<Sample> {};

}  // namespace

TEST_P(ScriptFallbackTest, TheScriptIsDrawnNotBoxes)
{
	const Sample& sample = GetParam();
	std::string boxes;
	for (int32 i = 0; i < sample.characters; i++)
		boxes += kUnassigned;
	std::string missing = Picture({boxes});
	std::string drawn = Picture({sample.text});
	EXPECT_FALSE(fSurface.InkBounds(kWhite).IsEmpty()) << sample.script;
	EXPECT_NE(drawn, missing) << sample.script << " is drawn as missing glyphs:\n" << drawn;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFallbackTest,
	testing::Values(Sample{"Chinese", "\xe6\xbc\xa2\xe5\xad\x97", 2},
		Sample{"Japanese", "\xe3\x81\x8b\xe3\x81\xaa\xe3\x82\xab\xe3\x83\x8a", 4},
		Sample{"Korean", "\xed\x95\x9c\xea\xb8\x80", 2},
		Sample{"Arabic", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", 4},
		Sample{"Hebrew", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", 4},
		Sample{"Devanagari",
			"\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87", 6},
		Sample{"Thai",
			"\xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5", 6},
		Sample{"Greek", "\xce\xb1\xce\xb2\xce\xb3", 3},
		Sample{"Cyrillic", "\xd0\xb4\xd0\xb0", 2}),
	[](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.script); });

TEST_F(ScriptsTest, EmojiAreDrawnInTheirOwnColours)
{
	// U+1F600, a grinning face: yellow, whatever the high colour (black).
	float width = Draw({"\xf0\x9f\x98\x80"});
	IntRect ink = fSurface.InkBounds(kWhite);
	ASSERT_FALSE(ink.IsEmpty()) << "no colour emoji font: scripts/setup.sh installs one";
	int32 yellow = 0;
	for (int32 y = ink.top; y < ink.bottom; y++) {
		for (int32 x = ink.left; x < ink.right; x++) {
			uint32 pixel = fSurface.ColorAt(x, y);
			uint32 red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
			if (red > 200 && green > 140 && blue < 100)
				yellow++;
		}
	}
	EXPECT_GT(yellow, 10) << fSurface.Picture(kWhite);
	// Scaled to the text: about the size of a capital, within the line's
	// box, and the pen moves by the drawn width.
	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_GE(ink.Height(), 8);
	EXPECT_LE(ink.Height(), ceilf(height.ascent + height.descent) + 2);
	EXPECT_GE(width, ink.Width() - 1);
	EXPECT_LE(width, ink.Width() + 4);
	EXPECT_FLOAT_EQ(be_plain_font->StringWidth("\xf0\x9f\x98\x80"), width);

	// Between letters, in a line drawn in one call.
	std::string joined = Picture({"a\xf0\x9f\x98\x80"
								  "b"});
	EXPECT_EQ(joined, Picture({"a", "\xf0\x9f\x98\x80", "b"}));
}

TEST_F(ScriptsTest, EmojiKeepTheirColoursOnTransparentTargets)
{
	TestSurface alpha(64, 32, B_RGBA32, 0x00000000);
	Painter painter;
	ASSERT_EQ(painter.SetTarget(alpha.Surface()), B_OK);
	DrawState state;
	state.SetPenLocation(BPoint(4, 22));
	painter.DrawString(state, "\xf0\x9f\x98\x80");
	int32 opaqueYellow = 0;
	for (int32 y = 0; y < 32; y++) {
		for (int32 x = 0; x < 64; x++) {
			uint32 pixel = alpha.At(x, y);
			if ((pixel >> 24) > 200 && ((pixel >> 16) & 0xff) > 200 && (pixel & 0xff) < 100)
				opaqueYellow++;
		}
	}
	EXPECT_GT(opaqueYellow, 10);
}

// Hebrew shin (U+05E9) and vav (U+05D5): logically shin first, so vav lies
// to its left on the screen.
TEST_F(ScriptsTest, RightToLeftRunsLieInTheirVisualOrder)
{
	const std::string shin = "\xd7\xa9";
	const std::string vav = "\xd7\x95";

	// In a left-to-right line, the Hebrew word is reversed in place.
	EXPECT_EQ(Picture({"abc " + shin + vav + " def"}), Picture({"abc ", vav, shin, " def"}));
	// A line that starts with Hebrew runs right to left: the number after
	// the word lies to its left, and keeps its own digits' order.
	EXPECT_EQ(Picture({shin + vav + " 12"}), Picture({"12 ", vav, shin}));
	// Alone, the word still reads from the right.
	EXPECT_EQ(Picture({shin + vav}), Picture({vav, shin}));
	EXPECT_NE(Picture({shin + vav}), Picture({shin, vav}));

	// The order changes where glyphs go, not how far the pen moves.
	EXPECT_FLOAT_EQ(be_plain_font->StringWidth(("abc " + shin + vav).c_str()),
		be_plain_font->StringWidth("abc ") + be_plain_font->StringWidth(shin.c_str())
			+ be_plain_font->StringWidth(vav.c_str()));
}

TEST_F(ScriptsTest, ArabicIsJoinedAndRightToLeft)
{
	// Seen and lam (U+0633 U+0644) joined: not the two letters alone, in
	// either order.
	const std::string seen = "\xd8\xb3";
	const std::string lam = "\xd9\x84";
	std::string joined = Picture({seen + lam});
	EXPECT_FALSE(fSurface.InkBounds(kWhite).IsEmpty());
	EXPECT_NE(joined, Picture({lam, seen}));
	EXPECT_NE(joined, Picture({seen, lam}));
	// In a left-to-right line the word keeps its joined form, reversed as
	// a whole: the Latin text before it is unmoved.
	Draw({"ab " + seen + lam});
	std::string mixed = fSurface.Picture(kWhite);
	Draw({"ab "});
	std::string latin = fSurface.Picture(kWhite);
	EXPECT_NE(mixed, latin);
	Draw({"ab " + seen + lam});
	IntRect whole = fSurface.InkBounds(kWhite);
	Draw({"ab "});
	IntRect start = fSurface.InkBounds(kWhite);
	EXPECT_EQ(whole.left, start.left);
}

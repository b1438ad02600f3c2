// The one-line editor behind BTextControl: UTF-8 caret moves and deletions,
// selection, word selection, ill-formed input and a megabyte of text.

#include "LineEditor.h"

#include <gtest/gtest.h>

#include <string>

using BPrivate::LineEditor;

namespace {

// "aé€😀b": 1 + 2 + 3 + 4 + 1 bytes.
const char kMixed[] = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"
					  "b";

// Runs the text through the editor's own UTF-8 filter and compares the result: a single replaced
// byte makes the copy differ from the input.
bool IsWellFormed(const std::string& text)
{
	std::string copy;
	LineEditor::AppendValidUtf8(copy, text.data(), text.size());
	return copy == text;
}

}  // namespace

TEST(LineEditorTest, CaretStepsOverWholeCharacters)
{
	LineEditor editor;
	editor.SetText(kMixed);
	ASSERT_EQ(editor.Length(), 11);
	EXPECT_EQ(editor.Caret(), 11);

	// Characters start at bytes 0, 1, 3, 6 and 10, and 11 is the end. The caret is checked before
	// each move, so the second 0 shows that MoveLeft at the start stays put; the doubled 11 below
	// does the same for MoveRight at the end.
	const int32 boundaries[] = {11, 10, 6, 3, 1, 0, 0};
	for (int32 expected : boundaries) {
		EXPECT_EQ(editor.Caret(), expected);
		editor.MoveLeft(false);
	}
	const int32 forward[] = {0, 1, 3, 6, 10, 11, 11};
	editor.MoveHome(false);
	for (int32 expected : forward) {
		EXPECT_EQ(editor.Caret(), expected);
		editor.MoveRight(false);
	}
}

TEST(LineEditorTest, OffsetsInsideACharacterSnapToItsStart)
{
	LineEditor editor;
	editor.SetText(kMixed);
	// Offsets 7 to 9 lie inside the four-byte character at 6 and fall back to 6, never forward to
	// 10. Out-of-range offsets clamp to 0 or to the length, 11.
	const struct {
		int32 offset;
		int32 snapped;
	} cases[] = {{-5, 0}, {2, 1}, {4, 3}, {5, 3}, {7, 6}, {8, 6}, {9, 6}, {10, 10}, {99, 11}};
	for (const auto& c : cases) {
		editor.PlaceCaret(c.offset);
		EXPECT_EQ(editor.Caret(), c.snapped) << "offset " << c.offset;
	}
	// Both ends snap backwards, the end included: 8 becomes 6, so the character at 6 is left out
	// of the selection.
	editor.Select(2, 8);
	EXPECT_EQ(editor.SelectionStart(), 1);
	EXPECT_EQ(editor.SelectionEnd(), 6);
}

TEST(LineEditorTest, BackspaceAndDeleteRemoveOneCharacterEach)
{
	LineEditor editor;
	editor.SetText(kMixed);
	EXPECT_TRUE(editor.Backspace());
	EXPECT_STREQ(editor.Text(), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
	EXPECT_TRUE(editor.Backspace());
	EXPECT_STREQ(editor.Text(), "a\xc3\xa9\xe2\x82\xac");
	EXPECT_EQ(editor.Caret(), 6);

	// The caret now stands before the two-byte character. Delete takes both bytes ahead of it and
	// leaves the caret at 1.
	editor.PlaceCaret(1);
	EXPECT_TRUE(editor.Delete());
	EXPECT_STREQ(editor.Text(), "a\xe2\x82\xac");
	EXPECT_EQ(editor.Caret(), 1);
	EXPECT_TRUE(editor.Delete());
	EXPECT_STREQ(editor.Text(), "a");
	// With the caret at the end and no selection there is nothing to remove, which the false
	// result reports.
	EXPECT_FALSE(editor.Delete());
	editor.MoveHome(false);
	EXPECT_FALSE(editor.Backspace());
	EXPECT_STREQ(editor.Text(), "a");
}

TEST(LineEditorTest, ShiftMovesSelectAndPlainMovesCollapse)
{
	LineEditor editor;
	editor.SetText("hello world");
	editor.PlaceCaret(5);
	editor.MoveRight(true);
	editor.MoveRight(true);
	EXPECT_EQ(editor.SelectionStart(), 5);
	EXPECT_EQ(editor.SelectionEnd(), 7);
	EXPECT_EQ(editor.Anchor(), 5);

	// Back past the anchor: the selection flips to the other side.
	editor.MoveLeft(true);
	editor.MoveLeft(true);
	editor.MoveLeft(true);
	EXPECT_EQ(editor.SelectionStart(), 4);
	EXPECT_EQ(editor.SelectionEnd(), 5);

	// The caret is at 4 but the anchor is still 5, so extending to the end selects 5 to 11, not 4
	// to 11.
	editor.MoveEnd(true);
	EXPECT_EQ(editor.SelectionStart(), 5);
	EXPECT_EQ(editor.SelectionEnd(), 11);
	// A plain move with a selection goes to the selection's edge on that side instead of stepping
	// from the caret: 5 here, not 10.
	editor.MoveLeft(false);
	EXPECT_FALSE(editor.HasSelection());
	EXPECT_EQ(editor.Caret(), 5);

	editor.Select(2, 8);
	editor.MoveRight(false);
	EXPECT_EQ(editor.Caret(), 8);
	EXPECT_FALSE(editor.HasSelection());
}

TEST(LineEditorTest, TypingReplacesTheSelection)
{
	LineEditor editor;
	editor.SetText("hello world");
	editor.Select(6, 11);
	EXPECT_TRUE(editor.Insert("th\xc3\xa9re"));
	EXPECT_STREQ(editor.Text(), "hello th\xc3\xa9re");
	EXPECT_EQ(editor.Caret(), editor.Length());

	editor.Select(0, 5);
	// With a selection, Backspace removes just the selected bytes, not a further character before
	// them.
	EXPECT_TRUE(editor.Backspace());
	EXPECT_STREQ(editor.Text(), " th\xc3\xa9re");
	EXPECT_EQ(editor.Caret(), 0);

	editor.SelectAll();
	EXPECT_TRUE(editor.Delete());
	EXPECT_STREQ(editor.Text(), "");
	// No selection and no text to insert: nothing changes, so the result is false.
	EXPECT_FALSE(editor.Insert(""));
}

TEST(LineEditorTest, InsertKeepsOneLineAndDropsControlCharacters)
{
	LineEditor editor;
	// Tab, newline and carriage return each become a space, while 0x01 and 0x7f vanish. The
	// literal is split because the "e" would otherwise be read as part of the hex escape.
	EXPECT_TRUE(editor.Insert("a\tb\nc\rd\x01\x7f"
							  "e",
		10));
	EXPECT_STREQ(editor.Text(), "a b c de");
	// Nothing but control characters: the selection goes, nothing comes.
	editor.SelectAll();
	// True although no text is added, because removing the selection is itself a change.
	EXPECT_TRUE(editor.Insert("\x02\x03"));
	EXPECT_STREQ(editor.Text(), "");
}

TEST(LineEditorTest, IllFormedUtf8BecomesReplacementCharacters)
{
	// A valid but unfinished prefix counts as one replacement. A byte that can't start or continue
	// a sequence gets its own: 0xed can't be followed by 0xa0, so that surrogate yields three.
	const struct {
		const char* input;
		const char* expected;
	} cases[] = {
		{"ok", "ok"},
		{"\xff", "\xef\xbf\xbd"},
		// A lone continuation byte does not swallow what follows.
		{"\x80z", "\xef\xbf\xbdz"},
		// A sequence cut short is one replacement, then the next byte.
		{"\xe2\x82z", "\xef\xbf\xbdz"},
		// Overlong and surrogate forms.
		{"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
		{"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
		{"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
		// Cut at the very end.
		{"a\xf0\x9f\x98", "a\xef\xbf\xbd"},
	};
	for (const auto& c : cases) {
		LineEditor editor;
		editor.SetText(c.input);
		EXPECT_STREQ(editor.Text(), c.expected) << "input " << c.input;
		// Typed text must pass through the same repair as text that is set.
		LineEditor typed;
		typed.Insert(c.input);
		EXPECT_STREQ(typed.Text(), c.expected) << "typed " << c.input;
	}
	LineEditor editor;
	editor.SetText(NULL);
	EXPECT_STREQ(editor.Text(), "");
	editor.SetText("ab\0cd", 5);
	EXPECT_STREQ(editor.Text(), "ab");
}

TEST(LineEditorTest, WordSelectionTakesRunsOfOneKind)
{
	LineEditor editor;
	editor.SetText("say h\xc3\xa9llo_w0rld,  now!");
	// Letters, digits, underscore and the accented letter form one kind; spaces and punctuation
	// are others. Offset 6 is the second byte of the accented letter, and 99 falls back to the
	// last character.
	const struct {
		int32 offset;
		const char* selected;
	} cases[] = {
		{0, "say"},
		{2, "say"},
		{3, " "},
		{6, "h\xc3\xa9llo_w0rld"},
		{5, "h\xc3\xa9llo_w0rld"},
		{16, ","},
		{17, "  "},
		{22, "!"},
		{99, "!"},
	};
	for (const auto& c : cases) {
		editor.SelectWordAt(c.offset);
		std::string selected(editor.Text() + editor.SelectionStart(),
			editor.SelectionEnd() - editor.SelectionStart());
		EXPECT_EQ(selected, c.selected) << "offset " << c.offset;
	}
	LineEditor empty;
	empty.SelectWordAt(0);
	EXPECT_FALSE(empty.HasSelection());
}

TEST(LineEditorTest, WordMovesSkipSpacesAndPunctuation)
{
	LineEditor editor;
	editor.SetText("one, two  three");
	editor.MoveHome(false);
	// Moves to the right stop at word ends, and moves to the left below stop at word starts: 10,
	// 5, 0. The repeated last value checks that the caret stays at the edge.
	const int32 right[] = {3, 8, 15, 15};
	for (int32 expected : right) {
		editor.MoveWordRight(false);
		EXPECT_EQ(editor.Caret(), expected);
	}
	const int32 left[] = {10, 5, 0, 0};
	for (int32 expected : left) {
		editor.MoveWordLeft(false);
		EXPECT_EQ(editor.Caret(), expected);
	}
	editor.MoveWordRight(true);
	EXPECT_EQ(editor.SelectionStart(), 0);
	EXPECT_EQ(editor.SelectionEnd(), 3);
}

// A megabyte of text: setting it, typing into its middle, moving and
// deleting across it (a quadratic step would run into the test's timeout).
TEST(LineEditorTest, AMegabyteOfTextEditsInLinearTime)
{
	std::string big;
	// Each round adds 10 bytes, so the loop ends at 1048580, just over a megabyte.
	while (big.size() < (1u << 20))
		big += "w\xc3\xb6rd \xe2\x82\xac ";
	big += "\xe2\x82";  // cut off at the end

	LineEditor editor;
	editor.SetText(big.c_str());
	EXPECT_TRUE(IsWellFormed(editor.Text()));
	int32 length = editor.Length();
	EXPECT_GT(length, 1 << 20);

	editor.PlaceCaret(length / 2);
	// Read back instead of using length / 2, since that offset could fall inside a character and
	// snap.
	int32 middle = editor.Caret();
	for (int i = 0; i < 1000; i++)
		editor.Insert("\xc3\xa9");
	EXPECT_EQ(editor.Caret(), middle + 2000);
	// Each Backspace must take a whole two-byte character for the length to return to its old
	// value.
	for (int i = 0; i < 1000; i++)
		editor.Backspace();
	EXPECT_EQ(editor.Length(), length);

	// One long word: selecting it walks it once.
	LineEditor word;
	word.SetText(std::string(1 << 20, 'x').c_str());
	word.SelectWordAt(12345);
	EXPECT_EQ(word.SelectionStart(), 0);
	EXPECT_EQ(word.SelectionEnd(), 1 << 20);
	word.MoveHome(false);
	word.MoveWordRight(false);
	EXPECT_EQ(word.Caret(), 1 << 20);
	EXPECT_TRUE(word.Backspace());
	word.SelectAll();
	EXPECT_TRUE(word.Delete());
	EXPECT_EQ(word.Length(), 0);
}

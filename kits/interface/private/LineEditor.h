// LineEditor: the text, caret and selection of a one-line editor, without
// any drawing or window, so that BTextControl's editing rules can be tested
// on their own.
//
// The text is always valid UTF-8: whatever comes in is checked, and each
// ill-formed sequence becomes U+FFFD. Offsets are byte offsets into the text
// and always lie on character (code point) boundaries: an offset handed in
// that falls inside a character is moved back to that character's start, and
// every offset is clamped to 0 .. Length(). So no operation ever splits a
// character.
//
// The selection runs from the anchor to the caret (either may come first);
// it is empty when they meet. Every operation costs at most a pass over the
// text, so a megabyte of text edits as freely as a word.
//
// Threading: one thread at a time.
#ifndef _LINE_EDITOR_H
#define _LINE_EDITOR_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

class _SYSTEM_EXPORT LineEditor {
public:
	LineEditor();

	// Replaces the text (up to its NUL, or length bytes); NULL is the empty
	// text. Ill-formed UTF-8 becomes U+FFFD; everything else is kept. The
	// caret goes to the end, with no selection.
	void SetText(const char* text);
	void SetText(const char* text, size_t length);
	// NUL-terminated; owned by the editor, valid until the next change.
	const char* Text() const { return fText.c_str(); }
	int32 Length() const { return (int32)fText.size(); }

	int32 Caret() const { return fCaret; }
	int32 Anchor() const { return fAnchor; }
	int32 SelectionStart() const { return fCaret < fAnchor ? fCaret : fAnchor; }
	int32 SelectionEnd() const { return fCaret < fAnchor ? fAnchor : fCaret; }
	bool HasSelection() const { return fCaret != fAnchor; }

	// Puts the caret at offset; extend keeps the anchor (the selection then
	// runs from it to the new caret), otherwise the anchor follows.
	void PlaceCaret(int32 offset, bool extend = false);
	// Anchor at anchor, caret at caret.
	void Select(int32 anchor, int32 caret);
	void SelectAll();
	// Selects the run of characters of one kind (word characters, spaces or
	// punctuation) around the character at offset (the one before it at the
	// end of the text). Nothing is selected in an empty text.
	void SelectWordAt(int32 offset);
	// The run that SelectWordAt would select, without selecting it.
	void WordAt(int32 offset, int32* start, int32* end) const;

	// Caret moves. Without extend a selection collapses: Left to its start,
	// Right to its end, without moving further.
	void MoveLeft(bool extend);
	void MoveRight(bool extend);
	// To the start of the word before the caret / the end of the one after.
	void MoveWordLeft(bool extend);
	void MoveWordRight(bool extend);
	void MoveHome(bool extend);
	void MoveEnd(bool extend);

	// Editing; each returns true when the text changed. Insert replaces the
	// selection with length bytes of text (up to a NUL when length < 0):
	// ill-formed UTF-8 becomes U+FFFD, tabs and line breaks become spaces
	// and other control characters are dropped, since the editor holds one
	// line. The caret ends after the inserted text.
	bool Insert(const char* text, int32 length = -1);
	// Deletes the selection, else the character before / after the caret.
	bool Backspace();
	bool Delete();
	bool DeleteSelection();

	// The offset of the character boundary before / after offset (0 and
	// Length() stay where they are).
	int32 PreviousCharacter(int32 offset) const;
	int32 NextCharacter(int32 offset) const;
	// offset clamped to the text and moved back to a character start.
	int32 Snap(int32 offset) const;

	// Appends length bytes of text to out with each ill-formed sequence
	// replaced by U+FFFD (one per maximal ill-formed part, as the Unicode
	// recommendation has it).
	static void AppendValidUtf8(std::string& out, const char* text, size_t length);

private:
	enum CharacterKind {
		kSpaceKind,
		kWordKind,
		kPunctuationKind
	};

	uint32 _CodePointAt(int32 offset) const;
	CharacterKind _KindAt(int32 offset) const;
	void _Erase(int32 start, int32 end);

	std::string fText;
	int32 fCaret;
	int32 fAnchor;
};

}  // namespace BPrivate

#endif  // _LINE_EDITOR_H

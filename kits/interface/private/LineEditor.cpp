// LineEditor: editing rules of a one-line UTF-8 editor.

#include "LineEditor.h"

#include <Utf8.h>

#include <string.h>

namespace BPrivate {

namespace {

bool IsContinuation(uint8 byte)
{
	return (byte & 0xc0) == 0x80;
}

const char kReplacement[] = "\xef\xbf\xbd";

bool IsSpace(uint32 c)
{
	return c == ' ' || c == '\t' || c == 0xa0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200a)
		|| c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

bool IsWordCharacter(uint32 c)
{
	if (c < 0x80)
		return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
			|| c == '_';
	// Beyond ASCII everything is a letter but the common punctuation blocks.
	if ((c >= 0xa1 && c <= 0xbf && c != 0xaa && c != 0xb5 && c != 0xba) || c == 0xd7
		|| c == 0xf7)
		return false;
	if ((c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205e))
		return false;
	if ((c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011))
		return false;
	if ((c >= 0xff01 && c <= 0xff0f) || c == 0xfffd)
		return false;
	return !IsSpace(c);
}

}  // namespace

LineEditor::LineEditor() : fCaret(0), fAnchor(0)
{
}

void LineEditor::AppendValidUtf8(std::string& out, const char* text, size_t length)
{
	const uint8* bytes = (const uint8*)text;
	size_t i = 0;
	while (i < length) {
		// Copy runs of ASCII in one go.
		size_t run = i;
		while (run < length && bytes[run] < 0x80)
			run++;
		if (run > i) {
			out.append(text + i, run - i);
			i = run;
			continue;
		}
		size_t bad = 0;
		size_t sequence = Utf8SequenceLength(text + i, length - i, &bad);
		if (sequence > 0) {
			out.append(text + i, sequence);
			i += sequence;
		} else {
			out.append(kReplacement, 3);
			i += bad;
		}
	}
}

void LineEditor::SetText(const char* text)
{
	SetText(text, text != NULL ? strlen(text) : 0);
}

void LineEditor::SetText(const char* text, size_t length)
{
	fText.clear();
	if (text != NULL) {
		// Stop at an embedded NUL, as the C string we hand out would.
		const void* nul = memchr(text, 0, length);
		if (nul != NULL)
			length = (const char*)nul - text;
		fText.reserve(length);
		AppendValidUtf8(fText, text, length);
	}
	fCaret = fAnchor = Length();
}

int32 LineEditor::Snap(int32 offset) const
{
	if (offset <= 0)
		return 0;
	if (offset >= Length())
		return Length();
	while (offset > 0 && IsContinuation((uint8)fText[offset]))
		offset--;
	return offset;
}

int32 LineEditor::PreviousCharacter(int32 offset) const
{
	offset = Snap(offset);
	if (offset == 0)
		return 0;
	return Snap(offset - 1);
}

int32 LineEditor::NextCharacter(int32 offset) const
{
	offset = Snap(offset);
	if (offset >= Length())
		return Length();
	offset++;
	while (offset < Length() && IsContinuation((uint8)fText[offset]))
		offset++;
	return offset;
}

void LineEditor::PlaceCaret(int32 offset, bool extend)
{
	fCaret = Snap(offset);
	if (!extend)
		fAnchor = fCaret;
}

void LineEditor::Select(int32 anchor, int32 caret)
{
	fAnchor = Snap(anchor);
	fCaret = Snap(caret);
}

void LineEditor::SelectAll()
{
	Select(0, Length());
}

uint32 LineEditor::_CodePointAt(int32 offset) const
{
	return Utf8CodePoint(fText.data() + offset, (size_t)(NextCharacter(offset) - offset));
}

LineEditor::CharacterKind LineEditor::_KindAt(int32 offset) const
{
	uint32 c = _CodePointAt(offset);
	if (IsSpace(c))
		return kSpaceKind;
	return IsWordCharacter(c) ? kWordKind : kPunctuationKind;
}

void LineEditor::WordAt(int32 offset, int32* start, int32* end) const
{
	offset = Snap(offset);
	if (Length() == 0) {
		*start = *end = 0;
		return;
	}
	if (offset == Length())
		offset = PreviousCharacter(offset);
	CharacterKind kind = _KindAt(offset);
	int32 first = offset;
	while (first > 0) {
		int32 previous = PreviousCharacter(first);
		if (_KindAt(previous) != kind)
			break;
		first = previous;
	}
	int32 last = NextCharacter(offset);
	while (last < Length() && _KindAt(last) == kind)
		last = NextCharacter(last);
	*start = first;
	*end = last;
}

void LineEditor::SelectWordAt(int32 offset)
{
	int32 start, end;
	WordAt(offset, &start, &end);
	Select(start, end);
}

void LineEditor::MoveLeft(bool extend)
{
	if (HasSelection() && !extend)
		PlaceCaret(SelectionStart());
	else
		PlaceCaret(PreviousCharacter(fCaret), extend);
}

void LineEditor::MoveRight(bool extend)
{
	if (HasSelection() && !extend)
		PlaceCaret(SelectionEnd());
	else
		PlaceCaret(NextCharacter(fCaret), extend);
}

void LineEditor::MoveWordLeft(bool extend)
{
	int32 offset = fCaret;
	while (offset > 0 && _KindAt(PreviousCharacter(offset)) != kWordKind)
		offset = PreviousCharacter(offset);
	while (offset > 0 && _KindAt(PreviousCharacter(offset)) == kWordKind)
		offset = PreviousCharacter(offset);
	PlaceCaret(offset, extend);
}

void LineEditor::MoveWordRight(bool extend)
{
	int32 offset = fCaret;
	while (offset < Length() && _KindAt(offset) != kWordKind)
		offset = NextCharacter(offset);
	while (offset < Length() && _KindAt(offset) == kWordKind)
		offset = NextCharacter(offset);
	PlaceCaret(offset, extend);
}

void LineEditor::MoveHome(bool extend)
{
	PlaceCaret(0, extend);
}

void LineEditor::MoveEnd(bool extend)
{
	PlaceCaret(Length(), extend);
}

void LineEditor::_Erase(int32 start, int32 end)
{
	fText.erase(start, end - start);
	fCaret = fAnchor = start;
}

bool LineEditor::DeleteSelection()
{
	if (!HasSelection())
		return false;
	_Erase(SelectionStart(), SelectionEnd());
	return true;
}

bool LineEditor::Insert(const char* text, int32 length)
{
	if (text == NULL)
		length = 0;
	else if (length < 0)
		length = (int32)strlen(text);

	std::string valid;
	valid.reserve(length);
	for (int32 i = 0; i < length;) {
		// Take the next run without control characters at once.
		int32 run = i;
		while (run < length && (uint8)text[run] >= 0x20 && text[run] != 0x7f)
			run++;
		if (run > i) {
			AppendValidUtf8(valid, text + i, run - i);
			i = run;
			continue;
		}
		if (text[i] == '\t' || text[i] == '\n' || text[i] == '\r')
			valid += ' ';
		i++;
	}

	bool changed = DeleteSelection();
	if (valid.empty())
		return changed;
	fText.insert(fCaret, valid);
	fCaret += (int32)valid.size();
	fAnchor = fCaret;
	return true;
}

bool LineEditor::Backspace()
{
	if (DeleteSelection())
		return true;
	if (fCaret == 0)
		return false;
	_Erase(PreviousCharacter(fCaret), fCaret);
	return true;
}

bool LineEditor::Delete()
{
	if (DeleteSelection())
		return true;
	if (fCaret >= Length())
		return false;
	_Erase(fCaret, NextCharacter(fCaret));
	return true;
}

}  // namespace BPrivate

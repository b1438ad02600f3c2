// BTextControl: the label, the entry field's drawing and scrolling, and its
// mouse and keys. The editing rules live in LineEditor.

#include <TextControl.h>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Window.h>

#include "LineEditor.h"

#include <math.h>

#include <algorithm>
#include <vector>

using BPrivate::LineEditor;

namespace {

const uint32 kBlinkCaret = '_blk';
// In microseconds: the caret changes every half second, so a full blink takes one second.
const bigtime_t kBlinkInterval = 500000;
// From the field's edge to the text: the frame and a margin.
const float kTextInset = 3;
// Between a label and the field, by default.
const float kLabelSpacing = 6;
// At most this many characters show at once; only a text of characters
// with next to no width comes near it.
const int32 kMaxVisibleCharacters = 1024;
// A UTF-8 character has at most 4 bytes, so a stretch longer than 4 * 1024 = 4096 bytes surely
// holds more characters than may show. This lets _ScrollToCaret rule out a long stretch without
// measuring it.
const int32 kMaxVisibleBytes = 4 * kMaxVisibleCharacters;

// Without a label the divider is 0 and the field takes the whole width. A label 40.3 pixels wide
// gives 41 + 6 = 47.
float DefaultDivider(const BView* view, const char* label)
{
	if (label == NULL || label[0] == '\0')
		return 0;
	return ceilf(view->StringWidth(label)) + kLabelSpacing;
}

}  // namespace

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text,
	BMessage* message, uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags),
	fEditor(new LineEditor()),
	fBlinkRunner(NULL),
	fBlinkSerial(0),
	fFirstVisible(0),
	fCaretShown(true),
	fEdited(false),
	fSelecting(false),
	fSelectingWords(false),
	fWordStart(0),
	fWordEnd(0)
{
	fEditor->SetText(text);
	// The divider has to be set before the first _ScrollToCaret, which measures the room left for
	// the text through _TextRect.
	fDivider = DefaultDivider(this, label);
	BFont font;
	GetFont(&font);
	// The height of the given frame is not kept; one line of the view's font decides it.
	ResizeTo(Bounds().Width(), LineHeightFor(&font));
	_ScrollToCaret();
}

BTextControl::~BTextControl()
{
	_StopBlinking();
	delete fEditor;
}

// The 1 is taken off because a BRect covers one pixel more than its height. With ascent and
// descent adding up to 11.7, the result is 12 + 6 - 1 = 17: 18 rows, of which _TextRect leaves
// rows 3 to 14, exactly 12, for the text.
float BTextControl::LineHeightFor(const BFont* font)
{
	font_height height;
	(font != NULL ? font : be_plain_font)->GetHeight(&height);
	return ceilf(height.ascent + height.descent) + 2 * kTextInset - 1;
}

// #pragma mark - text and selection

void BTextControl::SetText(const char* text)
{
	fEditor->SetText(text);
	// Text set by the program is not the user's edit, so losing the focus afterwards does not
	// invoke the control.
	fEdited = false;
	fFirstVisible = 0;
	_ScrollToCaret();
	Invalidate();
}

const char* BTextControl::Text() const
{
	return fEditor->Text();
}

int32 BTextControl::TextLength() const
{
	return fEditor->Length();
}

void BTextControl::Select(int32 start, int32 end)
{
	fEditor->Select(start, end);
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::SelectAll()
{
	Select(0, fEditor->Length());
}

void BTextControl::GetSelection(int32* start, int32* end) const
{
	if (start != NULL)
		*start = fEditor->SelectionStart();
	if (end != NULL)
		*end = fEditor->SelectionEnd();
}

void BTextControl::SetDivider(float position)
{
	// Kept on a whole pixel and inside the view: in a view 200 wide, 250.4 becomes 200 and -5
	// becomes 0. At 200 no room is left for text, which _ScrollToCaret and Draw both allow for.
	fDivider = fminf(fmaxf(roundf(position), 0), Bounds().Width());
	_ScrollToCaret();
	Invalidate();
}

// #pragma mark - geometry

BRect BTextControl::_TextRect() const
{
	// In a view too narrow for the divider and both insets this rectangle is invalid and its width
	// negative, so callers have to be ready for that.
	BRect bounds = Bounds();
	return BRect(bounds.left + fDivider + kTextInset, bounds.top + kTextInset,
		bounds.right - kTextInset, bounds.bottom - kTextInset);
}

// Offsets are in bytes and have to lie on character boundaries. The stretch is measured as one
// string, not as a sum of single characters.
float BTextControl::_Width(int32 from, int32 to) const
{
	if (to <= from)
		return 0;
	return StringWidth(fEditor->Text() + from, to - from);
}

// The first character to draw so that the text from it up to offset takes
// at most room pixels.
int32 BTextControl::_FirstVisibleFor(int32 offset, float room) const
{
	// back[n] is the byte offset n characters before offset. It is filled only as far as the
	// search needs, and stops at the text's start or after 1024 characters.
	std::vector<int32> back(1, offset);
	auto extendTo = [&](size_t count) {
		while (back.size() <= count && back.back() > 0
			&& back.size() <= (size_t)kMaxVisibleCharacters)
			back.push_back(fEditor->PreviousCharacter(back.back()));
	};
	// Widen the step until it no longer fits, then halve the gap.
	size_t fits = 0;
	size_t tooFar = 0;
	// If 20 characters fit in a long text, 8 and 16 pass and 32 fails; the halving then tries 24,
	// 20, 22 and 21 and settles on 20. Seven measurements do, however long the text before is.
	for (size_t step = 8;; step *= 2) {
		extendTo(step);
		size_t probe = std::min(step, back.size() - 1);
		// The step added no characters: the start of the text or the limit was reached and all of
		// it fits. An offset of 0 ends here at once.
		if (probe == fits)
			break;
		if (_Width(back[probe], offset) > room) {
			tooFar = probe;
			break;
		}
		fits = probe;
	}
	if (tooFar != 0) {
		// back[fits] is known to fit and back[tooFar] known not to, until the two are neighbours.
		while (tooFar - fits > 1) {
			size_t middle = (fits + tooFar) / 2;
			if (_Width(back[middle], offset) <= room)
				fits = middle;
			else
				tooFar = middle;
		}
	}
	// When not even one character fits, fits is still 0 and the result is offset itself.
	return back[fits];
}

// The end of the characters from fFirstVisible on that fit in the field.
int32 BTextControl::_VisibleEnd() const
{
	float room = _TextRect().Width();
	// The same search as in _FirstVisibleFor, going forward: ahead[n] is the offset n characters
	// after fFirstVisible. A character that would be cut by the right edge is left out, and if
	// none fits the result is fFirstVisible.
	std::vector<int32> ahead(1, fFirstVisible);
	auto extendTo = [&](size_t count) {
		while (ahead.size() <= count && ahead.back() < fEditor->Length()
			&& ahead.size() <= (size_t)kMaxVisibleCharacters)
			ahead.push_back(fEditor->NextCharacter(ahead.back()));
	};
	size_t fits = 0;
	size_t tooFar = 0;
	for (size_t step = 8;; step *= 2) {
		extendTo(step);
		size_t probe = std::min(step, ahead.size() - 1);
		if (probe == fits)
			break;
		if (_Width(fFirstVisible, ahead[probe]) > room) {
			tooFar = probe;
			break;
		}
		fits = probe;
	}
	if (tooFar != 0) {
		while (tooFar - fits > 1) {
			size_t middle = (fits + tooFar) / 2;
			if (_Width(fFirstVisible, ahead[middle]) <= room)
				fits = middle;
			else
				tooFar = middle;
		}
	}
	return ahead[fits];
}

// The character boundary nearest to x; past either end of what shows, the
// next character out that way, so that a drag there scrolls.
int32 BTextControl::_OffsetAt(float x)
{
	BRect text = _TextRect();
	float relative = x - text.left;
	if (relative < 0)
		return fFirstVisible > 0 ? fEditor->PreviousCharacter(fFirstVisible) : 0;
	int32 end = _VisibleEnd();
	std::vector<int32> offsets;
	// Collects the boundaries of what shows, end included, so the list has at least one entry even
	// for an empty text.
	for (int32 offset = fFirstVisible;; offset = fEditor->NextCharacter(offset)) {
		offsets.push_back(offset);
		if (offset >= end)
			break;
	}
	if (relative > text.Width() && end < fEditor->Length())
		return fEditor->NextCharacter(end);
	// The last boundary at or left of x, then the nearer of it and the next.
	size_t low = 0;
	// The first boundary has width 0 and relative is not negative here, so low always names a
	// boundary at or left of x.
	size_t high = offsets.size();
	while (high - low > 1) {
		size_t middle = (low + high) / 2;
		if (_Width(fFirstVisible, offsets[middle]) <= relative)
			low = middle;
		else
			high = middle;
	}
	if (low + 1 < offsets.size()) {
		// With boundaries at 10 and 18 pixels, 13 gives the left one and 15 the right one; the
		// exact middle, 14, stays left.
		float left = _Width(fFirstVisible, offsets[low]);
		float right = _Width(fFirstVisible, offsets[low + 1]);
		if (relative - left > right - relative)
			return offsets[low + 1];
	}
	return offsets[low];
}

// Has to run after any change to the text, the caret or the field's width, since drawing and mouse
// hits both start from fFirstVisible. It moves the view only when the caret is out of sight or
// room at the end is wasted.
void BTextControl::_ScrollToCaret()
{
	int32 caret = fEditor->Caret();
	int32 length = fEditor->Length();
	// An edit may have left the old first offset past the end or inside another character, so it
	// is corrected before anything is measured from it.
	fFirstVisible = fEditor->Snap(std::min(fFirstVisible, length));
	float room = _TextRect().Width();
	if (room <= 0) {
		fFirstVisible = caret;
		return;
	}
	if (caret < fFirstVisible) {
		// Scrolling back: leave some of what comes before in sight.
		fFirstVisible = _FirstVisibleFor(caret, room / 3);
	} else if (caret - fFirstVisible > kMaxVisibleBytes
		|| _Width(fFirstVisible, caret) > room) {
		// The caret went past the right edge: the text moves just far enough to bring it back
		// inside at that edge.
		fFirstVisible = _FirstVisibleFor(caret, room);
	} else if (fFirstVisible > 0 && length - fFirstVisible <= kMaxVisibleBytes
		&& _Width(fFirstVisible, length) < room) {
		// The text got shorter: show as much of it as fits.
		fFirstVisible = _FirstVisibleFor(length, room);
	}
}

void BTextControl::FrameResized(float width, float height)
{
	BControl::FrameResized(width, height);
	_ScrollToCaret();
	Invalidate();
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	if (width != NULL)
		*width = Bounds().Width();
	if (height != NULL)
		*height = LineHeightFor(&font);
}

// #pragma mark - drawing

void BTextControl::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	rgb_color base = ViewColor();
	// The tints below need a real colour to start from, so a transparent view takes the panel's.
	if (base == B_TRANSPARENT_COLOR)
		base = ui_color(B_PANEL_BACKGROUND_COLOR);
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	BRect text = _TextRect();
	float baseline = text.top + roundf(fontHeight.ascent);
	rgb_color disabledText = tint_color(base, B_DISABLED_LABEL_TINT);

	if (Label() != NULL && Label()[0] != '\0' && fDivider > 0) {
		SetDrawingMode(B_OP_OVER);
		SetHighColor(IsEnabled() ? ui_color(B_PANEL_TEXT_COLOR) : disabledText);
		DrawString(Label(), BPoint(bounds.left, baseline));
	}

	BRect entry(bounds.left + fDivider, bounds.top, bounds.right, bounds.bottom);
	if (!entry.IsValid())
		return;
	SetDrawingMode(B_OP_COPY);
	if (ShowsFocusMark()) {
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeRect(entry);
	} else {
		SetHighColor(tint_color(base, IsEnabled() ? B_DARKEN_2_TINT : B_DARKEN_1_TINT));
		StrokeLine(BPoint(entry.left, entry.bottom), entry.LeftTop());
		StrokeLine(entry.LeftTop(), BPoint(entry.right, entry.top));
		SetHighColor(ui_color(B_SHINE_COLOR));
		// The light lines start one pixel in, so the bottom left and top right corners keep the
		// dark colour drawn before.
		StrokeLine(BPoint(entry.left + 1, entry.bottom), entry.RightBottom());
		StrokeLine(entry.RightBottom(), BPoint(entry.right, entry.top + 1));
	}
	BRect inside = entry.InsetByCopy(1, 1);
	if (!inside.IsValid())
		return;
	SetHighColor(IsEnabled() ? ui_color(B_DOCUMENT_BACKGROUND_COLOR)
							 : tint_color(base, B_LIGHTEN_1_TINT));
	FillRect(inside);
	if (!text.IsValid())
		return;

	int32 end = _VisibleEnd();
	bool focused = ShowsFocusMark();
	if (focused && fEditor->HasSelection()) {
		int32 start = std::max(fEditor->SelectionStart(), fFirstVisible);
		int32 stop = std::min(fEditor->SelectionEnd(), end);
		// A selection going on past the last character shown is filled up to the right edge, over
		// the strip where the next character did not fit. That strip is also filled when the
		// selection starts right at end, where start and stop are equal.
		if (start < stop || fEditor->SelectionEnd() > end) {
			float left = text.left + _Width(fFirstVisible, start);
			// The right edge of a BRect is itself filled, hence the 1 taken off: 20 pixels of text
			// from 50 on cover 50 to 69.
			float right = fEditor->SelectionEnd() > end
				? text.right
				: text.left + _Width(fFirstVisible, stop) - 1;
			SetHighColor(
				tint_color(ui_color(B_DOCUMENT_BACKGROUND_COLOR), B_HIGHLIGHT_BACKGROUND_TINT));
			FillRect(BRect(left, text.top, right, text.bottom));
		}
	}

	SetDrawingMode(B_OP_OVER);
	SetHighColor(IsEnabled() ? ui_color(B_DOCUMENT_TEXT_COLOR) : disabledText);
	// Only whole characters that fit are drawn, so the text needs no clipping to stay inside the
	// frame.
	DrawString(fEditor->Text() + fFirstVisible, end - fFirstVisible,
		BPoint(text.left, baseline));
	SetDrawingMode(B_OP_COPY);

	int32 caret = fEditor->Caret();
	if (focused && fCaretShown && !fEditor->HasSelection() && caret >= fFirstVisible
		&& caret <= end) {
		// After a text that fills the field the caret would stand beyond the text area; it is held
		// at the last column instead.
		float x = fminf(floorf(text.left + _Width(fFirstVisible, caret)), text.right);
		SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
		StrokeLine(BPoint(x, text.top), BPoint(x, text.bottom));
	}
}

// #pragma mark - focus and the caret

void BTextControl::_UpdateBlinking()
{
	// Called after each change to one of these conditions. It acts only when the runner does not
	// match them, so repeated calls do not disturb a blink under way.
	bool blink = IsEnabled() && IsFocus() && Window() != NULL && Window()->IsActive();
	if (blink && fBlinkRunner == NULL) {
		fCaretShown = true;
		_ScheduleBlink();
	} else if (!blink && fBlinkRunner != NULL) {
		_StopBlinking();
		fCaretShown = true;
	}
}

// The runner fires once, and MessageReceived calls this again for each blink it accepts, so blinks
// do not pile up when the window is busy. The new serial makes any blink of an earlier runner
// stale.
void BTextControl::_ScheduleBlink()
{
	delete fBlinkRunner;
	BMessage blink(kBlinkCaret);
	blink.AddInt32("serial", ++fBlinkSerial);
	fBlinkRunner = new BMessageRunner(BMessenger(this), &blink, kBlinkInterval, 1);
}

// A blink already queued is ignored: its serial is no longer the last one.
void BTextControl::_StopBlinking()
{
	delete fBlinkRunner;
	fBlinkRunner = NULL;
	fBlinkSerial++;
}

// Makes the caret visible at once after a key or click. The pending blink is not put off and may
// hide it again soon.
void BTextControl::_ShowCaret()
{
	fCaretShown = true;
	Invalidate();
}

void BTextControl::MakeFocus(bool focus)
{
	bool hadFocus = IsFocus();
	BControl::MakeFocus(focus);
	_UpdateBlinking();
	// The focus is asked for again because only a real loss counts. fEdited is cleared before
	// Invoke, so a focus change during the invocation does not invoke a second time for the same
	// edit.
	if (hadFocus && !IsFocus()) {
		fSelecting = false;
		if (fEdited) {
			fEdited = false;
			Invoke();
		}
	}
}

void BTextControl::WindowActivated(bool active)
{
	BControl::WindowActivated(active);
	_UpdateBlinking();
}

void BTextControl::AttachedToWindow()
{
	BControl::AttachedToWindow();
	_UpdateBlinking();
}

void BTextControl::DetachedFromWindow()
{
	// The runner is aimed at this view in its window, so it goes before the view leaves;
	// AttachedToWindow starts a new one if needed.
	_StopBlinking();
	BControl::DetachedFromWindow();
}

void BTextControl::SetEnabled(bool enabled)
{
	BControl::SetEnabled(enabled);
	_UpdateBlinking();
}

void BTextControl::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kBlinkCaret:
			if (fBlinkRunner != NULL && message->FindInt32("serial") == fBlinkSerial) {
				fCaretShown = !fCaretShown;
				Invalidate(_TextRect());
				_ScheduleBlink();
			}
			return;
		case B_CUT:
		case B_COPY:
		case B_PASTE:
		case B_SELECT_ALL:
			// A disabled field swallows these commands, copying included, instead of passing them
			// on.
			if (IsEnabled())
				_ClipboardCommand(message->what);
			return;
		default:
			BControl::MessageReceived(message);
			return;
	}
}

// #pragma mark - input

void BTextControl::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	if (!IsFocus())
		MakeFocus(true);
	// A click on the label gives the field the focus but leaves the caret and the selection alone.
	if (where.x < Bounds().left + fDivider)
		return;

	int32 clicks = 1;
	int32 modifiers = 0;
	if (BMessage* message = Window()->CurrentMessage()) {
		message->FindInt32("clicks", &clicks);
		message->FindInt32("modifiers", &modifiers);
	}
	int32 offset = _OffsetAt(where.x);
	fSelectingWords = false;
	// One click places the caret, two select a word, three everything; after that even counts
	// select the word again and odd ones everything.
	if (clicks >= 3 && clicks % 2 == 1) {
		fEditor->SelectAll();
	} else if (clicks >= 2) {
		// The word is remembered in the two fields because a drag that follows must keep it
		// selected, whichever way it goes.
		fEditor->WordAt(offset, &fWordStart, &fWordEnd);
		fEditor->Select(fWordStart, fWordEnd);
		fSelectingWords = true;
	} else
		fEditor->PlaceCaret(offset, (modifiers & B_SHIFT_KEY) != 0);
	fSelecting = true;
	// Without this, MouseMoved and MouseUp would stop coming once the pointer leaves the view, and
	// a drag past the edge could neither scroll nor end. The mask lasts until the button is
	// released.
	SetMouseEventMask(B_POINTER_EVENTS);
	_ScrollToCaret();
	_ShowCaret();
}

void BTextControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!fSelecting)
		return;
	int32 offset = _OffsetAt(where.x);
	if (fSelectingWords) {
		int32 start, end;
		fEditor->WordAt(offset, &start, &end);
		// In "one two three" with "two" double-clicked (4 to 7), a drag onto "one" selects from 7
		// back to 0 and one onto "three" from 4 to 13. Over "two" itself the max keeps the end at
		// 7.
		if (offset < fWordStart)
			fEditor->Select(fWordEnd, start);
		else
			fEditor->Select(fWordStart, std::max(end, fWordEnd));
	} else
		fEditor->PlaceCaret(offset, true);
	_ScrollToCaret();
	_ShowCaret();
}

void BTextControl::MouseUp(BPoint where)
{
	fSelecting = false;
	fSelectingWords = false;
}

// For edits by the user that really changed the text: besides showing the result, it marks the
// field so that losing the focus invokes the control.
void BTextControl::_Changed()
{
	fEdited = true;
	_ScrollToCaret();
	_ShowCaret();
}

void BTextControl::KeyDown(const char* bytes, int32 numBytes)
{
	if (!IsEnabled() || numBytes <= 0) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	int32 modifiers = 0;
	int32 rawChar = 0;
	if (BMessage* message = Window() != NULL ? Window()->CurrentMessage() : NULL) {
		message->FindInt32("modifiers", &modifiers);
		message->FindInt32("raw_char", &rawChar);
	}
	bool shift = (modifiers & B_SHIFT_KEY) != 0;
	bool command = (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY)) != 0;

	// This comes before the switch on bytes because Control turns letters into control codes:
	// Control-A arrives as 0x01, which is also B_HOME. The raw character still tells the letter.
	if (command) {
		static const struct {
			int32 key;
			uint32 command;
		} kShortcuts[] = {{'a', B_SELECT_ALL}, {'c', B_COPY}, {'x', B_CUT}, {'v', B_PASTE}};
		for (const auto& shortcut : kShortcuts) {
			if (rawChar == shortcut.key || rawChar == shortcut.key - 'a' + 'A') {
				_ClipboardCommand(shortcut.command);
				return;
			}
		}
	}
	if (numBytes == 1) {
		switch (bytes[0]) {
			case B_ENTER:
				// Enter delivers the text, so losing the focus later does not invoke again unless
				// there was another edit.
				fEdited = false;
				Invoke();
				return;
			case B_BACKSPACE:
				if (fEditor->Backspace())
					_Changed();
				return;
			case B_DELETE:
				if (fEditor->Delete())
					_Changed();
				return;
			case B_LEFT_ARROW:
				if (command)
					fEditor->MoveWordLeft(shift);
				else
					fEditor->MoveLeft(shift);
				break;
			case B_RIGHT_ARROW:
				if (command)
					fEditor->MoveWordRight(shift);
				else
					fEditor->MoveRight(shift);
				break;
			case B_HOME:
			// In a single line, up and down have nowhere to go but its two ends.
			case B_UP_ARROW:
				fEditor->MoveHome(shift);
				break;
			case B_END:
			case B_DOWN_ARROW:
				fEditor->MoveEnd(shift);
				break;
			default:
				// Where char is signed, a byte from 0x80 up would be negative and pass for a
				// control code without the cast.
				if ((uint8)bytes[0] < 0x20) {
					// Tab, Escape, function keys: not the field's.
					BControl::KeyDown(bytes, numBytes);
					return;
				}
				// A Command or Control combination that is no shortcut is dropped, not typed as a
				// letter.
				if (command)
					return;
				if (fEditor->Insert(bytes, numBytes))
					_Changed();
				return;
		}
		// Reached by the keys that only move the caret; they do not count as an edit, so fEdited
		// is left alone.
		_ScrollToCaret();
		_ShowCaret();
		return;
	}
	if (command)
		return;
	// More than one byte is text too, such as a character outside ASCII in UTF-8, and goes in as a
	// whole.
	if (fEditor->Insert(bytes, numBytes))
		_Changed();
}

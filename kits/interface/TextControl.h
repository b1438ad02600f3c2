// BTextControl: a label and a one-line text entry field.
//
// The control is a label on the left, up to the divider, and an entry field
// from the divider to the right edge: a recessed white box in which the user
// edits one line of UTF-8 text. The field's editing: a click places the
// caret, a drag selects, a double click selects a word (and a drag after it
// extends by words), a triple click selects everything; Left, Right, Home,
// End (Up and Down act as Home and End), with Shift to select and with Ctrl
// or Alt to move by words; Backspace and Delete; Ctrl+A or Alt+A selects all;
// typed text (B_KEY_DOWN's "bytes", one or more characters) replaces the
// selection. Caret positions and deletions always take whole characters
// (code points).
//
// The clipboard (be_clipboard, "text/plain"): Ctrl+C or Alt+C copies the
// selection, Ctrl+X or Alt+X cuts it (only once it is on the clipboard),
// Ctrl+V or Alt+V pastes over it; the messages B_COPY, B_CUT, B_PASTE and
// B_SELECT_ALL do the same. Pasted text is made one line as typed text is:
// ill-formed UTF-8 becomes U+FFFD, tabs and line breaks spaces, other
// control characters (NUL among them) are left out. (Alt is the Command key
// on this system, see the display server's keyboard map.)
//
// While the control has the focus in an active window, the field has a blue
// frame and its caret blinks (twice a second, by a timer thread that runs
// only then: an unfocused control costs nothing). Enter invokes the
// control's message (with "when" and "source"); so does losing the focus
// after the text was edited, as on the platform.
//
// A new control takes the height of one line of its font plus the field's
// frame and margins (ceil(ascent + descent) + 5 as Bounds().Height()),
// keeping its left-top corner and its width. Only the part of the text that
// shows is measured and drawn, so a megabyte of text is as quick as a word.
//
// Ownership and threading: as BControl.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

class BMessageRunner;

namespace BPrivate {
class LineEditor;
}

class _EXPORT BTextControl : public BControl {
public:
	// text: the initial text, copied (NULL: empty). The frame's height is
	// replaced by the control's one-line height.
	BTextControl(BRect frame, const char* name, const char* label, const char* text,
		BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	// A copy of text (NULL: empty); ill-formed UTF-8 in it is replaced by
	// U+FFFD. The caret goes to the end, nothing is selected, nothing is
	// invoked.
	virtual void SetText(const char* text);
	// The text, NUL-terminated and valid UTF-8; owned by the control, valid
	// until the text changes.
	const char* Text() const;
	// Length in bytes.
	int32 TextLength() const;

	// The x coordinate (view coordinates) where the entry field begins;
	// clamped to the control's width. By default the label's width and 6
	// pixels, or 0 without a label.
	virtual void SetDivider(float position);
	float Divider() const { return fDivider; }

	// Selection in byte offsets (moved to character boundaries, clamped).
	void Select(int32 start, int32 end);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	virtual void SetEnabled(bool enabled);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void FrameResized(float width, float height);
	virtual void MessageReceived(BMessage* message);

	// The present width; the one-line height.
	virtual void GetPreferredSize(float* width, float* height);

	// The height (as Bounds().Height()) that a text control takes with
	// font: one line and the field's frame and margins.
	static float LineHeightFor(const BFont* font);

private:
	BRect _TextRect() const;
	float _Width(int32 from, int32 to) const;
	int32 _FirstVisibleFor(int32 offset, float room) const;
	int32 _VisibleEnd() const;
	int32 _OffsetAt(float x);
	void _ScrollToCaret();
	void _Changed();
	void _UpdateBlinking();
	void _ScheduleBlink();
	void _StopBlinking();
	void _ShowCaret();
	void _ClipboardCommand(uint32 command);
	bool _Copy();
	void _Paste();

	BPrivate::LineEditor* fEditor;
	// The caret's next blink, while it blinks; one at a time, each made
	// as the last one is handled, so a busy window gets no pile of them.
	BMessageRunner* fBlinkRunner;
	int32 fBlinkSerial;
	float fDivider;
	// The first character drawn: the text scrolls by whole characters.
	int32 fFirstVisible;
	bool fCaretShown;
	bool fEdited;
	bool fSelecting;
	bool fSelectingWords;
	int32 fWordStart;
	int32 fWordEnd;
};

#endif  // _TEXT_CONTROL_H

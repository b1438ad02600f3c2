// BButton: a push button that invokes its message when clicked.
//
// The look: a raised light grey face with a dark outline; while pressed it
// darkens and sinks in; while it has the focus in an active window, a blue
// line (the keyboard-navigation colour) underlines its label; disabled, its
// label and outline are dimmed. The window's default button has an extra
// dark frame around it, 3 pixels out on each side.
//
// Input: a press of a mouse button on it pressed it; it stays pressed while
// the pointer is over it, and invokes when the button is released over it
// (released elsewhere nothing happens). Enter or space while it has the
// focus invokes it; Enter anywhere in its window invokes the default button
// unless the focus is on a BTextControl or on another button, which take
// Enter themselves. Its Value() is B_CONTROL_ON while it is pressed.
//
// Ownership and threading: as BControl.
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

namespace BPrivate {
class DefaultButtonFilter;
}

class _EXPORT BButton : public BControl {
public:
	// The frame's size plays no part once ResizeToPreferred() is called.
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	// Makes this the default button of its window (before or after it is
	// attached), taking that role from any other button of the window; false
	// gives it up. This belongs in BWindow (SetDefaultButton) on the
	// platform; the button keeps the role until BWindow does.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const { return fIsDefault; }

	// Width: the label's width and 10 pixels on each side; height: the
	// font's ascent and descent and 5 pixels above and below (rounded up);
	// 6 more each way for the default button's frame.
	virtual void GetPreferredSize(float* width, float* height);

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);

	// Invokes the button as a keyboard press does. Nothing while it is
	// disabled.
	void Press();

private:
	friend class BPrivate::DefaultButtonFilter;

	void _InstallDefault();
	void _RemoveDefault();
	void _DrawFace(BRect face, bool pressed, bool enabled);

	bool fIsDefault;
};

#endif  // _BUTTON_H

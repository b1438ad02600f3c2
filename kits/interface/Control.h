// BControl: a view that the user acts on to set a value or to trigger an
// action, and that tells its target by sending its message (BInvoker).
//
// A control has a label (may be NULL), an int32 value (0 by default) and is
// enabled by default; a disabled control draws itself dimmed, takes neither
// the focus nor input, and never invokes. When it is attached to a window
// and has no valid target yet, the window becomes its target; it also takes
// its parent's view colour, so that it sits on its parent's background.
//
// Ownership and threading: as BView (the window's thread, or the window
// locked) and BInvoker (the control owns its message).
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <String.h>
#include <View.h>

// Values of two-state controls.
enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1
};
static_assert(B_CONTROL_OFF == 0 && B_CONTROL_ON == 1, "the platform's control values");

class _EXPORT BControl : public BView, public BInvoker {
public:
	// frame: in the parent's coordinates. name, label: copied, may be
	// NULL. message: owned from here on, may be NULL.
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	// A copy of label (NULL: none); the control is redrawn.
	virtual void SetLabel(const char* label);
	// NULL when there is none; owned by the control.
	const char* Label() const;

	// The control is redrawn when the value changes.
	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }

	// A control disabled while it has the focus gives the focus up.
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// Takes the parent's view colour, and the window as the target when the
	// control has no valid one.
	virtual void AttachedToWindow();
	// A disabled control does not take the focus. The control is redrawn,
	// since it shows a focus mark while it has the focus in an active
	// window.
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);

	// Sends a copy of message (NULL: the control's own) with "when" and
	// "source" (this control, as a BControl*) to the target. B_NOT_ALLOWED
	// while the control is disabled; otherwise as BInvoker::Invoke.
	virtual status_t Invoke(BMessage* message = NULL);

	// The size the control would like, as Bounds() measures it (width =
	// right - left). BControl's own answer is its present size; each
	// control gives its own. These two belong in BView, where the platform
	// has them; BControl carries them until BView does.
	virtual void GetPreferredSize(float* width, float* height);
	// ResizeTo(the preferred size); the left-top corner stays.
	virtual void ResizeToPreferred();

protected:
	// True while the control has the focus in an active window and is
	// enabled: when it draws its focus mark.
	bool ShowsFocusMark() const;
	// A mouse button went down on the control and is not up yet.
	bool IsTracking() const { return fTracking; }
	void SetTracking(bool tracking) { fTracking = tracking; }
	// Sets the value without redrawing.
	void SetValueNoUpdate(int32 value) { fValue = value; }

private:
	BString fLabel;
	bool fHasLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
};

#endif  // _CONTROL_H

// BControl: label, value, enabling, focus and invocation shared by the
// controls.

#include <Control.h>

#include <Errors.h>
#include <Window.h>

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BView(frame, name, resizingMode, flags),
	BInvoker(message, NULL, NULL),
	fLabel(label != NULL ? label : ""),
	fHasLabel(label != NULL),
	fValue(B_CONTROL_OFF),
	fEnabled(true),
	fTracking(false)
{
}

BControl::~BControl()
{
}

void BControl::SetLabel(const char* label)
{
	// The flag keeps NULL apart from "", since fLabel is empty for both: Label() then returns NULL
	// for the first and "" for the second.
	fHasLabel = label != NULL;
	fLabel.SetTo(label != NULL ? label : "");
	Invalidate();
}

const char* BControl::Label() const
{
	return fHasLabel ? fLabel.String() : NULL;
}

void BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	// fEnabled is already false here. Calling BView's version skips overrides of MakeFocus() and
	// leaves the redraw to the one Invalidate() below.
	if (!enabled && IsFocus())
		BView::MakeFocus(false);
	Invalidate();
}

void BControl::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	// A valid target set before attaching is kept.
	if (!Messenger().IsValid())
		SetTarget(Window());
}

void BControl::MakeFocus(bool focus)
{
	// Only gaining the focus is refused; a disabled control can still lose it.
	if (focus && !fEnabled)
		return;
	if (focus == IsFocus())
		return;
	BView::MakeFocus(focus);
	Invalidate();
}

void BControl::WindowActivated(bool active)
{
	BView::WindowActivated(active);
	// The focus mark depends on the window being active, so only the focused control changes its
	// look.
	if (IsFocus())
		Invalidate();
}

status_t BControl::Invoke(BMessage* message)
{
	if (!fEnabled)
		return B_NOT_ALLOWED;
	return InvokeWithSource(message, this);
}

void BControl::GetPreferredSize(float* width, float* height)
{
	if (width != NULL)
		*width = Bounds().Width();
	if (height != NULL)
		*height = Bounds().Height();
}

void BControl::ResizeToPreferred()
{
	float width, height;
	// Virtual, so a derived class's size is used; an override must set both values, which start
	// uninitialised.
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

bool BControl::ShowsFocusMark() const
{
	return fEnabled && IsFocus() && Window() != NULL && Window()->IsActive();
}

// BButton: the push button's look, tracking and keys, and the window's
// default button.

#include <Button.h>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <List.h>
#include <Message.h>
#include <MessageFilter.h>
#include <TextControl.h>
#include <Window.h>

#include <math.h>

namespace {

// Around the label, inside the button.
const float kHorizontalMargin = 10;
const float kVerticalMargin = 5;
// The default button's extra frame, on each side.
const float kDefaultFrame = 3;

}  // namespace

namespace BPrivate {

// Sits on a window while it has a default button, and hands that button the
// Enter key pressed anywhere in the window (but in views that take Enter
// themselves).
class DefaultButtonFilter : public BMessageFilter {
public:
	explicit DefaultButtonFilter(BButton* button) : BMessageFilter(B_KEY_DOWN), fButton(button)
	{
	}

	static DefaultButtonFilter* FindOn(BWindow* window)
	{
		BList* filters = window->FilterList();
		for (int32 i = 0; filters != NULL && i < filters->CountItems(); i++) {
			auto* filter = dynamic_cast<DefaultButtonFilter*>(
				static_cast<BMessageFilter*>(filters->ItemAt(i)));
			if (filter != NULL)
				return filter;
		}
		return NULL;
	}

	virtual filter_result Filter(BMessage* message, BHandler** target)
	{
		const char* bytes;
		if (message->FindString("bytes", &bytes) != B_OK || bytes[0] != B_ENTER
			|| bytes[1] != '\0')
			return B_DISPATCH_MESSAGE;
		BView* focus = fButton->Window()->CurrentFocus();
		if (dynamic_cast<BTextControl*>(focus) != NULL || dynamic_cast<BButton*>(focus) != NULL)
			return B_DISPATCH_MESSAGE;
		if (!fButton->IsEnabled() || fButton->IsHidden())
			return B_DISPATCH_MESSAGE;
		fButton->Press();
		return B_SKIP_MESSAGE;
	}

	BButton* fButton;
};

}  // namespace BPrivate

using BPrivate::DefaultButtonFilter;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags) :
	BControl(frame, name, label, message, resizingMode, flags),
	fIsDefault(false)
{
}

BButton::~BButton()
{
}

void BButton::MakeDefault(bool isDefault)
{
	if (isDefault == fIsDefault)
		return;
	fIsDefault = isDefault;
	if (Window() != NULL) {
		if (isDefault)
			_InstallDefault();
		else
			_RemoveDefault();
	}
	Invalidate();
}

void BButton::_InstallDefault()
{
	DefaultButtonFilter* filter = DefaultButtonFilter::FindOn(Window());
	if (filter == NULL) {
		Window()->AddFilter(new DefaultButtonFilter(this));
		return;
	}
	if (filter->fButton != this) {
		BButton* previous = filter->fButton;
		filter->fButton = this;
		previous->fIsDefault = false;
		previous->Invalidate();
	}
}

void BButton::_RemoveDefault()
{
	DefaultButtonFilter* filter = DefaultButtonFilter::FindOn(Window());
	if (filter != NULL && filter->fButton == this) {
		Window()->RemoveFilter(filter);
		delete filter;
	}
}

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	if (fIsDefault)
		_InstallDefault();
}

void BButton::DetachedFromWindow()
{
	if (fIsDefault)
		_RemoveDefault();
	BControl::DetachedFromWindow();
}

void BButton::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	const char* label = Label() != NULL ? Label() : "";
	float extra = fIsDefault ? 2 * kDefaultFrame : 0;
	if (width != NULL)
		*width = ceilf(StringWidth(label)) + 2 * kHorizontalMargin + extra;
	if (height != NULL)
		*height = ceilf(fontHeight.ascent + fontHeight.descent) + 2 * kVerticalMargin + extra;
}

void BButton::Draw(BRect updateRect)
{
	BRect face = Bounds();
	rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetDrawingMode(B_OP_COPY);
	if (fIsDefault) {
		SetHighColor(tint_color(base, IsEnabled() ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
		StrokeRect(face);
		face.InsetBy(kDefaultFrame, kDefaultFrame);
	}
	bool pressed = Value() == B_CONTROL_ON;
	_DrawFace(face, pressed, IsEnabled());

	const char* label = Label() != NULL ? Label() : "";
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float labelWidth = StringWidth(label);
	float x = floorf(face.left + (face.Width() + 1 - labelWidth) / 2);
	float textHeight = ceilf(fontHeight.ascent + fontHeight.descent);
	float baseline = floorf(face.top + (face.Height() + 1 - textHeight) / 2)
		+ ceilf(fontHeight.ascent);
	if (pressed) {
		x += 1;
		baseline += 1;
	}
	SetDrawingMode(B_OP_OVER);
	SetHighColor(
		IsEnabled() ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(base, B_DISABLED_LABEL_TINT));
	DrawString(label, BPoint(x, baseline));
	SetDrawingMode(B_OP_COPY);

	if (ShowsFocusMark()) {
		float y = fminf(baseline + 2, face.bottom - 2);
		SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
		StrokeLine(BPoint(x, y), BPoint(x + ceilf(labelWidth) - 1, y));
	}
}

void BButton::_DrawFace(BRect face, bool pressed, bool enabled)
{
	rgb_color base = ui_color(B_PANEL_BACKGROUND_COLOR);
	SetHighColor(tint_color(base, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
	StrokeRect(face);
	face.InsetBy(1, 1);
	if (!face.IsValid())
		return;

	rgb_color fill = pressed ? tint_color(base, B_DARKEN_2_TINT)
							 : tint_color(base, B_LIGHTEN_1_TINT);
	rgb_color shine = pressed ? tint_color(base, B_DARKEN_3_TINT) : ui_color(B_SHINE_COLOR);
	rgb_color shade = pressed ? tint_color(base, B_DARKEN_1_TINT)
							  : tint_color(base, B_DARKEN_2_TINT);
	if (!enabled) {
		fill = tint_color(base, B_LIGHTEN_1_TINT);
		shine = fill;
		shade = base;
	}
	SetHighColor(fill);
	FillRect(face);
	// Light from the top left: a raised face is lit there and shaded at the
	// bottom right; a pressed one the other way round.
	SetHighColor(shine);
	StrokeLine(BPoint(face.left, face.bottom), face.LeftTop());
	StrokeLine(face.LeftTop(), BPoint(face.right, face.top));
	SetHighColor(shade);
	StrokeLine(BPoint(face.left + 1, face.bottom), face.RightBottom());
	StrokeLine(face.RightBottom(), BPoint(face.right, face.top + 1));
}

void BButton::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BButton::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where) && transit != B_OUTSIDE_VIEW
		&& transit != B_EXITED_VIEW;
	SetValue(inside ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	bool inside = Bounds().Contains(where);
	SetValue(B_CONTROL_OFF);
	if (inside)
		Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE) && IsEnabled()) {
		Press();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}

void BButton::Press()
{
	if (!IsEnabled())
		return;
	Invoke();
}

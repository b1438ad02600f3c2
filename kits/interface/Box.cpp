// BBox: the etched or plain frame and its label.

#include <Box.h>

#include <InterfaceDefs.h>

#include <math.h>

namespace {

// Label placement: its left edge, and the gap kept free on both sides of it
// in the top line.
const float kLabelLeft = 10;
const float kLabelGap = 2;

}  // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
	border_style border) :
	BView(frame, name, resizingMode, flags),
	fBorder(border),
	fHasLabel(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	fLastBounds = Bounds();
}

BBox::~BBox()
{
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

void BBox::SetLabel(const char* label)
{
	fHasLabel = label != NULL;
	fLabel.SetTo(label != NULL ? label : "");
	Invalidate();
}

const char* BBox::Label() const
{
	return fHasLabel ? fLabel.String() : NULL;
}

float BBox::TopBorderOffset() const
{
	if (!fHasLabel)
		return 0;
	font_height height;
	GetFontHeight(&height);
	return floorf(ceilf(height.ascent + height.descent) / 2);
}

BRect BBox::InnerFrame() const
{
	float border = fBorder == B_NO_BORDER ? 0 : (fBorder == B_PLAIN_BORDER ? 1 : 2);
	BRect inner = Bounds();
	inner.InsetBy(border, border);
	if (fHasLabel) {
		font_height height;
		GetFontHeight(&height);
		inner.top = fmaxf(inner.top, Bounds().top + ceilf(height.ascent + height.descent));
	}
	return inner;
}

void BBox::AttachedToWindow()
{
	BView::AttachedToWindow();
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
}

void BBox::FrameResized(float width, float height)
{
	// The border lies along the edges: what was the edge before and what
	// is now both change.
	BRect bounds = Bounds();
	BRect old = fLastBounds;
	fLastBounds = bounds;
	if (old.right != bounds.right) {
		Invalidate(
			BRect(fminf(old.right, bounds.right) - 2, bounds.top, bounds.right, bounds.bottom));
	}
	if (old.bottom != bounds.bottom) {
		Invalidate(BRect(bounds.left, fminf(old.bottom, bounds.bottom) - 2, bounds.right,
			bounds.bottom));
	}
}

void BBox::Draw(BRect updateRect)
{
	BRect frame = Bounds();
	frame.top += TopBorderOffset();
	_DrawFrame(frame);

	if (fHasLabel && !fLabel.IsEmpty()) {
		font_height height;
		GetFontHeight(&height);
		SetDrawingMode(B_OP_OVER);
		SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
		DrawString(fLabel.String(),
			BPoint(Bounds().left + kLabelLeft, Bounds().top + ceilf(height.ascent)));
		SetDrawingMode(B_OP_COPY);
	}
}

void BBox::_DrawFrame(BRect frame)
{
	if (fBorder == B_NO_BORDER || !frame.IsValid())
		return;

	// The top line leaves a gap for the label.
	float gapLeft = frame.right + 1;
	float gapRight = frame.right + 1;
	if (fHasLabel && !fLabel.IsEmpty()) {
		gapLeft = frame.left + kLabelLeft - kLabelGap;
		gapRight = frame.left + kLabelLeft + ceilf(StringWidth(fLabel.String())) + kLabelGap;
	}
	auto topLine = [&](float y, float left, float right) {
		if (gapLeft > left)
			StrokeLine(BPoint(left, y), BPoint(fminf(gapLeft - 1, right), y));
		if (gapRight < right)
			StrokeLine(BPoint(fmaxf(gapRight + 1, left), y), BPoint(right, y));
	};

	rgb_color base = ViewColor();
	if (base == B_TRANSPARENT_COLOR)
		base = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color shadow = tint_color(base, B_DARKEN_3_TINT);
	rgb_color light = tint_color(base, B_LIGHTEN_MAX_TINT);
	SetDrawingMode(B_OP_COPY);

	if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(light);
		topLine(frame.top, frame.left, frame.right);
		StrokeLine(BPoint(frame.left, frame.top), BPoint(frame.left, frame.bottom));
		SetHighColor(shadow);
		StrokeLine(BPoint(frame.left + 1, frame.bottom), BPoint(frame.right, frame.bottom));
		StrokeLine(BPoint(frame.right, frame.top + 1), BPoint(frame.right, frame.bottom));
		return;
	}

	// The etched groove: a light rectangle a pixel down and to the right,
	// and a shadow one over it.
	SetHighColor(light);
	topLine(frame.top + 1, frame.left + 1, frame.right);
	StrokeLine(BPoint(frame.left + 1, frame.top + 1), BPoint(frame.left + 1, frame.bottom));
	StrokeLine(BPoint(frame.left + 1, frame.bottom), BPoint(frame.right, frame.bottom));
	StrokeLine(BPoint(frame.right, frame.top + 1), BPoint(frame.right, frame.bottom));
	SetHighColor(shadow);
	topLine(frame.top, frame.left, frame.right - 1);
	StrokeLine(BPoint(frame.left, frame.top), BPoint(frame.left, frame.bottom - 1));
	StrokeLine(BPoint(frame.left, frame.bottom - 1), BPoint(frame.right - 1, frame.bottom - 1));
	StrokeLine(BPoint(frame.right - 1, frame.top), BPoint(frame.right - 1, frame.bottom - 1));
}

void BBox::GetPreferredSize(float* width, float* height)
{
	font_height fontHeight;
	GetFontHeight(&fontHeight);
	float labelWidth = fHasLabel ? ceilf(StringWidth(fLabel.String())) : 0;
	float labelHeight = fHasLabel ? ceilf(fontHeight.ascent + fontHeight.descent) : 0;
	if (width != NULL)
		*width = labelWidth + 2 * kLabelLeft;
	if (height != NULL)
		*height = labelHeight + 8;
}

void BBox::ResizeToPreferred()
{
	float width, height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// AlertView: the alert's icon stripe, icon and text.

#include "AlertView.h"

#include <InterfaceDefs.h>

#include <math.h>
#include <string.h>

namespace BPrivate {

namespace {

const float kStripeWidth = 30;
const float kIconSize = 32;
const float kIconLeft = 18;
// The text sets off this far from the icon.
const float kIconSpacing = 10;
const int32 kMaxLineBytes = 4096;

bool IsContinuation(char byte)
{
	return ((uint8)byte & 0xc0) == 0x80;
}

}  // namespace

const float AlertView::kMargin = 10;

AlertView::AlertView(BRect frame, alert_type type, const char* text) :
	BView(frame, "alert view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW),
	fType(type),
	fText(text != NULL ? text : "")
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	font_height height;
	GetFontHeight(&height);
	fLineHeight = ceilf(height.ascent + height.descent + height.leading);
}

float AlertView::TextLeft() const
{
	if (fType == B_EMPTY_ALERT)
		return kMargin;
	return kIconLeft + kIconSize + kIconSpacing;
}

float AlertView::IconBottom() const
{
	if (fType == B_EMPTY_ALERT)
		return 0;
	return kMargin + kIconSize - 1;
}

float AlertView::WrapText(float width)
{
	BFont font;
	GetFont(&font);
	Wrap(font, fText.c_str(), width, 40, fLines);
	return fLines.size() * fLineHeight;
}

void AlertView::Wrap(const BFont& font, const char* text, float width, int32 maxLines,
	std::vector<std::string>& lines)
{
	lines.clear();
	const char* end = text + strlen(text);
	const char* at = text;
	while (at < end && (int32)lines.size() < maxLines) {
		const char* lineEnd = (const char*)memchr(at, '\n', end - at);
		if (lineEnd == NULL)
			lineEnd = end;
		// Fill the line word by word; no line holds more than a few
		// thousand bytes, so nothing longer is ever measured.
		const char* fits = at;
		const char* scan = at;
		while (scan < lineEnd) {
			const char* wordEnd = scan;
			while (wordEnd < lineEnd && *wordEnd == ' ')
				wordEnd++;
			while (wordEnd < lineEnd && *wordEnd != ' ')
				wordEnd++;
			if (wordEnd - at > kMaxLineBytes || font.StringWidth(at, wordEnd - at) > width)
				break;
			fits = wordEnd;
			scan = wordEnd;
		}
		if (fits == at && at < lineEnd) {
			// Not even one word fits: take characters while they fit, one
			// at least.
			const char* cut = at + 1;
			while (cut < lineEnd && IsContinuation(*cut))
				cut++;
			while (cut < lineEnd && cut - at < kMaxLineBytes) {
				const char* next = cut + 1;
				while (next < lineEnd && IsContinuation(*next))
					next++;
				if (font.StringWidth(at, next - at) > width)
					break;
				cut = next;
			}
			fits = cut;
		}
		lines.push_back(std::string(at, fits - at));
		at = fits;
		while (at < lineEnd && *at == ' ')
			at++;
		if (at == lineEnd && lineEnd < end)
			at++;
	}
	if (at < end && !lines.empty())
		lines.back() += "\xe2\x80\xa6";
}

void AlertView::Draw(BRect updateRect)
{
	BRect bounds = Bounds();
	if (fType != B_EMPTY_ALERT) {
		SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
		FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripeWidth - 1, bounds.bottom));
		_DrawIcon(
			BRect(kIconLeft, kMargin, kIconLeft + kIconSize - 1, kMargin + kIconSize - 1));
	}

	font_height height;
	GetFontHeight(&height);
	SetDrawingMode(B_OP_OVER);
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	float baseline = TextTop() + ceilf(height.ascent);
	for (const std::string& line : fLines) {
		DrawString(line.c_str(), BPoint(TextLeft(), baseline));
		baseline += fLineHeight;
	}
	SetDrawingMode(B_OP_COPY);
}

// Icons of our own, one per type, drawn from shapes.
void AlertView::_DrawIcon(BRect frame)
{
	BPoint center(frame.left + kIconSize / 2, frame.top + kIconSize / 2);
	rgb_color white = make_color(255, 255, 255);
	rgb_color outline = make_color(40, 40, 40);
	switch (fType) {
		case B_INFO_ALERT:
			// A blue disc with a white "i".
			SetHighColor(make_color(38, 94, 184));
			FillEllipse(frame);
			SetHighColor(outline);
			StrokeEllipse(frame);
			SetHighColor(white);
			FillEllipse(BRect(center.x - 2, frame.top + 6, center.x + 2, frame.top + 10));
			FillRect(BRect(center.x - 2, frame.top + 13, center.x + 2, frame.bottom - 6));
			break;
		case B_IDEA_ALERT:
			// A lit bulb: a yellow globe on a grey screw base.
			SetHighColor(make_color(255, 214, 0));
			FillEllipse(BRect(frame.left + 5, frame.top, frame.right - 5, frame.top + 21));
			SetHighColor(outline);
			StrokeEllipse(BRect(frame.left + 5, frame.top, frame.right - 5, frame.top + 21));
			SetHighColor(make_color(150, 150, 150));
			FillRect(BRect(center.x - 5, frame.top + 21, center.x + 5, frame.bottom - 3));
			SetHighColor(outline);
			StrokeRect(BRect(center.x - 5, frame.top + 21, center.x + 5, frame.bottom - 3));
			StrokeLine(BPoint(center.x - 5, frame.top + 25),
				BPoint(center.x + 5, frame.top + 25));
			FillRect(BRect(center.x - 2, frame.bottom - 2, center.x + 2, frame.bottom));
			break;
		case B_WARNING_ALERT:
			// A yellow triangle with a black "!".
			SetHighColor(make_color(255, 204, 0));
			FillTriangle(BPoint(center.x, frame.top), frame.LeftBottom(), frame.RightBottom());
			SetHighColor(outline);
			StrokeTriangle(BPoint(center.x, frame.top), frame.LeftBottom(),
				frame.RightBottom());
			FillRect(BRect(center.x - 1, frame.top + 9, center.x + 1, frame.bottom - 9));
			FillRect(BRect(center.x - 1, frame.bottom - 6, center.x + 1, frame.bottom - 4));
			break;
		case B_STOP_ALERT:
			// A red disc with a white bar.
			SetHighColor(make_color(204, 0, 0));
			FillEllipse(frame);
			SetHighColor(outline);
			StrokeEllipse(frame);
			SetHighColor(white);
			FillRect(BRect(frame.left + 6, center.y - 3, frame.right - 6, center.y + 2));
			break;
		case B_EMPTY_ALERT:
			break;
	}
}

}  // namespace BPrivate

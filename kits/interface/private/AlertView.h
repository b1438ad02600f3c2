// AlertView: what an alert shows besides its buttons: the icon stripe, the
// icon of its type and its wrapped text. The buttons are its children.
//
// Threading: as BView.
#ifndef _ALERT_VIEW_H
#define _ALERT_VIEW_H

#include <Alert.h>
#include <View.h>

#include <string>
#include <vector>

namespace BPrivate {

class _SYSTEM_EXPORT AlertView : public BView {
public:
	AlertView(BRect frame, alert_type type, const char* text);

	// Where the text starts and the icon's place: room for the icon, or
	// none for B_EMPTY_ALERT.
	float TextLeft() const;
	// The bottom of the icon; 0 without one.
	float IconBottom() const;
	float TextTop() const { return kMargin; }
	// Wraps the text to width pixels; its height in pixels afterwards.
	float WrapText(float width);

	virtual void Draw(BRect updateRect);

	// Breaks text into lines no wider than width in font: at explicit line
	// breaks, else between words, and inside a word that is wider than a
	// line. At most maxLines lines; the last of those ends in "…" when text
	// remains.
	static void Wrap(const BFont& font, const char* text, float width, int32 maxLines,
		std::vector<std::string>& lines);

	static const float kMargin;

private:
	void _DrawIcon(BRect frame);

	alert_type fType;
	std::string fText;
	std::vector<std::string> fLines;
	float fLineHeight;
};

}  // namespace BPrivate

#endif  // _ALERT_VIEW_H

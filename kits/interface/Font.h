// BFont: a typeface (family and style) at a size, and text measurement.
//
// Sizes are in pixels (the platform's points at 72 dpi) and clamped to 1 to
// 1000. The default fonts, made on first use:
//   be_plain_font  "DejaVu Sans" "Book" 12 (else fontconfig's sans-serif face)
//   be_bold_font   "DejaVu Sans" "Bold" 12 (else sans-serif bold)
//   be_fixed_font  "DejaVu Sans Mono" "Book" 12 (else monospace)
// A default-constructed BFont is a copy of be_plain_font.
//
// Text is UTF-8; invalid bytes measure as U+FFFD. Characters that the
// font's face lacks are taken from the first fontconfig fallback face that
// has them. StringWidth() is exactly the distance by which BView's
// DrawString() of the same text moves the pen. Where no usable (scalable)
// font is installed at all, widths and heights are 0 and text draws
// nothing; the family and style names are then empty.
//
// Threading: measuring (StringWidth, GetHeight ...) is thread-safe, also on
// the shared default fonts. A BFont that one thread changes (Set...) must
// not be used by another at the same time.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

#include <atomic>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
static_assert(B_FONT_FAMILY_LENGTH == 63 && B_FONT_STYLE_LENGTH == 63,
	"the platform's font name lengths");

typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

// Vertical metrics in pixels: ascent above the baseline, descent below it
// (positive), leading the recommended gap between lines.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

namespace BPrivate {
class FontEngine;
class FontFace;
struct FontDefaults;
}  // namespace BPrivate

class _EXPORT BFont {
public:
	// A copy of be_plain_font.
	BFont();
	BFont(const BFont& font);
	// A copy of *font, or of be_plain_font when font is NULL.
	BFont(const BFont* font);

	BFont& operator=(const BFont& font);
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

	// Chooses an installed face by family name and style name (both
	// compared without regard to case). A NULL style picks the family's
	// regular face; "Regular", "Roman", "Book" and "Normal" all name it.
	// B_BAD_VALUE for a NULL family, B_NAME_NOT_FOUND when no installed face
	// matches (the font is then unchanged).
	status_t SetFamilyAndStyle(const font_family family, const font_style style);
	// The family and style names of the face in use; either pointer may be
	// NULL.
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	void SetSize(float size);
	float Size() const { return fSize; }

	// Width in pixels of the text up to its NUL, or of its first length bytes
	// (stopping early at a NUL). 0 for NULL or empty text.
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	// StringWidth of each of numStrings strings; a NULL lengthArray measures
	// each up to its NUL.
	void GetStringWidths(const char* const stringArray[], const int32 lengthArray[],
		int32 numStrings, float widthArray[]) const;

	void GetHeight(font_height* height) const;

private:
	friend class BPrivate::FontEngine;
	friend struct BPrivate::FontDefaults;

	enum Role {
		kPlainRole,
		kBoldRole,
		kFixedRole,
		kChosenRole
	};

	constexpr BFont(Role role) : fRole(role), fSize(12.0f), fFace(NULL) {}

	// The face, found on first use for the default roles.
	BPrivate::FontFace* Face() const;

	Role fRole;
	float fSize;
	mutable std::atomic<BPrivate::FontFace*> fFace;
};

_EXPORT extern const BFont* be_plain_font;
_EXPORT extern const BFont* be_bold_font;
_EXPORT extern const BFont* be_fixed_font;

#endif  // _FONT_H

// BFont on the team's font engine.

#include <Font.h>

#include "render/FontEngine.h"

#include <math.h>
#include <string.h>

using BPrivate::FontEngine;
using BPrivate::FontFace;

namespace BPrivate {

// The default fonts: constant-initialised, so they exist before any static
// constructor runs; each finds its face on first use.
struct FontDefaults {
	static const BFont kPlain;
	static const BFont kBold;
	static const BFont kFixed;
};

constinit const BFont FontDefaults::kPlain(BFont::kPlainRole);
constinit const BFont FontDefaults::kBold(BFont::kBoldRole);
constinit const BFont FontDefaults::kFixed(BFont::kFixedRole);

}  // namespace BPrivate

const BFont* be_plain_font = &BPrivate::FontDefaults::kPlain;
const BFont* be_bold_font = &BPrivate::FontDefaults::kBold;
const BFont* be_fixed_font = &BPrivate::FontDefaults::kFixed;

namespace {

void CopyName(char* target, const char* name)
{
	strncpy(target, name, B_FONT_FAMILY_LENGTH);
	target[B_FONT_FAMILY_LENGTH] = '\0';
}

}  // namespace

BFont::BFont() : BFont(BPrivate::FontDefaults::kPlain)
{
}

BFont::BFont(const BFont& font) :
	fRole(font.fRole),
	fSize(font.fSize),
	fFace(font.fFace.load(std::memory_order_acquire))
{
}

BFont::BFont(const BFont* font) : BFont(font != NULL ? *font : BPrivate::FontDefaults::kPlain)
{
}

BFont& BFont::operator=(const BFont& font)
{
	fRole = font.fRole;
	fSize = font.fSize;
	fFace.store(font.fFace.load(std::memory_order_acquire), std::memory_order_release);
	return *this;
}

bool BFont::operator==(const BFont& font) const
{
	return fSize == font.fSize && Face() == font.Face();
}

FontFace* BFont::Face() const
{
	return FontEngine::Default().FaceOf(*this);
}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	const char* familyName = family;
	if (familyName == NULL) {
		// Only the style changes: the family stays the current face's.
		if (style == NULL || Face() == NULL)
			return B_BAD_VALUE;
		familyName = Face()->Family();
	}
	FontFace* face = FontEngine::Default().FindFace(familyName, style);
	if (face == NULL)
		return B_NAME_NOT_FOUND;
	fFace.store(face, std::memory_order_release);
	fRole = kChosenRole;
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	FontFace* face = Face();
	if (family != NULL)
		CopyName(*family, face != NULL ? face->Family() : "");
	if (style != NULL)
		CopyName(*style, face != NULL ? face->Style() : "");
}

void BFont::SetSize(float size)
{
	if (isnan(size))
		return;
	if (size < FontEngine::kMinimumSize)
		size = FontEngine::kMinimumSize;
	if (size > FontEngine::kMaximumSize)
		size = FontEngine::kMaximumSize;
	fSize = size;
}

float BFont::StringWidth(const char* string) const
{
	if (string == NULL)
		return 0;
	return FontEngine::Default().StringWidth(Face(), fSize, string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const
{
	if (string == NULL || length <= 0)
		return 0;
	return FontEngine::Default().StringWidth(Face(), fSize, string, length);
}

void BFont::GetStringWidths(const char* const stringArray[], const int32 lengthArray[],
	int32 numStrings, float widthArray[]) const
{
	if (stringArray == NULL || widthArray == NULL)
		return;
	for (int32 i = 0; i < numStrings; i++) {
		widthArray[i] = lengthArray != NULL ? StringWidth(stringArray[i], lengthArray[i])
											: StringWidth(stringArray[i]);
	}
}

void BFont::GetHeight(font_height* height) const
{
	if (height == NULL)
		return;
	FontFace* face = Face();
	if (face == NULL) {
		height->ascent = height->descent = height->leading = 0;
		return;
	}
	face->GetHeight(fSize, height);
}

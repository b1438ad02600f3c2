// FontCatalog: fontconfig queries.

#include "FontCatalog.h"

#include <ctype.h>
#include <stdlib.h>
#include <strings.h>

#if defined(__SANITIZE_ADDRESS__)
#define DESKNOTE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESKNOTE_LSAN 1
#endif
#endif
#ifdef DESKNOTE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace BPrivate {

namespace {

// Whether two names are the same once case and spaces are ignored, as
// fontconfig compares family names.
bool SameFamilyName(const char* a, const char* b)
{
	while (true) {
		while (*a == ' ')
			a++;
		while (*b == ' ')
			b++;
		if (*a == '\0' || *b == '\0')
			return *a == *b;
		if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
			return false;
		a++;
		b++;
	}
}

bool IsRegularStyleName(const char* style)
{
	return strcasecmp(style, "Regular") == 0 || strcasecmp(style, "Roman") == 0
		|| strcasecmp(style, "Book") == 0 || strcasecmp(style, "Normal") == 0;
}

// Whether the font can be drawn by the engine: scalable outlines, or a
// colour font (COLR layers, or the bitmaps of an emoji font, scaled).
bool IsUsable(FcPattern* font)
{
	FcBool color = FcFalse;
	if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color)
		return true;
	FcBool outline = FcFalse;
	return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

bool ReadLocation(FcPattern* font, FaceLocation* location)
{
	FcChar8* file = NULL;
	if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
		return false;
	int index = 0;
	FcPatternGetInteger(font, FC_INDEX, 0, &index);
	location->path = (const char*)file;
	location->index = index;
	FcChar8* value = NULL;
	location->family = FcPatternGetString(font, FC_FAMILY, 0, &value) == FcResultMatch
		? (const char*)value
		: "";
	location->style = FcPatternGetString(font, FC_STYLE, 0, &value) == FcResultMatch
		? (const char*)value
		: "";
	return true;
}

// The font's value of a multi-valued name property equal to name (blanks
// and case ignored when ignoreBlanks, else only case), or NULL.
const char* MatchingName(FcPattern* font, const char* object, const char* name,
	bool ignoreBlanks)
{
	FcChar8* value = NULL;
	for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; i++) {
		bool same = ignoreBlanks ? SameFamilyName((const char*)value, name)
								 : FcStrCmpIgnoreCase(value, (const FcChar8*)name) == 0;
		if (same)
			return (const char*)value;
	}
	return NULL;
}

// How far a font is from the family's regular face: weight, then slant and
// width count.
int RegularDistance(FcPattern* font)
{
	int weight = FC_WEIGHT_REGULAR;
	int slant = FC_SLANT_ROMAN;
	int width = FC_WIDTH_NORMAL;
	FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
	FcPatternGetInteger(font, FC_SLANT, 0, &slant);
	FcPatternGetInteger(font, FC_WIDTH, 0, &width);
	return abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0)
		+ abs(width - FC_WIDTH_NORMAL) * 10;
}

FcConfig* LoadConfiguration()
{
	// fontconfig's configuration loader drops a few small blocks that it
	// never frees, once per team; keep them out of leak reports.
#ifdef DESKNOTE_LSAN
	__lsan_disable();
#endif
	FcConfig* config = FcInitLoadConfigAndFonts();
#ifdef DESKNOTE_LSAN
	__lsan_enable();
#endif
	return config;
}

}  // namespace

FontCatalog::FontCatalog() : fConfig(LoadConfiguration())
{
}

FontCatalog::~FontCatalog()
{
	if (fConfig != NULL)
		FcConfigDestroy(fConfig);
}

bool FontCatalog::FindFace(const char* family, const char* style, FaceLocation* location)
{
	if (fConfig == NULL || family == NULL)
		return false;
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_WEIGHT,
		FC_SLANT, FC_WIDTH, FC_OUTLINE, FC_COLOR, NULL);
	if (pattern == NULL || objects == NULL) {
		if (pattern != NULL)
			FcPatternDestroy(pattern);
		if (objects != NULL)
			FcObjectSetDestroy(objects);
		return false;
	}
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
	FcFontSet* fonts = FcFontList(fConfig, pattern, objects);
	FcPatternDestroy(pattern);
	FcObjectSetDestroy(objects);
	if (fonts == NULL)
		return false;

	bool regular = style == NULL || IsRegularStyleName(style);
	FcPattern* best = NULL;
	const char* bestFamily = NULL;
	const char* bestStyle = NULL;
	int bestDistance = 0;
	for (int i = 0; i < fonts->nfont; i++) {
		FcPattern* font = fonts->fonts[i];
		const char* familyName = MatchingName(font, FC_FAMILY, family, true);
		if (familyName == NULL || !IsUsable(font))
			continue;
		const char* styleName = style != NULL ? MatchingName(font, FC_STYLE, style, false)
											  : NULL;
		if (styleName != NULL) {
			best = font;
			bestFamily = familyName;
			bestStyle = styleName;
			break;
		}
		if (!regular)
			continue;
		int distance = RegularDistance(font);
		if (best == NULL || distance < bestDistance) {
			best = font;
			bestFamily = familyName;
			bestStyle = NULL;
			bestDistance = distance;
		}
	}

	bool found = best != NULL && ReadLocation(best, location);
	if (found) {
		location->family = bestFamily;
		if (bestStyle != NULL)
			location->style = bestStyle;
	}
	FcFontSetDestroy(fonts);
	return found;
}

bool FontCatalog::FindDefault(const char* family, const char* style, const char* generic,
	int weight, FaceLocation* location)
{
	if (FindFace(family, style, location))
		return true;
	if (fConfig == NULL)
		return false;

	FcPattern* pattern = FcPatternCreate();
	if (pattern == NULL)
		return false;
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)generic);
	FcPatternAddInteger(pattern, FC_WEIGHT, weight);
	FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
	FcConfigSubstitute(fConfig, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(fConfig, pattern, &result);
	FcPatternDestroy(pattern);
	if (match == NULL)
		return false;
	bool found = IsUsable(match) && ReadLocation(match, location);
	FcPatternDestroy(match);
	return found;
}

void FontCatalog::Fallbacks(const FaceLocation& location, std::vector<FallbackFace>& fallbacks)
{
	if (fConfig == NULL)
		return;
	FcPattern* pattern = FcPatternCreate();
	if (pattern == NULL)
		return;
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)location.family.c_str());
	FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)location.style.c_str());
	FcConfigSubstitute(fConfig, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcFontSet* fonts = FcFontSort(fConfig, pattern, FcTrue, NULL, &result);
	FcPatternDestroy(pattern);
	if (fonts == NULL)
		return;

	for (int i = 0; i < fonts->nfont; i++) {
		FcPattern* font = fonts->fonts[i];
		FallbackFace fallback;
		FcCharSet* charset = NULL;
		if (!IsUsable(font) || !ReadLocation(font, &fallback.location)
			|| FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) {
			continue;
		}
		if (fallback.location.path == location.path
			&& fallback.location.index == location.index) {
			continue;
		}
		fallback.charset = FcCharSetCopy(charset);
		fallbacks.push_back(fallback);
	}
	FcFontSetDestroy(fonts);
}

}  // namespace BPrivate

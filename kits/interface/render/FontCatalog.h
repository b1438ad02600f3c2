// The installed fonts, through fontconfig: finding a face by family and
// style, the default faces, and the fallback faces for characters that a
// face lacks. Only scalable outline faces without colour glyphs are used.
//
// Threading: not thread-safe; the font engine calls it under its lock.
#ifndef _RENDER_FONT_CATALOG_H
#define _RENDER_FONT_CATALOG_H

#include <SupportDefs.h>

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace BPrivate {

// A face in a font file, with the names it is known by.
struct FaceLocation {
	std::string path;
	int index = 0;
	std::string family;
	std::string style;
};

// A fallback face and the characters it has.
struct FallbackFace {
	FaceLocation location;
	FcCharSet* charset;
};

class FontCatalog {
public:
	FontCatalog();
	~FontCatalog();

	FontCatalog(const FontCatalog&) = delete;
	FontCatalog& operator=(const FontCatalog&) = delete;

	// B_OK once fontconfig has loaded its configuration, B_ERROR otherwise.
	status_t InitCheck() const { return fConfig != NULL ? B_OK : B_ERROR; }

	// The face of that family (case and spaces ignored) and style (case
	// ignored; NULL or a name of the regular style picks the regular face).
	bool FindFace(const char* family, const char* style, FaceLocation* location);
	// The face of family and style if installed, otherwise fontconfig's
	// best match for the generic family (such as "sans-serif") at weight.
	bool FindDefault(const char* family, const char* style, const char* generic, int weight,
		FaceLocation* location);
	// Faces in fontconfig's order of preference for the face at location,
	// each adding characters the ones before it lack. The charsets belong
	// to the caller (FcCharSetDestroy).
	void Fallbacks(const FaceLocation& location, std::vector<FallbackFace>& fallbacks);

private:
	FcConfig* fConfig;
};

}  // namespace BPrivate

#endif  // _RENDER_FONT_CATALOG_H

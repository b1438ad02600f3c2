// UTF-8 decoding for text drawing and measurement.
#ifndef _RENDER_UTF8_H
#define _RENDER_UTF8_H

#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

// Length in bytes of text: up to its NUL, or up to length bytes when
// length >= 0 (stopping early at a NUL). Never reads past either end.
size_t TextLength(const char* text, int32 length);

// Appends the code points of text[0, length) to codePoints. Every
// ill-formed sequence becomes one U+FFFD per maximal part of a valid
// sequence (the Unicode recommendation), so a stray byte never swallows the
// character after it, and a sequence cut by the end becomes one U+FFFD.
_SYSTEM_EXPORT void DecodeUtf8(const char* text, size_t length, std::vector<uint32>& codePoints);

}  // namespace BPrivate

#endif  // _RENDER_UTF8_H

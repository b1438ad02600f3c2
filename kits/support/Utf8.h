// UTF-8 as the system reads it: well-formed sequences only (no overlong
// form, no surrogate, nothing past U+10FFFF), each ill-formed part counted
// as the Unicode recommendation says (the maximal part of what could have
// been a valid sequence), so a stray byte never swallows the character
// after it. This is the system's own helper, not the platform's API: the
// text engine, the line editor, the display server's typed text, the
// control tool and desknote's listing all read UTF-8 through it.
//
// Threading: free functions of their arguments.
#ifndef _UTF8_H
#define _UTF8_H

#include <SupportDefs.h>

#include <stddef.h>

#include <vector>

namespace BPrivate {

// The length (1 to 4) of the well-formed sequence that starts text, of at
// most length bytes, or 0 when it is ill-formed (or length is 0); then *bad
// (may be NULL) receives the length of its maximal ill-formed part, 1 or
// more. A NUL is a sequence of one byte, as any ASCII character.
_SYSTEM_EXPORT size_t Utf8SequenceLength(const char* text, size_t length, size_t* bad = NULL);

// The code point of a well-formed sequence of sequenceLength bytes.
_SYSTEM_EXPORT uint32 Utf8CodePoint(const char* text, size_t sequenceLength);

// Whether text[0, length) is well-formed UTF-8 throughout.
_SYSTEM_EXPORT bool IsWellFormedUtf8(const char* text, size_t length);

// Appends the code points of text[0, length) to codePoints, each ill-formed
// part as one U+FFFD (a sequence cut by the end is one U+FFFD too).
_SYSTEM_EXPORT void DecodeUtf8(const char* text, size_t length,
	std::vector<uint32>& codePoints);

// Length in bytes of text: up to its NUL, or up to length bytes when
// length >= 0 (stopping early at a NUL). Never reads past either end.
_SYSTEM_EXPORT size_t TextLength(const char* text, int32 length);

}  // namespace BPrivate

#endif  // _UTF8_H

// UTF-8 decoding with U+FFFD for ill-formed input.

#include "Utf8.h"

#include <string.h>

namespace BPrivate {

namespace {

const uint32 kReplacement = 0xfffd;

}  // namespace

size_t TextLength(const char* text, int32 length)
{
	if (text == NULL)
		return 0;
	if (length < 0)
		return strlen(text);
	return strnlen(text, (size_t)length);
}

void DecodeUtf8(const char* text, size_t length, std::vector<uint32>& codePoints)
{
	const uint8* bytes = (const uint8*)text;
	size_t position = 0;
	while (position < length) {
		uint8 lead = bytes[position];
		if (lead < 0x80) {
			codePoints.push_back(lead);
			position++;
			continue;
		}

		int continuations;
		uint32 codePoint;
		// The range the first continuation byte must fall in; it excludes
		// overlong forms, surrogates and values past U+10FFFF.
		uint8 low = 0x80;
		uint8 high = 0xbf;
		if (lead >= 0xc2 && lead <= 0xdf) {
			continuations = 1;
			codePoint = lead & 0x1f;
		} else if (lead >= 0xe0 && lead <= 0xef) {
			continuations = 2;
			codePoint = lead & 0x0f;
			if (lead == 0xe0)
				low = 0xa0;
			else if (lead == 0xed)
				high = 0x9f;
		} else if (lead >= 0xf0 && lead <= 0xf4) {
			continuations = 3;
			codePoint = lead & 0x07;
			if (lead == 0xf0)
				low = 0x90;
			else if (lead == 0xf4)
				high = 0x8f;
		} else {
			codePoints.push_back(kReplacement);
			position++;
			continue;
		}

		position++;
		bool valid = true;
		for (int i = 0; i < continuations; i++) {
			if (position >= length || bytes[position] < low || bytes[position] > high) {
				valid = false;
				break;
			}
			codePoint = (codePoint << 6) | (bytes[position] & 0x3f);
			position++;
			low = 0x80;
			high = 0xbf;
		}
		codePoints.push_back(valid ? codePoint : kReplacement);
	}
}

}  // namespace BPrivate

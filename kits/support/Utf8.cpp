// UTF-8: well-formed sequences, and U+FFFD for the rest.

#include "Utf8.h"

#include <string.h>

namespace BPrivate {

namespace {

const uint32 kReplacement = 0xfffd;

}  // namespace

size_t Utf8SequenceLength(const char* text, size_t length, size_t* bad)
{
	size_t ignored;
	if (bad == NULL)
		bad = &ignored;
	*bad = 0;
	if (text == NULL || length == 0)
		return 0;
	const uint8* bytes = (const uint8*)text;
	uint8 lead = bytes[0];
	if (lead < 0x80)
		return 1;
	size_t need;
	// The range of the second byte; it excludes overlong forms, surrogates
	// and values past U+10FFFF. The others are 0x80 to 0xbf.
	uint8 low = 0x80;
	uint8 high = 0xbf;
	if (lead >= 0xc2 && lead <= 0xdf) {
		need = 2;
	} else if (lead >= 0xe0 && lead <= 0xef) {
		need = 3;
		if (lead == 0xe0)
			low = 0xa0;
		else if (lead == 0xed)
			high = 0x9f;
	} else if (lead >= 0xf0 && lead <= 0xf4) {
		need = 4;
		if (lead == 0xf0)
			low = 0x90;
		else if (lead == 0xf4)
			high = 0x8f;
	} else {
		*bad = 1;
		return 0;
	}
	for (size_t i = 1; i < need; i++) {
		uint8 min = i == 1 ? low : 0x80;
		uint8 max = i == 1 ? high : 0xbf;
		if (i >= length || bytes[i] < min || bytes[i] > max) {
			*bad = i;
			return 0;
		}
	}
	return need;
}

uint32 Utf8CodePoint(const char* text, size_t sequenceLength)
{
	const uint8* bytes = (const uint8*)text;
	if (sequenceLength <= 1)
		return sequenceLength == 1 ? bytes[0] : kReplacement;
	uint32 codePoint = bytes[0] & (0x7f >> sequenceLength);
	for (size_t i = 1; i < sequenceLength; i++)
		codePoint = (codePoint << 6) | (bytes[i] & 0x3f);
	return codePoint;
}

bool IsWellFormedUtf8(const char* text, size_t length)
{
	size_t position = 0;
	while (position < length) {
		size_t sequence = Utf8SequenceLength(text + position, length - position);
		if (sequence == 0)
			return false;
		position += sequence;
	}
	return true;
}

void DecodeUtf8(const char* text, size_t length, std::vector<uint32>& codePoints)
{
	size_t position = 0;
	while (position < length) {
		size_t bad;
		size_t sequence = Utf8SequenceLength(text + position, length - position, &bad);
		if (sequence == 0) {
			codePoints.push_back(kReplacement);
			position += bad;
			continue;
		}
		codePoints.push_back(Utf8CodePoint(text + position, sequence));
		position += sequence;
	}
}

size_t TextLength(const char* text, int32 length)
{
	if (text == NULL)
		return 0;
	if (length < 0)
		return strlen(text);
	return strnlen(text, (size_t)length);
}

}  // namespace BPrivate

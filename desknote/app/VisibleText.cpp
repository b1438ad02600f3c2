// VisibleText: escaping what a terminal would act on (see VisibleText.h).

#include "VisibleText.h"

#include <stdio.h>

namespace {

// The length of the well-formed UTF-8 sequence that starts at text (2 to 4
// bytes: no overlong form, no surrogate, nothing past U+10FFFF), or 0. The
// program uses the platform's API only, which has no UTF-8 reader: this is
// its own, to the same rules as the system's (kits/support/Utf8.h).
int SequenceLength(const unsigned char* text)
{
	unsigned char first = text[0];
	int length;
	unsigned char low = 0x80, high = 0xbf;
	if (first >= 0xc2 && first <= 0xdf)
		length = 2;
	else if (first >= 0xe0 && first <= 0xef) {
		length = 3;
		if (first == 0xe0)
			low = 0xa0;
		else if (first == 0xed)
			high = 0x9f;
	} else if (first >= 0xf0 && first <= 0xf4) {
		length = 4;
		if (first == 0xf0)
			low = 0x90;
		else if (first == 0xf4)
			high = 0x8f;
	} else
		return 0;
	// The second byte has the narrower range; the NUL ends any sequence.
	if (text[1] < low || text[1] > high)
		return 0;
	for (int i = 2; i < length; i++) {
		if (text[i] < 0x80 || text[i] > 0xbf)
			return 0;
	}
	return length;
}

void AppendOctal(BString* into, unsigned char byte)
{
	char escape[5];
	snprintf(escape, sizeof(escape), "\\%03o", byte);
	*into << escape;
}

// The escape of a byte that has a short one, or NULL.
const char* NamedEscape(unsigned char byte)
{
	switch (byte) {
		case '\\':
			return "\\\\";
		case '\a':
			return "\\a";
		case '\b':
			return "\\b";
		case '\t':
			return "\\t";
		case '\n':
			return "\\n";
		case '\v':
			return "\\v";
		case '\f':
			return "\\f";
		case '\r':
			return "\\r";
	}
	return NULL;
}

}  // namespace

BString VisibleText(const char* text)
{
	BString visible;
	const unsigned char* at = (const unsigned char*)text;
	// What is kept goes over in runs.
	const unsigned char* run = at;
	while (*at != '\0') {
		unsigned char byte = *at;
		int length = 1;
		bool keep;
		if (byte >= 0x80) {
			length = SequenceLength(at);
			// U+0080 to U+009F are the C1 controls (CSI among them).
			keep = length > 0 && !(byte == 0xc2 && at[1] <= 0x9f);
			if (length == 0)
				length = 1;
		} else
			keep = byte >= 0x20 && byte < 0x7f && byte != '\\';
		if (keep) {
			at += length;
			continue;
		}
		visible.Append((const char*)run, (int32)(at - run));
		if (const char* named = NamedEscape(byte))
			visible << named;
		else {
			for (int i = 0; i < length; i++)
				AppendOctal(&visible, at[i]);
		}
		at += length;
		run = at;
	}
	visible.Append((const char*)run, (int32)(at - run));
	return visible;
}

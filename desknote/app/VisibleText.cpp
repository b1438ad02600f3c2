// VisibleText: escaping what a terminal would act on (see VisibleText.h).

#include "VisibleText.h"

#include <Utf8.h>

#include <stdio.h>
#include <string.h>

namespace {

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
		case '\\': return "\\\\";
		case '\a': return "\\a";
		case '\b': return "\\b";
		case '\t': return "\\t";
		case '\n': return "\\n";
		case '\v': return "\\v";
		case '\f': return "\\f";
		case '\r': return "\\r";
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
			// The NUL ends any sequence, so the rest of the string bounds it.
			length = (int)BPrivate::Utf8SequenceLength((const char*)at,
				strnlen((const char*)at, 4));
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

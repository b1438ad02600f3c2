// The number parsers of deskctl's command line, shared by its commands.
#ifndef PARSE_NUMBER_H
#define PARSE_NUMBER_H

#include <SupportDefs.h>

#include <stdlib.h>

// A whole decimal number in -1e6 to 1e6 (pixels, offsets). False for any
// other text, *value then untouched.
inline bool ParseFloat(const char* text, float* value)
{
	char* end;
	double parsed = strtod(text, &end);
	if (end == text || *end != '\0' || parsed < -1e6 || parsed > 1e6)
		return false;
	*value = (float)parsed;
	return true;
}

// A whole integer (decimal, 0x hexadecimal or 0 octal) in minimum to maximum.
// False for any other text, *value then untouched.
inline bool ParseInt(const char* text, int32 minimum, int32 maximum, int32* value)
{
	char* end;
	long parsed = strtol(text, &end, 0);
	if (end == text || *end != '\0' || parsed < minimum || parsed > maximum)
		return false;
	*value = (int32)parsed;
	return true;
}

#endif  // PARSE_NUMBER_H

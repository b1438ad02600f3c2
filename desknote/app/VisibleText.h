// VisibleText: a note's text made safe to show on a terminal, the way
// `ls -b` shows a file name. Control characters (C0, DEL, and C1 in UTF-8)
// and bytes that are not well-formed UTF-8 become C escapes (\t, \n, ...) or
// three-digit octal ones (\033), and a backslash becomes \\, so that the
// text cannot move the cursor, retitle the window or otherwise drive the
// terminal, and what it holds can still be read. Everything else, other
// languages included, is kept as it is.
#ifndef _VISIBLE_TEXT_H
#define _VISIBLE_TEXT_H

#include <String.h>

// text: NUL-terminated; never NULL.
BString VisibleText(const char* text);

#endif  // _VISIBLE_TEXT_H

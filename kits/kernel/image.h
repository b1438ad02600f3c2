// Add-on images: shared objects a program loads while it runs, and the
// symbols they define.
//
// load_add_on() loads only code that no one but the user (or root) can have
// put there or changed: the absolute path is walked from the root with no
// symbolic link on it, every folder on the way and the file itself belong
// to the user or root and can be written by no one else (a sticky folder,
// as /tmp, is accepted on the way). The file checked is the file loaded:
// the loader is handed the descriptor that was checked, never the path
// again. Every symbol of the image is resolved at once, so a broken image
// fails here and not in the middle of a run. An image loaded twice (the
// same file) is one image; it stays until it is unloaded as many times.
//
// Threading: safe from any thread; loads and unloads are serialised.
#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

// What get_image_symbol() looks for.
#define B_SYMBOL_TYPE_DATA 0x1
#define B_SYMBOL_TYPE_TEXT 0x2
#define B_SYMBOL_TYPE_ANY 0x5
static_assert(B_SYMBOL_TYPE_DATA == 1 && B_SYMBOL_TYPE_TEXT == 2 && B_SYMBOL_TYPE_ANY == 5,
	"the platform's symbol types");

#ifdef __cplusplus
extern "C" {
#endif

// Loads the image at path (absolute). Returns its id (1 or more), or
// B_BAD_VALUE for a NULL or relative path, B_ENTRY_NOT_FOUND,
// B_NOT_ALLOWED when the file or a folder on its path is refused,
// B_MISSING_LIBRARY when it is no shared object or the loader refuses it.
_EXPORT image_id load_add_on(const char* path);

// Drops one load of the image; the last one unloads it, after which no
// symbol of it may be used. B_BAD_IMAGE_ID for an image that is not loaded.
_EXPORT status_t unload_add_on(image_id image);

// The address of the symbol that the image itself defines (not one of the
// libraries it uses), of symbolType: B_SYMBOL_TYPE_TEXT for a function,
// B_SYMBOL_TYPE_DATA for a variable, B_SYMBOL_TYPE_ANY for either.
// B_BAD_IMAGE_ID, B_BAD_VALUE for a NULL name or location,
// B_ENTRY_NOT_FOUND when the image defines no such symbol of that type.
_EXPORT status_t get_image_symbol(image_id image, const char* name, int32 symbolType,
	void** location);

#ifdef __cplusplus
}
#endif

#endif  // _IMAGE_H

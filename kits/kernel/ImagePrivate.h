// What the kits add to image.h: loading an image from a descriptor that
// was checked already (the application database checks the signature an
// add-on declares before anything of it runs), finding the image that
// holds an address, and a symbol in whatever is loaded.
//
// Threading: as image.h.
#ifndef _IMAGE_PRIVATE_H
#define _IMAGE_PRIVATE_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// Loads the image open as fd (opened as code: OpenCodeFile), named path in
// what is told. Takes ownership of fd in every case: it stays open while
// the image is loaded, since the image is loaded by the descriptor's /proc
// name. The image's id, or B_MISSING_LIBRARY with the loader's reason in
// *reason (may be NULL).
_SYSTEM_EXPORT image_id LoadImageFromFile(int fd, const char* path, std::string* reason);

// The file (as the loader names it) of the loaded object that holds
// address, or empty.
_SYSTEM_EXPORT std::string ImageFileOf(const void* address);

// The path an image was loaded from, for what the loader calls it (the
// /proc name of its descriptor); any other name as it is.
_SYSTEM_EXPORT std::string CheckedPathOf(const char* loaderName);

// The address of a symbol of that name in any loaded object (the program,
// its libraries and every image loaded since, in the loader's order), or
// NULL.
_SYSTEM_EXPORT void* FindLoadedSymbol(const char* name);

}  // namespace BPrivate

#endif  // _IMAGE_PRIVATE_H

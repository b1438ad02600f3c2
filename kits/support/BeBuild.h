// What the kits' libraries export. They are built with hidden symbols: a
// program that links them sees the platform's API, which the public headers
// mark _EXPORT, and nothing of the implementation.
//
// _SYSTEM_EXPORT marks the few private interfaces (namespace BPrivate, in
// the kits' private headers) that the system's own servers, tools and tests
// use; they are no part of the platform's API and may change at any time.
#ifndef _BE_BUILD_H
#define _BE_BUILD_H

#ifndef _EXPORT
#define _EXPORT __attribute__((visibility("default")))
#endif

#ifndef _SYSTEM_EXPORT
#define _SYSTEM_EXPORT __attribute__((visibility("default")))
#endif

#endif  // _BE_BUILD_H

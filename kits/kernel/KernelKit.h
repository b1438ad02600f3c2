// The Kernel Kit: every header of it that the kits provide
// (docs/architecture.md lists what exists, what is partial and what is
// absent).
#ifndef _KERNEL_KIT_H
#define _KERNEL_KIT_H

#include <OS.h>

#if __has_include(<image.h>)
#include <image.h>
#endif

#endif  // _KERNEL_KIT_H

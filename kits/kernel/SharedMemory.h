// Memory that another process may map: an anonymous file (memfd) that the
// descriptor names and that goes when the last descriptor and mapping do.
// This is the system's own helper, not the platform's API; window buffers,
// captures, drag and clipboard data and compositor surfaces are made here.
//
// Seals (F_SEAL_SHRINK ...) are promises to whoever receives the
// descriptor: a peer that maps a file sealed against shrinking can never
// be killed by SIGBUS when the creator cuts it short.
//
// Threading: free functions, safe from any thread.
#ifndef _SHARED_MEMORY_H
#define _SHARED_MEMORY_H

#include <SupportDefs.h>

#include <stddef.h>

namespace BPrivate {

// A new file of size bytes of zeros, close-on-exec, with seals added (0 for
// none). name is what /proc shows for it. B_OK and *fd (the caller closes
// it); B_BAD_VALUE for a NULL fd; B_NO_MEMORY, B_NO_MORE_FDS ...
_SYSTEM_EXPORT status_t CreateSharedMemory(const char* name, size_t size, int seals, int* fd);

// A new file holding a copy of the bytes, sealed against every change
// (writing, growing and shrinking). B_BAD_VALUE for no bytes.
_SYSTEM_EXPORT status_t CreateSealedCopy(const char* name, const void* bytes, size_t size,
	int* fd);

}  // namespace BPrivate

#endif  // _SHARED_MEMORY_H

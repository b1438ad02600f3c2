// The per-user runtime directory in which teams and servers publish their
// sockets: $DESKNOTE_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/desknote,
// else /tmp/desknote-<uid>.
#ifndef _RUNTIME_DIRECTORY_H
#define _RUNTIME_DIRECTORY_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The directory's path, created (mode 0700) when missing. B_OK, or
// B_PERMISSION_DENIED when it exists but belongs to another user or others
// can write it, or is not a directory (a symbolic link is refused too), or
// the status of the failed mkdir. reason (may be NULL) then gets a sentence
// that names the directory and says why.
_SYSTEM_EXPORT status_t RuntimeDirectory(std::string* path);
_SYSTEM_EXPORT status_t RuntimeDirectory(std::string* path, std::string* reason);

// A subdirectory of it ("teams", "apps" ...), created 0700 when missing.
_SYSTEM_EXPORT status_t RuntimeSubdirectory(const char* name, std::string* path);

// Makes a listening socket at path (replacing a stale one). B_OK and the
// socket, non-blocking and close-on-exec.
_SYSTEM_EXPORT status_t ListenAt(const std::string& path, int* fd);

// Accepts one connection on a listening socket and checks that the peer runs
// as our user. B_OK and the new socket; B_WOULD_BLOCK when none waits;
// B_PERMISSION_DENIED (and the socket closed) for another user's peer.
_SYSTEM_EXPORT status_t AcceptPeer(int listenFD, int* fd);

}  // namespace BPrivate

#endif  // _RUNTIME_DIRECTORY_H

// Opening files that another user could have put in the user's way: the
// settings and save files read from the user's folders, and images of code.
// This is the system's own helper, not the platform's API.
//
// Each call opens the file once and checks what it opened (fstat of the
// descriptor), so what was checked is what is read; nothing is looked up by
// its path a second time. A refusal says why, naming the file or folder.
//
// "The user" is the effective user id. Root may own folders on the way (it
// could change anything anyway); the files themselves must be the user's,
// except code, which root may own too (the system's libraries).
//
// Threading: free functions, safe from any thread.
#ifndef _USER_FILE_H
#define _USER_FILE_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>

class BNode;

namespace BPrivate {

// Opens the file at path for reading (close-on-exec, without blocking on a
// FIFO, never as a controlling terminal) when no one but the user can have
// put it there or changed it:
// - its folder (the path before the last '/', "." when there is none;
//   links on the way to it are followed) is a directory owned by the user
//   or root that neither its group nor others can write;
// - the file is not a symbolic link (it is not followed) and is a regular
//   file owned by the user that neither its group nor others can write.
// Returns B_OK and *fd (the caller closes it); B_ENTRY_NOT_FOUND when the
// file or its folder does not exist (also in a folder that is refused:
// where nothing lies, nothing is refused); B_IS_A_DIRECTORY; B_BAD_TYPE for a
// FIFO, socket or device; B_NOT_ALLOWED when the file or its folder is
// refused, with why in *reason (which may be NULL), such as
// "/home/u/.config/desknote can be written by others (mode 0777)"; or the
// status of a failed open (B_PERMISSION_DENIED ...). Nothing on the disk
// is changed. B_BAD_VALUE for a NULL or empty path or a NULL fd.
_SYSTEM_EXPORT status_t OpenUserFile(const char* path, int* fd, std::string* reason);

// The same for a node whose attributes hold settings (the Desktop
// directory): a regular file or a directory, checked by the same rules (the
// node itself is not followed when it is a link), opened into node for its
// attributes. B_BAD_TYPE for other kinds of node.
_SYSTEM_EXPORT status_t OpenUserNode(const char* path, BNode* node, std::string* reason);

// Opens an image of code (an add-on) for reading, to check it and then load
// exactly that file. The path must be absolute; it is walked from the root
// one name at a time and no name on it may be a symbolic link. Every folder
// on the way is owned by the user or root and writable by neither its group
// nor others, unless it is sticky (as /tmp is: others may add entries but
// cannot rename or remove what is not theirs, and the next name's owner is
// checked in turn). The file is a regular file owned by the user or root
// that neither its group nor others can write. Returns as OpenUserFile;
// B_BAD_VALUE for a relative path. Since no name may be a link, ".." is
// resolved in the text.
_SYSTEM_EXPORT status_t OpenCodeFile(const char* path, int* fd, std::string* reason);

// Why a node with this status is refused as something the user trusts, or
// empty when it is not: owned by the user (or root, when rootMayOwn), and
// writable by neither its group nor others (or sticky, when stickyAllowed).
// name is put at the start of the text.
_SYSTEM_EXPORT std::string WhyNotTrusted(const std::string& name, uid_t owner, mode_t mode,
	bool rootMayOwn, bool stickyAllowed);

// Moves a refused file out of the way of the next save, keeping it as it
// is: the entry itself is renamed (a link is moved, not what it points to)
// to "<path>.refused-<local time YYYYmmdd-HHMMSS>", with "-2", "-3" ...
// when that name is taken; nothing is ever replaced. B_OK and *where (may
// be NULL), or the status of the failed rename.
_SYSTEM_EXPORT status_t SetAsideRefused(const char* path, std::string* where);

// Tells a refusal on standard error, "<program>: <path> is not read:
// <reason>", once per process for the same path and reason, so that a file
// read again and again is complained about once.
_SYSTEM_EXPORT void TellRefusal(const char* path, const std::string& reason);

}  // namespace BPrivate

#endif  // _USER_FILE_H

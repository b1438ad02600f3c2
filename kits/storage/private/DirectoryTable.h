// The table that turns an entry_ref's directory (device and inode numbers)
// back into a path, since Linux cannot open a directory by its inode.
//
// Each process keeps the directories it has made refs for; the session
// shares them through the runtime directory's "refs" folder, one symbolic
// link per directory named "<device>-<inode>" (written atomically by the
// first team that makes a ref of it, replaced when it names another
// directory by now). What a link says is only a hint: a path is given back
// only once stat() finds that very device and inode there, so a stale or
// wrong link can never lead elsewhere.
//
// Threading: safe from any thread.
#ifndef _DIRECTORY_TABLE_H
#define _DIRECTORY_TABLE_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>

namespace BPrivate {

// Records the directory at path (absolute, its links resolved) and gives its
// numbers. The statuses of stat(); B_NOT_A_DIRECTORY.
status_t RememberDirectory(const std::string& path, dev_t* device, ino_t* inode);

// The path of the directory with those numbers; B_ENTRY_NOT_FOUND when no
// table knows it, or it has moved since.
status_t FindDirectory(dev_t device, ino_t inode, std::string* path);

}  // namespace BPrivate

#endif  // _DIRECTORY_TABLE_H

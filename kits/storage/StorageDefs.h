// Sizes of names and paths in the storage kit, in bytes, each counting the
// terminating NUL. Buffers that receive a name or a path are sized with these.
#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#define B_DEV_NAME_LENGTH 128
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH)

#endif  // _STORAGE_DEFS_H

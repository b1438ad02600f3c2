// Sizes of names and paths in the storage kit, in bytes, each counting the
// terminating NUL, and the open modes of files. Buffers that receive a name
// or a path are sized with these.
#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <fcntl.h>

#define B_DEV_NAME_LENGTH 128
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH)
// A MIME type or signature, with its NUL, fits in this many bytes.
#ifndef B_MIME_TYPE_LENGTH
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)
#endif
#define B_MAX_SYMLINKS 16
static_assert(B_DEV_NAME_LENGTH == 128 && B_FILE_NAME_LENGTH == 256
		&& B_PATH_NAME_LENGTH == 1024 && B_ATTR_NAME_LENGTH == 256 && B_MIME_TYPE_LENGTH == 241
		&& B_MAX_SYMLINKS == 16,
	"the platform's name and path lengths");

// Open modes (BFile, and open() itself, as on the platform): one access
// mode with any of the others.
#define B_READ_ONLY O_RDONLY
#define B_WRITE_ONLY O_WRONLY
#define B_READ_WRITE O_RDWR
#define B_FAIL_IF_EXISTS O_EXCL
#define B_CREATE_FILE O_CREAT
#define B_ERASE_FILE O_TRUNC
#define B_OPEN_AT_END O_APPEND

#endif  // _STORAGE_DEFS_H

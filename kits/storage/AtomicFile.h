// Replacing a file whole: a reader, and the disk after a crash at any
// moment, hold the old file or the new one, never a mix. This is the
// system's own helper, not the platform's API; every file the system
// writes for later (settings, the shelf's save file, the application
// database, runtime entries, screenshots, built resources) goes through it.
//
// The one rule: the data goes to a new temporary file beside the target,
// "<path>.tmp-<pid>-<n>" (created exclusively, not following a link), is
// written whole, synced, renamed over the target, and then the directory is
// synced, which makes the rename itself durable. A process that dies leaves
// at most its temporary file; the pid in its name tells who made it.
//
// Threading: an AtomicFile is used by one thread at a time; the functions
// are safe from any thread.
#ifndef _ATOMIC_FILE_H
#define _ATOMIC_FILE_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>

namespace BPrivate {

class _SYSTEM_EXPORT AtomicFile {
public:
	AtomicFile() = default;
	// Abandon()s a file that was not committed.
	~AtomicFile();

	AtomicFile(const AtomicFile&) = delete;
	AtomicFile& operator=(const AtomicFile&) = delete;

	// Creates the temporary file for path, with mode (before the umask).
	// B_BAD_VALUE for a NULL or empty path, B_BUSY when one is open, or the
	// file system's status (B_ENTRY_NOT_FOUND for a missing folder ...).
	status_t Open(const char* path, mode_t mode = 0600);
	// Writes all of the bytes, or fails with the status of the write that
	// failed (B_DEVICE_FULL ...). B_NO_INIT when not open.
	status_t Write(const void* data, size_t size);
	// The temporary file's descriptor (-1 when not open): for fstat, or for
	// a writer of its own. Owned by the object.
	int FD() const { return fFD; }
	const std::string& TemporaryPath() const { return fTemporary; }
	// Syncs and closes the temporary file, renames it over the path and
	// syncs the directory. On a failure before the rename the target is
	// untouched and the temporary file removed; a failure to sync the
	// directory is returned although the target already holds the new data
	// (it may not survive a crash). B_NO_INIT when not open.
	status_t Commit();
	// The rename was made: the target holds what was written.
	bool Replaced() const { return fReplaced; }
	// Closes and removes the temporary file; the target is untouched.
	void Abandon();

private:
	std::string fPath;
	std::string fTemporary;
	int fFD = -1;
	bool fReplaced = false;
};

// Open, Write and Commit in one.
_SYSTEM_EXPORT status_t ReplaceFile(const char* path, const void* data, size_t size,
	mode_t mode = 0600);

// A new name for a temporary file beside path, as AtomicFile uses:
// "<path>.tmp-<pid>-<n>", unique in the process.
_SYSTEM_EXPORT std::string TemporaryPathFor(const char* path);

// write() until every byte is written, across EINTR and short writes. The
// status of the write that failed; B_IO_ERROR if one wrote nothing.
_SYSTEM_EXPORT status_t WriteFully(int fd, const void* data, size_t size);

// fsync() of the directory path names: what makes a rename, a link or a
// new file in it durable.
_SYSTEM_EXPORT status_t SyncDirectory(const char* path);

// The directory part of path ("." when it has none, "/" for one at the root).
_SYSTEM_EXPORT std::string DirectoryOf(const std::string& path);

// Makes the directory and the missing ones above it, with mode. B_OK when
// it exists; B_NOT_A_DIRECTORY when something else is in the way; the file
// system's status.
_SYSTEM_EXPORT status_t CreateDirectories(const std::string& directory, mode_t mode = 0700);

}  // namespace BPrivate

#endif  // _ATOMIC_FILE_H

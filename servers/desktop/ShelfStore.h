// ShelfStore: the Desktop shelf's save file, one flattened message as
// ShelfArchive.h describes, in the R5 format.
//
// The file is B_USER_SETTINGS_DIRECTORY/desknote/Desktop_shelf by default
// ($XDG_CONFIG_HOME/desknote/Desktop_shelf, else ~/.config/...). The
// directory is made, mode 0700, when a save needs it.
//
// Saving is atomic: the message goes to a temporary file in the same
// directory ("Desktop_shelf.tmp-<pid>-<n>", mode 0600), which is synced,
// renamed over the save file, and the directory synced too. A process killed
// at any moment leaves the previous file or the new one, never a mix;
// temporary files of processes that no longer run are removed by the next
// Load.
//
// Before each replace, the file being replaced becomes the backup,
// "Desktop_shelf.backup" (a hard link, else a copy, made under a temporary
// name and renamed), when it is good: one that this store wrote or loaded
// whole and that has not changed since, or that reads whole. A damaged
// file never replaces the backup.
//
// Loading never loses what the file holds:
// - a damaged file (it does not unflatten, is over kMaxFileSize, its
//   structure or some entries are damaged) is kept under a second name,
//   "Desktop_shelf.damaged-<local time YYYYmmdd-HHMMSS>" (with "-2", "-3"
//   ... when that name is taken): a copy, and the file stays where it is
//   until the next save replaces it; a file too large to be read is renamed
//   there instead;
// - whatever still reads of a damaged file is salvaged (ShelfArchive.h),
//   and completed with the backup: every replicant of the backup whose ID
//   the damaged file no longer holds comes back too (ShelfArchive::Merge).
// Archives come back exactly as they went in (the same flattened bytes),
// whether or not the code that made them can still be loaded.
//
// Threading: the object holds the path and what it knows of the file it
// last wrote or read (under its own lock); Load and Save may be called from
// any thread. Two Saves at the same time each write a whole file and the
// last rename wins.
#ifndef SHELF_STORE_H
#define SHELF_STORE_H

#include "ShelfArchive.h"
#include "ShelfContents.h"

#include <String.h>
#include <SupportDefs.h>

#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

class BMessage;
class BPath;

class ShelfStore {
public:
	static const off_t kMaxFileSize = (off_t)256 * 1024 * 1024;

	// The default save file; see InitCheck().
	ShelfStore();
	// The save file at path (absolute, or from the working directory).
	explicit ShelfStore(const char* path);
	// A copy has the same path, and knows nothing yet of the file.
	ShelfStore(const ShelfStore& other);
	ShelfStore& operator=(const ShelfStore& other);

	// B_OK, or why the default path is not known (find_directory's
	// status) or B_BAD_VALUE for a NULL or empty path.
	status_t InitCheck() const { return fInitStatus; }
	const char* Path() const { return fPath.String(); }
	// The previous good save file: Path() + ".backup".
	const char* BackupPath() const { return fBackupPath.String(); }

	// Reads the contents (reset to an empty shelf first). Returns:
	//   B_OK                everything was read (mended IDs and counter are
	//                       reported, not failures)
	//   B_ENTRY_NOT_FOUND   there is no save file: an empty shelf, whatever
	//                       the backup holds (removing the file is how a
	//                       user clears the Desktop; saves never do)
	//   B_BAD_DATA          the file or some entries were damaged: what
	//                       could be read, completed from the backup, and
	//                       report says what was set aside, what was
	//                       skipped and what came from the backup
	//   B_IS_A_DIRECTORY, B_BAD_TYPE  the path is not a regular file
	//   B_NOT_ALLOWED       someone else could have placed or changed the
	//                       file (UserFile.h): not read, but renamed aside
	//                       as it is, and why is told on standard error
	//   B_NO_INIT, B_PERMISSION_DENIED, B_IO_ERROR ...
	// report may be NULL. bytes (may be NULL) receives what the save file
	// holds once Load returns: the bytes read, or none when there is no
	// file, it cannot be read, it is over kMaxFileSize or it was moved aside.
	// Load never writes the save file or the backup.
	status_t Load(BPrivate::ShelfContents* contents, BPrivate::ShelfLoadReport* report = NULL,
		std::vector<char>* bytes = NULL) const;
	// Writes the contents atomically, the file replaced becoming the
	// backup when it is good. B_NO_INIT; B_DEVICE_FULL,
	// B_PERMISSION_DENIED, B_READ_ONLY_DEVICE ... from the file system; on
	// error the previous file is untouched. A backup that cannot be made
	// does not stop the save.
	status_t Save(const BPrivate::ShelfContents& contents) const;
	// The same for a save message already flattened (size bytes), written
	// as it is.
	status_t SaveFlattened(const char* data, size_t size) const;

	// Makes the save file's directory (and its parents), mode 0700, when it
	// is missing. B_NO_INIT, B_NOT_A_DIRECTORY, the file system's status.
	status_t MakeDirectory() const;

	// B_USER_SETTINGS_DIRECTORY/desknote/Desktop_shelf.
	static status_t GetDefaultPath(BPath* path);

private:
	void RemoveStaleTemporaries() const;
	status_t SetAside(const char* data, size_t size, bool move, BString* where) const;
	void CompleteFromBackup(const BMessage& damaged, BPrivate::ShelfContents* contents,
		BPrivate::ShelfLoadReport* report) const;
	void KeepBackup() const;
	bool IsGoodFile() const;
	void Know(const struct stat& file, bool good) const;

	BString fPath;
	BString fBackupPath;
	status_t fInitStatus;

	// The file this store last wrote or read, and whether it read whole.
	mutable std::mutex fKnownLock;
	mutable bool fKnows;
	mutable struct stat fKnown;
	mutable bool fKnownGood;
};

#endif  // SHELF_STORE_H

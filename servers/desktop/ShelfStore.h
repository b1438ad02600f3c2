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
// Loading never loses what the file holds:
// - a file that does not unflatten, is over kMaxFileSize or whose structure
//   is damaged is renamed aside, to "Desktop_shelf.damaged-<local time
//   YYYYmmdd-HHMMSS>" (with "-2", "-3" ... when that name is taken), before
//   the next save would replace it;
// - a file with damaged entries is copied aside under the same kind of
//   name, and stays where it is;
// and the contents that could be read are returned. Archives come back
// exactly as they went in (the same flattened bytes), whether or not the
// code that made them can still be loaded.
//
// Threading: the object only holds the path; Load and Save may be called
// from any thread. Two Saves at the same time each write a whole file and
// the last rename wins.
#ifndef SHELF_STORE_H
#define SHELF_STORE_H

#include "ShelfArchive.h"
#include "ShelfContents.h"

#include <String.h>
#include <SupportDefs.h>

#include <vector>

class BPath;

class ShelfStore {
public:
	static const off_t kMaxFileSize = (off_t)256 * 1024 * 1024;

	// The default save file; see InitCheck().
	ShelfStore();
	// The save file at path (absolute, or from the working directory).
	explicit ShelfStore(const char* path);

	// B_OK, or why the default path is not known (find_directory's
	// status) or B_BAD_VALUE for a NULL or empty path.
	status_t InitCheck() const { return fInitStatus; }
	const char* Path() const { return fPath.String(); }

	// Reads the contents (reset to an empty shelf first). Returns:
	//   B_OK                everything was read (mended IDs and counter are
	//                       reported, not failures)
	//   B_ENTRY_NOT_FOUND   there is no save file: an empty shelf
	//   B_BAD_DATA          the file or some entries were damaged: what
	//                       could be read, and report says what was set
	//                       aside and what was skipped
	//   B_IS_A_DIRECTORY, B_BAD_TYPE  the path is not a regular file
	//   B_NOT_ALLOWED       someone else could have placed or changed the
	//                       file (UserFile.h): not read, but renamed aside
	//                       as it is, and why is told on standard error
	//   B_NO_INIT, B_PERMISSION_DENIED, B_IO_ERROR ...
	// report may be NULL. bytes (may be NULL) receives what the save file
	// holds once Load returns: the bytes read, or none when there is no
	// file, it cannot be read, it is over kMaxFileSize or it was moved aside.
	status_t Load(ShelfContents* contents, ShelfLoadReport* report = NULL,
		std::vector<char>* bytes = NULL) const;
	// Writes the contents atomically. B_NO_INIT; B_DEVICE_FULL,
	// B_PERMISSION_DENIED, B_READ_ONLY_DEVICE ... from the file system; on
	// error the previous file is untouched.
	status_t Save(const ShelfContents& contents) const;
	// The same for a save message already flattened (size bytes), written
	// as it is.
	status_t SaveFlattened(const char* data, size_t size) const;

	// B_USER_SETTINGS_DIRECTORY/desknote/Desktop_shelf.
	static status_t GetDefaultPath(BPath* path);

private:
	void RemoveStaleTemporaries() const;
	status_t SetAside(const char* data, size_t size, bool move, BString* where) const;

	BString fPath;
	status_t fInitStatus;
};

#endif  // SHELF_STORE_H

// entry_ref and BEntry: an entry (a name in a directory) of the file system.
//
// An entry_ref names an entry by its directory's device and inode numbers
// and its leaf name, so that it stays the same when the directory is moved
// or renamed; it is what messages carry (BMessage::AddRef, B_REFS_RECEIVED)
// and what the platform's calls take. The entry itself need not exist.
//
// Linux cannot open a directory by its inode, so the kits keep a table of
// the directories that refs were made for: this process's own, and the
// session's (one symbolic link per directory in the runtime directory's
// "refs" folder, written by whichever team made a ref of it first). A ref
// resolves (BEntry, BPath, BFile) when its directory is in the table and
// still has the same device and inode; otherwise B_ENTRY_NOT_FOUND. A ref of
// "/" has the name ".".
//
// A BEntry holds the absolute path of one entry, with the entry's leaf not
// followed (unless traverse asks it: then a symbolic link leads to what it
// names). Statuses: B_NO_INIT before SetTo, B_BAD_VALUE for NULL or empty
// arguments, B_ENTRY_NOT_FOUND when the directory does not exist (or a ref
// does not resolve), B_NAME_TOO_LONG, or the system's error.
//
// Threading: one thread uses an object at a time; the tables are locked.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <Statable.h>
#include <StorageDefs.h>
#include <String.h>
#include <SupportDefs.h>

#include <sys/types.h>

class BPath;

struct _EXPORT entry_ref {
	// device -1, directory -1, name NULL.
	entry_ref();
	// Copies name (which may be NULL).
	entry_ref(dev_t device, ino_t directory, const char* name);
	entry_ref(const entry_ref& other);
	~entry_ref();

	// Replaces the name with a copy; B_NO_MEMORY.
	status_t set_name(const char* name);

	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const;
	entry_ref& operator=(const entry_ref& other);

	dev_t device;
	ino_t directory;
	char* name;  // owned, NULL or NUL-terminated
};

// Orders refs by device, directory and name.
_EXPORT bool operator<(const entry_ref& a, const entry_ref& b);

// The ref of the entry at path (relative paths from the working directory);
// the leaf is not followed and need not exist, its directory must.
_EXPORT status_t get_ref_for_path(const char* path, entry_ref* ref);

class _EXPORT BEntry : public BStatable {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	status_t InitCheck() const;
	// Whether something is at the entry now.
	bool Exists() const;
	// lstat of the entry (stat when it was set with traverse).
	virtual status_t GetStat(struct stat* st) const;

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// The directory that holds the entry; B_ENTRY_NOT_FOUND for "/".
	status_t GetParent(BEntry* entry) const;
	// Copies the leaf name, with its NUL, into a buffer of
	// B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;

	// Renames the entry within its directory (path without a slash) or
	// moves it (path relative to the entry's directory, or absolute). An
	// existing entry there is replaced only with clobber (B_FILE_EXISTS).
	// The object then names the new entry.
	status_t Rename(const char* path, bool clobber = false);
	// Removes the entry (a file, link or empty directory); the object
	// stays set to the now abstract entry.
	status_t Remove();

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const;
	BEntry& operator=(const BEntry& other);

private:
	BString fPath;  // absolute, clean; the leaf not followed
	bool fTraverse;
	status_t fCStatus;
};

#endif  // _ENTRY_H

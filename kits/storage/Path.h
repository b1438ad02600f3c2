// BPath: an absolute path name in the file system.
//
// A path is always kept absolute and clean: a relative path is taken from the
// current working directory, and ".", "..", repeated and trailing slashes are
// resolved in the text itself ("/a/b/../c" is "/a/c"), without looking at the
// disk. Asking for normalisation also resolves symbolic links in the
// directory part, which then has to exist. The leaf itself never has to exist.
//
// A path holds at most B_PATH_NAME_LENGTH - 1 bytes, and each component at
// most B_FILE_NAME_LENGTH - 1; longer ones give B_NAME_TOO_LONG.
//
// A path flattens as the platform's do: the entry_ref of the entry it names
// (B_REF_TYPE, see BMessage::AddRef), so the entry's directory must exist.
//
// Threading: a path is not locked; one thread uses it at a time.
#ifndef _PATH_H
#define _PATH_H

#include <Flattenable.h>
#include <StorageDefs.h>
#include <String.h>
#include <SupportDefs.h>

class BEntry;
struct entry_ref;

class _EXPORT BPath : public BFlattenable {
public:
	// An uninitialised path: InitCheck() is B_NO_INIT and Path() NULL.
	BPath();
	// As SetTo(); see InitCheck() for the result.
	BPath(const char* dir, const char* leaf = NULL, bool normalize = false);
	// The path of the entry; B_ENTRY_NOT_FOUND when the ref does not
	// resolve (see Entry.h).
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const BPath& other);
	virtual ~BPath();

	// B_OK once a path is set, or why the last SetTo() failed.
	status_t InitCheck() const;

	// Sets the path to dir, with leaf (a relative path, may be NULL) appended.
	// B_BAD_VALUE for a NULL or empty dir or an absolute leaf,
	// B_NAME_TOO_LONG, or, when normalising, the error of resolving the
	// directory part (B_ENTRY_NOT_FOUND when it does not exist). On failure
	// the path is unset and InitCheck() reports the error.
	status_t SetTo(const char* dir, const char* leaf = NULL, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	// Forgets the path: InitCheck() becomes B_NO_INIT.
	void Unset();

	// Appends a relative path. B_NO_INIT when no path is set; B_BAD_VALUE
	// for a NULL, empty or absolute path; otherwise as SetTo(). On failure
	// the path stays as it was.
	status_t Append(const char* path, bool normalize = false);

	// The path, or NULL when none is set. Owned by this object; valid until
	// the path changes.
	const char* Path() const;
	// The last component ("" for "/"), or NULL when no path is set. Points
	// into Path().
	const char* Leaf() const;
	// Sets *parent to the directory that holds this path; parent may be this
	// object. B_BAD_VALUE for NULL, B_NO_INIT when no path is set,
	// B_ENTRY_NOT_FOUND for "/" (parent is then unset).
	status_t GetParent(BPath* parent) const;

	// Equal when both name the same text, or both are unset.
	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const;
	bool operator!=(const char* path) const;
	BPath& operator=(const BPath& other);
	// As SetTo(path).
	BPath& operator=(const char* path);

	virtual bool IsFixedSize() const;
	virtual type_code TypeCode() const;
	// B_NO_INIT when no path is set, or the error of making its ref.
	virtual ssize_t FlattenedSize() const;
	virtual status_t Flatten(void* buffer, ssize_t size) const;
	virtual bool AllowsTypeCode(type_code code) const;
	virtual status_t Unflatten(type_code code, const void* buffer, ssize_t size);

private:
	BString fName;
	status_t fCStatus;
};

#endif  // _PATH_H

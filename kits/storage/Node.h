// BNode: a file or directory opened for its attributes.
//
// Attributes are named, typed values attached to a node. On Linux they are
// extended attributes in the "user." namespace:
//
// - The value of attribute <name> is stored raw in "user.<name>", so other
//   tools (getfattr, file managers) see the data itself.
// - Its type code is stored in the companion "user.be.type:<name>": four
//   bytes, the type code with its first character first (so "MSGG" reads as
//   text). An attribute without a companion, written by another tool, has
//   the type B_RAW_TYPE.
// - Names that start with "be.type:" are reserved for the companions: the
//   listing hides them and every call refuses them with B_NOT_ALLOWED.
//
// Limits: a name is at most 242 bytes when written (the companion's name must
// fit the system's 255-byte limit too), 250 bytes when read; a value at most
// 64 KiB, and the file system may allow less (ext4 keeps all the attributes of
// a node in one block, about 4 KiB: beyond that B_DEVICE_FULL).
//
// Errors of every attribute call: B_FILE_ERROR when the node is not open,
// B_BAD_VALUE for a NULL or empty name or a NULL buffer, B_NAME_TOO_LONG,
// B_ENTRY_NOT_FOUND for a missing attribute, B_UNSUPPORTED where the file
// system has no extended attributes (/proc, some network file systems),
// B_PERMISSION_DENIED, or another status from the system's errno.
//
// The node is opened with the file's own permissions: a path that names a
// symbolic link opens the node it points to. A node that cannot be read
// (mode 0200, a device) is still opened, without reading it.
//
// Threading: a node is not locked; one thread uses it at a time.
#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <StorageDefs.h>
#include <SupportDefs.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <sys/types.h>

class _EXPORT BNode {
public:
	// An unopened node: InitCheck() is B_NO_INIT.
	BNode();
	// As SetTo(); see InitCheck() for the result.
	explicit BNode(const char* path);
	// Opens the same node again (its own descriptor). The listing position
	// is not copied.
	BNode(const BNode& other);
	virtual ~BNode();

	BNode& operator=(const BNode& other);

	// B_OK once open, or why the last SetTo() failed.
	status_t InitCheck() const;

	// Opens the node at path (a file or directory, relative paths from the
	// working directory). B_BAD_VALUE for NULL or "", B_ENTRY_NOT_FOUND,
	// B_PERMISSION_DENIED ...; on failure the node is closed.
	status_t SetTo(const char* path);
	// Closes the node: InitCheck() becomes B_NO_INIT.
	void Unset();

	// The type and size in bytes of the attribute.
	status_t GetAttrInfo(const char* name, attr_info* info) const;

	// Reads up to length bytes of the value, starting offset bytes in, into
	// buffer (which may be NULL only when length is 0). Returns the number
	// of bytes read, fewer than length at the end of the value and 0 from an
	// offset at or past its end, or an error status (B_BAD_VALUE for a
	// negative offset). The type is ignored: any attribute of that name is
	// read, whatever its type.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
		size_t length) const;

	// Writes length bytes from buffer at offset and records type as the
	// attribute's type. Offset 0 replaces the whole value; a larger offset
	// writes into the existing value (a gap is filled with zeros) and keeps
	// what lies past the written bytes. Returns length, or an error status;
	// on error the attribute is as it was.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
		size_t length);

	// Removes the attribute with its type.
	status_t RemoveAttr(const char* name);

	// The names of the node's attributes, one per call, copied with their
	// NUL into buffer, which must hold B_ATTR_NAME_LENGTH bytes. The names
	// are those present at the first call after opening or RewindAttrs().
	// B_ENTRY_NOT_FOUND after the last one.
	status_t GetNextAttrName(char* buffer);
	// Starts the listing again from the first name.
	status_t RewindAttrs();

private:
	int fFd;  // -1 when not open
	bool fPathOnly;  // fFd is an O_PATH descriptor; calls go through /proc
	status_t fCStatus;
	char* fAttrNames;  // the listing taken by GetNextAttrName(), or NULL
	ssize_t fAttrNamesSize;
	ssize_t fAttrNamesOffset;
};

#endif  // _NODE_H

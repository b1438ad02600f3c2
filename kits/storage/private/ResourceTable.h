// ResourceTable: the resources of an image, as they are stored in its
// ".be_resources" section and as the resource compiler writes them.
//
// The stored form is one flattened BMessage in the platform's R5 format,
// with what 'RSRC' and four parallel arrays, one index per resource:
//
//   "type"  B_UINT32_TYPE  the resource's type code
//   "id"    B_INT32_TYPE   its id
//   "name"  B_STRING_TYPE  its name ("" for none)
//   "data"  B_RAW_TYPE     its bytes, as the program reads them (numbers in
//                          the writer's byte order, as on the platform)
//
// A message without any of the four fields holds no resources. Fields of
// other names are ignored. Within a type, ids are unique and so are names
// other than "".
//
// Ownership: entries, names and data point into the table and stay valid
// until it changes (Decode, Add, MakeEmpty) or is destroyed.
//
// Threading: one thread changes a table at a time; a table that no one
// changes may be read from any number of threads.
#ifndef _RESOURCE_TABLE_H
#define _RESOURCE_TABLE_H

#include <Message.h>
#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

// The section of an ELF image that holds its resources.
extern const char kResourceSectionName[];
// The what of the stored message.
const uint32 kResourceTableWhat = 'RSRC';

struct ResourceEntry {
	type_code type;
	int32 id;
	const char* name;  // never NULL; "" for a resource without a name
	const void* data;  // size bytes; may be unaligned
	size_t size;
};

class _SYSTEM_EXPORT ResourceTable {
public:
	ResourceTable();

	// Reads the stored form from size bytes. B_OK, or B_BAD_DATA when the
	// bytes are not exactly one such message (another format, a stated size
	// other than size, arrays of different lengths or types, a repeated id
	// or name within a type); the table is then empty. B_BAD_VALUE for NULL
	// data with a size.
	status_t Decode(const void* data, size_t size);
	// The stored form of the table, replacing *blob.
	status_t Encode(std::vector<uint8>* blob) const;

	// Adds a copy of a resource. B_NAME_IN_USE when its type already has
	// that id or that (non-empty) name; B_BAD_VALUE for a NULL name, or NULL
	// data with a size.
	status_t Add(type_code type, int32 id, const char* name, const void* data, size_t size);
	void MakeEmpty();

	int32 CountEntries() const { return (int32)fEntries.size(); }
	// NULL outside 0 .. CountEntries() - 1.
	const ResourceEntry* EntryAt(int32 index) const;
	// NULL when there is no such resource; a NULL or empty name finds none.
	const ResourceEntry* Find(type_code type, int32 id) const;
	const ResourceEntry* Find(type_code type, const char* name) const;

private:
	status_t _Index();

	BMessage fMessage;
	std::vector<ResourceEntry> fEntries;
};

}  // namespace BPrivate

#endif  // _RESOURCE_TABLE_H

// BResources: the resources of an executable or shared object, read from
// the file on disk.
//
// A resource is a block of bytes identified by a type code and an id, with
// an optional name. Our images keep theirs in an ELF section named
// ".be_resources", which the resource compiler (tools/rescomp) writes and
// desknote_add_resources() (cmake/Resources.cmake) links into the image;
// docs/architecture.md, "Resources", gives the layout. The set is read-only.
//
// The whole section is read into memory when the object is set, so later
// calls neither touch the file nor fail because it changed. An image without
// the section has no resources: SetTo() gives B_OK and CountResources() 0.
// A file whose headers or section are damaged gives an error and no
// resources, never a crash.
//
// Ownership: the pointers that LoadResource() and GetResourceInfo() hand out
// point into the object and stay valid until it is set again, unset or
// destroyed. Do not free them.
//
// Threading: not locked. SetTo(), SetToImage() and Unset() must not run
// while another thread uses the object; once set, any number of threads may
// read it.
#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <Entry.h>
#include <File.h>
#include <SupportDefs.h>

class _EXPORT BResources {
public:
	// An unset object: InitCheck() is B_NO_INIT.
	BResources();
	// As SetTo(path); see InitCheck().
	explicit BResources(const char* path);
	// As SetTo(file, clobber).
	explicit BResources(const BFile* file, bool clobber = false);
	~BResources();

	// B_OK once set, else why the last SetTo() or SetToImage() failed
	// (B_NO_INIT before either).
	status_t InitCheck() const;

	// Reads the resources of the ELF file at path (an executable or shared
	// object; "/proc/self/exe" is the running program). B_OK, with no
	// resources when the file has no resource section. Otherwise, and with
	// no resources: B_BAD_VALUE for a NULL or empty path; B_ENTRY_NOT_FOUND,
	// B_PERMISSION_DENIED, B_IS_A_DIRECTORY and the like for a file that
	// cannot be opened; B_NOT_AN_EXECUTABLE for a file that is not ELF;
	// B_UNSUPPORTED for an ELF file of another byte order; B_BAD_DATA for
	// damaged headers, a damaged resource section or one over 64 MiB.
	status_t SetTo(const char* path);
	// Reads the resources of the open file, as the platform's programs hand
	// it (BResources res(&file)): the file is read afresh through its
	// descriptor, its position untouched, and it may be closed afterwards.
	// B_BAD_VALUE for a NULL or unopened file; B_UNSUPPORTED for clobber
	// (the set is read-only); otherwise as SetTo(path).
	status_t SetTo(const BFile* file, bool clobber = false);
	// Reads the resources of the loaded image (the program or a shared
	// object) that holds the code or data at address, from that image's
	// file. B_BAD_ADDRESS when no loaded image holds the address; otherwise
	// as SetTo().
	status_t SetToImage(const void* address);
	// Drops the resources: InitCheck() becomes B_NO_INIT.
	void Unset();

	// The bytes of the resource, and their count in *size (size may be
	// NULL). NULL when there is no such resource, and for a NULL or empty
	// name.
	const void* LoadResource(type_code type, int32 id, size_t* size) const;
	const void* LoadResource(type_code type, const char* name, size_t* size) const;

	bool HasResource(type_code type, int32 id) const;
	bool HasResource(type_code type, const char* name) const;

	// The index-th resource (0 .. CountResources() - 1, in stored order):
	// its type, id, name ("" for none) and size in bytes. Every out argument
	// may be NULL. False past the end; the out arguments are then unchanged.
	bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
		size_t* size) const;
	// The index-th resource of one type, in stored order.
	bool GetResourceInfo(type_code type, int32 index, int32* id, const char** name,
		size_t* size) const;
	// The resource of that type and id, or that type and name.
	bool GetResourceInfo(type_code type, int32 id, const char** name, size_t* size) const;
	bool GetResourceInfo(type_code type, const char* name, int32* id, size_t* size) const;

	int32 CountResources() const;

private:
	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	struct Data;

	Data* fData;  // owned; never NULL
	status_t fInitStatus;
};

#endif  // _RESOURCES_H

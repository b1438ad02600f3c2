// BResources: the ".be_resources" section of an ELF image, read from disk.

#include <Resources.h>

#include "ElfSectionReader.h"
#include "ResourceTable.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <string>
#include <vector>

using BPrivate::ElfSection;
using BPrivate::ResourceEntry;
using BPrivate::ResourceTable;

namespace {

// Far more than any image's icons and strings need; a section claiming more
// is taken for damage rather than read into memory.
const size_t kMaxSectionSize = 64 * 1024 * 1024;

// Leaves the table as it came when the image has no resource section, so the caller must pass an
// empty one for that to mean "no resources".
status_t ReadResources(int fd, ResourceTable* table)
{
	ElfSection section;
	status_t status = BPrivate::FindElfSection(fd, BPrivate::kResourceSectionName, &section);
	if (status == B_NAME_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;
	// The size is a claim made by the file, so it is tested before memory is set aside for it.
	if (section.size > kMaxSectionSize)
		return B_BAD_DATA;
	std::vector<uint8> bytes;
	status = BPrivate::ReadElfSection(fd, section, &bytes);
	if (status != B_OK)
		return status;
	return table->Decode(bytes.data(), bytes.size());
}

}  // namespace

// Defined here so that the public header need not know ResourceTable.
struct BResources::Data {
	ResourceTable table;
};

BResources::BResources() : fData(new Data), fInitStatus(B_NO_INIT)
{
}

// fData exists before the body runs, which SetTo() relies on: its first step empties the table.
BResources::BResources(const char* path) : fData(new Data), fInitStatus(B_NO_INIT)
{
	SetTo(path);
}

BResources::BResources(const BFile* file, bool clobber) :
	fData(new Data),
	fInitStatus(B_NO_INIT)
{
	SetTo(file, clobber);
}

BResources::~BResources()
{
	delete fData;
}

status_t BResources::InitCheck() const
{
	return fInitStatus;
}

status_t BResources::SetTo(const char* path)
{
	// Done before the arguments are looked at, so every failure below leaves the object without
	// its former resources. It also ends the life of pointers handed out earlier.
	Unset();
	if (path == NULL || path[0] == '\0')
		return fInitStatus = B_BAD_VALUE;
	// Non-blocking, so that a FIFO given as the path cannot stall the open.
	int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return fInitStatus = status_from_errno(errno);
	status_t status = ReadResources(fd, &fData->table);
	close(fd);
	// Whatever a failed read put into the table is dropped, keeping the rule that an error status
	// goes with no resources.
	if (status != B_OK)
		fData->table.MakeEmpty();
	return fInitStatus = status;
}

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	Unset();
	if (file == NULL || file->InitCheck() != B_OK || file->fFd < 0)
		return fInitStatus = B_BAD_VALUE;
	// Tested after the file, so an unopened file with clobber set reports B_BAD_VALUE, not
	// B_UNSUPPORTED.
	if (clobber)
		return fInitStatus = B_UNSUPPORTED;
	// A descriptor of its own, so that the file's position stays where it is.
	std::string path = "/proc/self/fd/" + std::to_string(file->fFd);
	// Opening the /proc link makes a new open file description with its own offset, where dup()
	// would share the caller's. It also reaches the file if it has been renamed or deleted since.
	return SetTo(path.c_str());
}

status_t BResources::SetToImage(const void* address)
{
	Unset();
	Dl_info info;
	struct link_map* image = NULL;
	// dladdr1() returns 0 when no loaded image holds the address. The link map it stores belongs
	// to the dynamic loader and must not be freed.
	if (address == NULL
		|| dladdr1(address, &info, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP) == 0
		|| image == NULL)
		return fInitStatus = B_BAD_ADDRESS;
	// The program itself has no name in its link map.
	const char* path = image->l_name;
	if (path == NULL || path[0] == '\0')
		path = "/proc/self/exe";
	// A named image is opened again by its path, so if the file was replaced after loading, the
	// new file's resources are read.
	return SetTo(path);
}

void BResources::Unset()
{
	fData->table.MakeEmpty();
	fInitStatus = B_NO_INIT;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* size) const
{
	// When nothing is found, *size keeps its old value; callers have to test the returned pointer
	// first.
	const ResourceEntry* entry = fData->table.Find(type, id);
	if (entry == NULL)
		return NULL;
	if (size != NULL)
		*size = entry->size;
	return entry->data;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* size) const
{
	const ResourceEntry* entry = fData->table.Find(type, name);
	if (entry == NULL)
		return NULL;
	if (size != NULL)
		*size = entry->size;
	return entry->data;
}

bool BResources::HasResource(type_code type, int32 id) const
{
	return fData->table.Find(type, id) != NULL;
}

bool BResources::HasResource(type_code type, const char* name) const
{
	return fData->table.Find(type, name) != NULL;
}

namespace {

// Shared end of the GetResourceInfo() overloads, which pass NULL for what their caller already
// supplied. Nothing is written for a NULL entry, and *name points into the table's entry, not to a
// copy.
bool Report(const ResourceEntry* entry, type_code* type, int32* id, const char** name,
	size_t* size)
{
	if (entry == NULL)
		return false;
	if (type != NULL)
		*type = entry->type;
	if (id != NULL)
		*id = entry->id;
	if (name != NULL)
		*name = entry->name;
	if (size != NULL)
		*size = entry->size;
	return true;
}

}  // namespace

bool BResources::GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
	size_t* size) const
{
	return Report(fData->table.EntryAt(index), type, id, name, size);
}

bool BResources::GetResourceInfo(type_code type, int32 index, int32* id, const char** name,
	size_t* size) const
{
	// A negative index could not count down to 0 in the loop, so it is refused before the scan.
	if (index < 0)
		return false;
	for (int32 i = 0; i < fData->table.CountEntries(); i++) {
		const ResourceEntry* entry = fData->table.EntryAt(i);
		// The && matters: index drops just for entries of the wanted type. With stored types A, B,
		// A and index 1 for A, the first entry lowers it to 0, the second is passed over and the
		// third is reported.
		if (entry->type == type && index-- == 0)
			return Report(entry, NULL, id, name, size);
	}
	return false;
}

bool BResources::GetResourceInfo(type_code type, int32 id, const char** name,
	size_t* size) const
{
	return Report(fData->table.Find(type, id), NULL, NULL, name, size);
}

bool BResources::GetResourceInfo(type_code type, const char* name, int32* id,
	size_t* size) const
{
	return Report(fData->table.Find(type, name), NULL, id, NULL, size);
}

int32 BResources::CountResources() const
{
	// Unset() and a failed SetTo() empty the table, so no status check is needed to give 0 then.
	return fData->table.CountEntries();
}

// BPath: paths of entry_refs and entries, and the flattened form (the
// entry's ref).

#include <Path.h>

#include <Entry.h>

#include <string.h>

#include <string>

namespace {

// int32 device, int64 directory, the name with its NUL.
const size_t kRefHeaderSize = 12;

}  // namespace

BPath::BPath(const entry_ref* ref) : fCStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry) : fCStatus(B_NO_INIT)
{
	SetTo(entry);
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == NULL) {
		Unset();
		// Unset() leaves B_NO_INIT behind, so the real reason has to be stored after it.
		return fCStatus = B_BAD_VALUE;
	}
	BEntry entry(ref);
	return SetTo(&entry);
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == NULL) {
		Unset();
		return fCStatus = B_BAD_VALUE;
	}
	if (entry->InitCheck() != B_OK) {
		Unset();
		return fCStatus = entry->InitCheck();
	}
	return entry->GetPath(this);
}

bool BPath::IsFixedSize() const
{
	return false;
}

type_code BPath::TypeCode() const
{
	return B_REF_TYPE;
}

bool BPath::AllowsTypeCode(type_code code) const
{
	return code == B_REF_TYPE;
}

// Looks the ref up anew on each call and must agree with the layout Flatten() writes: a leaf
// "notes" takes 12 + 5 + 1 = 18 bytes.
ssize_t BPath::FlattenedSize() const
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	entry_ref ref;
	status_t status = get_ref_for_path(Path(), &ref);
	if (status != B_OK)
		return status;
	return (ssize_t)(kRefHeaderSize + strlen(ref.name) + 1);
}

status_t BPath::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return B_NO_INIT;
	entry_ref ref;
	status_t status = get_ref_for_path(Path(), &ref);
	if (status != B_OK)
		return status;
	size_t nameSize = strlen(ref.name) + 1;
	// A negative size is ruled out before the cast, which would turn it into a huge unsigned one.
	// The device gets four bytes in the flattened form, so a number above INT32_MAX is refused
	// rather than cut short.
	if (size < 0 || (size_t)size < kRefHeaderSize + nameSize
		|| (uint64)ref.device > (uint64)INT32_MAX)
		return B_BAD_VALUE;
	char* out = static_cast<char*>(buffer);
	int32 device = (int32)ref.device;
	int64 directory = (int64)ref.directory;
	// Copied bytewise because the directory starts at offset 4, where an int64 need not be
	// aligned. Numbers are in the host's byte order, as Unflatten() reads them.
	memcpy(out, &device, 4);
	memcpy(out + 4, &directory, 8);
	memcpy(out + kRefHeaderSize, ref.name, nameSize);
	return B_OK;
}

status_t BPath::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	if (!AllowsTypeCode(code))
		return B_BAD_TYPE;
	const char* data = static_cast<const char*>(buffer);
	// The smallest form is 13 bytes, the header and the NUL of an empty name. Requiring a NUL as
	// the last byte keeps the reading of the name as a C string inside the buffer.
	if (data == NULL || size < (ssize_t)kRefHeaderSize + 1 || data[size - 1] != '\0')
		return B_BAD_VALUE;
	int32 device;
	int64 directory;
	memcpy(&device, data, 4);
	memcpy(&directory, data + 4, 8);
	entry_ref ref((dev_t)device, (ino_t)directory, data + kRefHeaderSize);
	// The checks above leave the current path alone; from here on it is replaced, and a ref that
	// does not resolve leaves its error in InitCheck().
	return SetTo(&ref);
}

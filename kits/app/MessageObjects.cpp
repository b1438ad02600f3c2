// BMessage: flattenable objects and entry_refs in fields, and the short
// forms of the unsigned finders.

#include <Message.h>

#include <Entry.h>

#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

// int32 device, int64 directory, then the name and its NUL.
const size_t kRefHeaderSize = 12;

status_t FlattenRef(const entry_ref* ref, char** data, size_t* size)
{
	if (ref == NULL || ref->name == NULL || (uint64)ref->device > (uint64)INT32_MAX)
		return B_BAD_VALUE;
	size_t nameSize = strlen(ref->name) + 1;
	char* buffer = static_cast<char*>(malloc(kRefHeaderSize + nameSize));
	if (buffer == NULL)
		return B_NO_MEMORY;
	int32 device = (int32)ref->device;
	int64 directory = (int64)ref->directory;
	memcpy(buffer, &device, 4);
	memcpy(buffer + 4, &directory, 8);
	memcpy(buffer + kRefHeaderSize, ref->name, nameSize);
	*data = buffer;
	*size = kRefHeaderSize + nameSize;
	return B_OK;
}

status_t FlattenObject(const BFlattenable* object, char** data, ssize_t* size)
{
	if (object == NULL)
		return B_BAD_VALUE;
	ssize_t needed = object->FlattenedSize();
	if (needed < 0)
		return (status_t)needed;
	// One byte at least, so that an empty form still has a buffer.
	char* buffer = static_cast<char*>(malloc(needed > 0 ? (size_t)needed : 1));
	if (buffer == NULL)
		return B_NO_MEMORY;
	status_t status = object->Flatten(buffer, needed);
	if (status != B_OK) {
		free(buffer);
		return status;
	}
	*data = buffer;
	*size = needed;
	return B_OK;
}

}  // namespace

status_t BMessage::AddFlat(const char* name, const BFlattenable* object, int32 count)
{
	char* data;
	ssize_t size;
	status_t status = FlattenObject(object, &data, &size);
	if (status != B_OK)
		return status;
	status = AddData(name, object->TypeCode(), data, size, object->IsFixedSize(), count);
	free(data);
	return status;
}

status_t BMessage::FindFlat(const char* name, BFlattenable* object) const
{
	return FindFlat(name, 0, object);
}

status_t BMessage::FindFlat(const char* name, int32 index, BFlattenable* object) const
{
	if (object == NULL)
		return B_BAD_VALUE;
	type_code type;
	status_t status = GetInfo(name, &type, (int32*)NULL);
	if (status != B_OK)
		return status;
	if (!object->AllowsTypeCode(type))
		return B_BAD_TYPE;
	const void* data;
	ssize_t size;
	status = FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	return object->Unflatten(type, data, size);
}

status_t BMessage::ReplaceFlat(const char* name, const BFlattenable* object)
{
	return ReplaceFlat(name, 0, object);
}

status_t BMessage::ReplaceFlat(const char* name, int32 index, const BFlattenable* object)
{
	char* data;
	ssize_t size;
	status_t status = FlattenObject(object, &data, &size);
	if (status != B_OK)
		return status;
	status = ReplaceData(name, object->TypeCode(), index, data, size);
	free(data);
	return status;
}

bool BMessage::HasFlat(const char* name, const BFlattenable* object) const
{
	return HasFlat(name, 0, object);
}

bool BMessage::HasFlat(const char* name, int32 index, const BFlattenable* object) const
{
	type_code type;
	return object != NULL && GetInfo(name, &type, (int32*)NULL) == B_OK
		&& object->AllowsTypeCode(type) && HasData(name, type, index);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	char* data;
	size_t size;
	status_t status = FlattenRef(ref, &data, &size);
	if (status != B_OK)
		return status;
	status = AddData(name, B_REF_TYPE, data, (ssize_t)size, false);
	free(data);
	return status;
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == NULL)
		return B_BAD_VALUE;
	const void* found;
	ssize_t size;
	status_t status = FindData(name, B_REF_TYPE, index, &found, &size);
	if (status != B_OK)
		return status;
	const char* data = static_cast<const char*>(found);
	if ((size_t)size < kRefHeaderSize + 1 || data[size - 1] != '\0')
		return B_BAD_DATA;
	int32 device;
	int64 directory;
	memcpy(&device, data, 4);
	memcpy(&directory, data + 4, 8);
	status = ref->set_name(data + kRefHeaderSize);
	if (status != B_OK)
		return status;
	ref->device = (dev_t)device;
	ref->directory = (ino_t)directory;
	return B_OK;
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	char* data;
	size_t size;
	status_t status = FlattenRef(ref, &data, &size);
	if (status != B_OK)
		return status;
	status = ReplaceData(name, B_REF_TYPE, index, data, (ssize_t)size);
	free(data);
	return status;
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::FindUInt8(const char* name, uint8* value) const
{
	return FindUInt8(name, 0, value);
}

status_t BMessage::FindUInt16(const char* name, uint16* value) const
{
	return FindUInt16(name, 0, value);
}

status_t BMessage::FindUInt32(const char* name, uint32* value) const
{
	return FindUInt32(name, 0, value);
}

status_t BMessage::FindUInt64(const char* name, uint64* value) const
{
	return FindUInt64(name, 0, value);
}

status_t BMessage::FindColor(const char* name, rgb_color* color) const
{
	return FindColor(name, 0, color);
}

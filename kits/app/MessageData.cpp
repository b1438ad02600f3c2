// BMessage's generic field operations: AddData, FindData, ReplaceData, the
// removals, renaming and the queries about fields.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"

#include <string.h>

#include <vector>

using namespace BPrivate;

namespace {

status_t check_name(const char* name, size_t* length)
{
	if (name == NULL || name[0] == '\0')
		return B_BAD_VALUE;
	size_t nameLength = strnlen(name, B_FIELD_NAME_LENGTH + 1);
	if (nameLength > B_FIELD_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*length = nameLength;
	return B_OK;
}

}  // namespace

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 count)
{
	// The count says how many values of this size will follow: room for
	// them is made now, within reason.
	if (isFixedSize && count > 1 && numBytes > 0 && (uint64)numBytes * (uint32)count <= 65536)
		_ReserveData(fDataSize + (size_t)numBytes * (uint32)count + B_FIELD_NAME_LENGTH + 16);
	return _AddItem(name, type, data, numBytes, isFixedSize, NULL);
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
	ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	if (data == NULL)
		return B_BAD_VALUE;
	const Field* field;
	status_t status = _FindField(name, type, &field);
	if (status != B_OK)
		return status;
	const char* item;
	uint32 size;
	status = _FindItem(*field, index, &item, &size);
	if (status != B_OK)
		return status;
	*data = item;
	if (numBytes != NULL)
		*numBytes = (ssize_t)size;
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data,
	ssize_t numBytes)
{
	return _ReplaceItem(name, type, 0, data, numBytes, NULL);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	return _ReplaceItem(name, type, index, data, numBytes, NULL);
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	const Field* found;
	status_t status = _FindField(name, B_ANY_TYPE, &found);
	if (status != B_OK)
		return status;
	if (index < 0 || index >= found->count)
		return B_BAD_INDEX;
	int32 fieldIndex = (int32)(found - fFields);
	if (found->count == 1) {
		_RemoveField(fieldIndex);
		return B_OK;
	}
	const char* item;
	uint32 size;
	_FindItem(*found, index, &item, &size);
	uint32 bytes = size;
	if (!found->IsFixedSize()) {
		item -= 4;
		bytes = (uint32)r5_item_size(size);
	}
	uint32 at = (uint32)(item - (fData + found->dataOffset));
	_Splice(fieldIndex, at, bytes, 0, NULL);
	fFields[fieldIndex].count--;
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	const Field* found;
	status_t status = _FindField(name, B_ANY_TYPE, &found);
	if (status != B_OK)
		return status;
	_RemoveField((int32)(found - fFields));
	return B_OK;
}

status_t BMessage::MakeEmpty()
{
	_DropIndex();
	fFieldCount = 0;
	fDataSize = 0;
	fCurrentSpecifier = -1;
	return B_OK;
}

bool BMessage::IsEmpty() const
{
	return fFieldCount == 0;
}

status_t BMessage::Rename(const char* oldName, const char* newName)
{
	size_t newLength;
	status_t status = check_name(newName, &newLength);
	if (status != B_OK)
		return status;
	const Field* found;
	status = _FindField(oldName, B_ANY_TYPE, &found);
	if (status != B_OK)
		return status;
	int32 fieldIndex = (int32)(found - fFields);
	int32 existing = _FieldIndex(newName, newLength);
	if (existing == fieldIndex)
		return B_OK;
	if (existing >= 0)
		return B_NAME_IN_USE;
	std::vector<char> name(newName, newName + newLength);

	// The values move by whole multiples of 8, so every later field keeps
	// its alignment; the splice below shifts them with the field's tail.
	Field& field = fFields[fieldIndex];
	uint32 newDataOffset = align8(field.nameOffset + (uint32)newLength + 1);
	if (newDataOffset != field.dataOffset) {
		uint32 oldDataOffset = field.dataOffset;
		uint32 oldDataSize = field.dataSize;
		// Treat the name area as part of the data for the splice, then
		// restore the field's own view of it.
		field.dataOffset = field.nameOffset;
		field.dataSize = oldDataSize + (oldDataOffset - field.nameOffset);
		status = _Splice(fieldIndex, 0, oldDataOffset - field.nameOffset,
			newDataOffset - field.nameOffset, NULL);
		fFields[fieldIndex].dataOffset = newDataOffset;
		fFields[fieldIndex].dataSize = oldDataSize;
		if (status != B_OK) {
			fFields[fieldIndex].dataOffset = oldDataOffset;
			return status;
		}
	}
	_DropIndex();
	Field& renamed = fFields[fieldIndex];
	memcpy(fData + renamed.nameOffset, name.data(), newLength);
	fData[renamed.nameOffset + newLength] = '\0';
	renamed.nameLength = (uint8)newLength;
	return B_OK;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	if (typeRequested == B_ANY_TYPE) {
		if (index >= fFieldCount)
			return B_BAD_INDEX;
		const Field& field = fFields[index];
		if (nameFound != NULL)
			*nameFound = fData + field.nameOffset;
		if (typeFound != NULL)
			*typeFound = field.type;
		if (countFound != NULL)
			*countFound = field.count;
		return B_OK;
	}
	int32 matches = 0;
	for (int32 i = 0; i < fFieldCount; i++) {
		const Field& field = fFields[i];
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		if (matches++ < index)
			continue;
		if (nameFound != NULL)
			*nameFound = fData + field.nameOffset;
		if (typeFound != NULL)
			*typeFound = field.type;
		if (countFound != NULL)
			*countFound = field.count;
		return B_OK;
	}
	return matches == 0 && typeRequested != B_ANY_TYPE ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	const Field* field;
	status_t status = _FindField(name, B_ANY_TYPE, &field);
	if (status != B_OK)
		return status;
	if (typeFound != NULL)
		*typeFound = field->type;
	if (countFound != NULL)
		*countFound = field->count;
	return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	const Field* field;
	status_t status = _FindField(name, B_ANY_TYPE, &field);
	if (status != B_OK)
		return status;
	if (typeFound != NULL)
		*typeFound = field->type;
	if (fixedSize != NULL)
		*fixedSize = field->IsFixedSize();
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	if (type == B_ANY_TYPE)
		return fFieldCount;
	int32 count = 0;
	for (int32 i = 0; i < fFieldCount; i++) {
		if (fFields[i].type == type)
			count++;
	}
	return count;
}

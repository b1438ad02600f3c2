// BMessage's field storage: the field records and the shared value buffer,
// and adding, finding and replacing single values in them.
//
// The lookup index (MessageIndex.cpp) follows: appending a field adds it,
// appending values leaves it right, a splice drops the offsets of the
// field it changes, and removing a field, copying or emptying the message
// drop it all.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageIndex.h"

#include <stdint.h>
#include <stdlib.h>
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

status_t check_value(type_code type, const void* data, ssize_t size)
{
	if (type == B_ANY_TYPE || size < 0 || (data == NULL && size > 0))
		return B_BAD_VALUE;
	if ((uint64)size > kMaxFlattenedSize)
		return B_NO_MEMORY;
	size_t typeSize = message_type_size(type);
	if (typeSize != 0 && (size_t)size != typeSize)
		return B_BAD_VALUE;
	if (type == B_STRING_TYPE && (size == 0 || ((const char*)data)[size - 1] != '\0'))
		return B_BAD_VALUE;
	return B_OK;
}

uint32 read_uint32(const char* data)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return value;
}

// Writes one variable-size item: its size, its bytes (or the flattened
// message), and zero padding.
status_t write_item(char* gap, const void* data, uint32 size, const BMessage* message)
{
	// The padding lies within the item's last eight bytes: they are zeroed
	// first, then the value is written over them.
	memset(gap + r5_item_size(size) - 8, 0, 8);
	memcpy(gap, &size, sizeof(size));
	if (message != NULL)
		return message->Flatten(gap + 4, size);
	if (size > 0)
		memcpy(gap + 4, data, size);
	return B_OK;
}

}  // namespace

void BMessage::_InitStorage()
{
	fFields = NULL;
	fFieldCount = 0;
	fFieldCapacity = 0;
	fData = NULL;
	fDataSize = 0;
	fDataCapacity = 0;
	fIndex = NULL;
}

void BMessage::_FreeStorage()
{
	_DropIndex();
	free(fFields);
	_InitStorage();
}

// The field records and the values share one allocation: the records first,
// then the values, which start 16 bytes aligned.
status_t BMessage::_Resize(int32 fieldCapacity, size_t dataCapacity)
{
	size_t oldFieldBytes = ((size_t)fFieldCapacity * sizeof(Field) + 15) & ~(size_t)15;
	size_t newFieldBytes = ((size_t)fieldCapacity * sizeof(Field) + 15) & ~(size_t)15;
	char* block = (char*)realloc(fFields, newFieldBytes + dataCapacity);
	if (block == NULL)
		return B_NO_MEMORY;
	if (newFieldBytes != oldFieldBytes && fDataSize > 0)
		memmove(block + newFieldBytes, block + oldFieldBytes, fDataSize);
	fFields = (Field*)block;
	fFieldCapacity = fieldCapacity;
	fData = block + newFieldBytes;
	fDataCapacity = (uint32)dataCapacity;
	return B_OK;
}

status_t BMessage::_ReserveData(size_t size)
{
	if (size <= fDataCapacity)
		return B_OK;
	if (size > kMaxFlattenedSize)
		return B_NO_MEMORY;
	size_t capacity = (size_t)fDataCapacity * 2;
	if (capacity < size)
		capacity = size;
	if (capacity < 64)
		capacity = 64;
	if (capacity > (size_t)kMaxFlattenedSize + 8)
		capacity = (size_t)kMaxFlattenedSize + 8;
	return _Resize(fFieldCapacity < 8 ? 8 : fFieldCapacity, capacity);
}

status_t BMessage::_ReserveFields(int32 count)
{
	if (count <= fFieldCapacity)
		return B_OK;
	int32 capacity = fFieldCapacity < 4 ? 8 : fFieldCapacity;
	while (capacity < count)
		capacity = capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
	return _Resize(capacity, fDataCapacity < 64 ? 64 : fDataCapacity);
}

status_t BMessage::_CopyFieldsFrom(const BMessage& other)
{
	_DropIndex();
	fFieldCount = 0;
	fDataSize = 0;
	if ((other.fFieldCount > fFieldCapacity || other.fDataSize > fDataCapacity)
		&& _Resize(other.fFieldCount > fFieldCapacity ? other.fFieldCount : fFieldCapacity,
			   other.fDataSize > fDataCapacity ? other.fDataSize : fDataCapacity)
			!= B_OK)
		return B_NO_MEMORY;
	if (other.fFieldCount > 0)
		memcpy(fFields, other.fFields, (size_t)other.fFieldCount * sizeof(Field));
	if (other.fDataSize > 0)
		memcpy(fData, other.fData, other.fDataSize);
	fFieldCount = other.fFieldCount;
	fDataSize = other.fDataSize;
	return B_OK;
}

status_t BMessage::_FindField(const char* name, type_code type, const Field** field) const
{
	if (name == NULL)
		return B_BAD_VALUE;
	int32 index = _FieldIndex(name, strnlen(name, B_FIELD_NAME_LENGTH + 1));
	if (index < 0)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && fFields[index].type != type)
		return B_BAD_TYPE;
	*field = &fFields[index];
	return B_OK;
}

status_t BMessage::_AppendField(const char* name, size_t nameLength, type_code type,
	uint32 itemSize)
{
	uint64 nameOffset = align8(fDataSize);
	uint64 dataOffset = align8((uint32)(nameOffset + nameLength + 1));
	if (dataOffset > kMaxFlattenedSize || fFieldCount >= kMaxFieldCount)
		return B_NO_MEMORY;
	if ((fFieldCount == fFieldCapacity && _ReserveFields(fFieldCount + 1) != B_OK)
		|| (dataOffset > fDataCapacity && _ReserveData(dataOffset) != B_OK))
		return B_NO_MEMORY;

	// The bytes between fields are never read; only the name's NUL matters.
	memcpy(fData + nameOffset, name, nameLength);
	fData[nameOffset + nameLength] = '\0';

	Field& field = fFields[fFieldCount++];
	field.type = type;
	field.count = 0;
	field.nameOffset = (uint32)nameOffset;
	field.dataOffset = (uint32)dataOffset;
	field.dataSize = 0;
	field.itemSize = itemSize;
	field.nameLength = (uint8)nameLength;
	fDataSize = (uint32)dataOffset;
	_IndexAppendedField();
	return B_OK;
}

status_t BMessage::_GrowLastField(size_t bytes, char** gap)
{
	uint64 newSize = (uint64)fDataSize + bytes;
	if (newSize > fDataCapacity
		&& (newSize > kMaxFlattenedSize || _ReserveData((size_t)newSize) != B_OK))
		return B_NO_MEMORY;
	*gap = fData + fDataSize;
	fFields[fFieldCount - 1].dataSize += (uint32)bytes;
	fDataSize = (uint32)newSize;
	return B_OK;
}

status_t BMessage::_Splice(int32 fieldIndex, uint32 at, uint32 removeSize, uint32 insertSize,
	char** gap)
{
	const Field& before = fFields[fieldIndex];
	bool last = fieldIndex == fFieldCount - 1;
	uint64 newDataSize = (uint64)before.dataSize - removeSize + insertSize;
	uint64 newDataEnd = before.dataOffset + newDataSize;
	if (newDataEnd > kMaxFlattenedSize)
		return B_NO_MEMORY;
	uint32 oldRegionEnd = last ? fDataSize : fFields[fieldIndex + 1].nameOffset;
	uint64 newRegionEnd = last ? newDataEnd : align8((uint32)newDataEnd);
	int64 shift = (int64)newRegionEnd - (int64)oldRegionEnd;
	uint64 newTotal = (uint64)((int64)fDataSize + shift);
	if (newTotal > kMaxFlattenedSize)
		return B_NO_MEMORY;
	if (shift > 0 && newTotal > fDataCapacity && _ReserveData((size_t)newTotal) != B_OK)
		return B_NO_MEMORY;

	_DropItemIndex(fieldIndex);
	// Growing may have moved the records along with the values.
	Field& field = fFields[fieldIndex];
	char* tail = fData + field.dataOffset + at + removeSize;
	size_t tailSize = field.dataSize - at - removeSize;
	char* newTail = fData + field.dataOffset + at + insertSize;
	size_t laterSize = fDataSize - oldRegionEnd;
	// Later fields move first when the field grows, last when it shrinks,
	// so that neither move overwrites bytes that the other still needs.
	if (shift > 0)
		memmove(fData + oldRegionEnd + shift, fData + oldRegionEnd, laterSize);
	memmove(newTail, tail, tailSize);
	if (shift < 0)
		memmove(fData + oldRegionEnd + shift, fData + oldRegionEnd, laterSize);

	field.dataSize = (uint32)newDataSize;
	for (int32 i = fieldIndex + 1; i < fFieldCount; i++) {
		fFields[i].nameOffset = (uint32)(fFields[i].nameOffset + shift);
		fFields[i].dataOffset = (uint32)(fFields[i].dataOffset + shift);
	}
	fDataSize = (uint32)newTotal;
	if (gap != NULL)
		*gap = fData + field.dataOffset + at;
	return B_OK;
}

void BMessage::_RemoveField(int32 fieldIndex)
{
	_DropIndex();
	const Field& field = fFields[fieldIndex];
	if (fieldIndex == fFieldCount - 1) {
		const Field* previous = fieldIndex > 0 ? &fFields[fieldIndex - 1] : NULL;
		fDataSize = previous != NULL ? previous->dataOffset + previous->dataSize : 0;
	} else {
		uint32 start = field.nameOffset;
		uint32 end = fFields[fieldIndex + 1].nameOffset;
		uint32 shift = end - start;
		memmove(fData + start, fData + end, fDataSize - end);
		for (int32 i = fieldIndex + 1; i < fFieldCount; i++) {
			fFields[i].nameOffset -= shift;
			fFields[i].dataOffset -= shift;
		}
		fDataSize -= shift;
	}
	memmove(&fFields[fieldIndex], &fFields[fieldIndex + 1],
		(size_t)(fFieldCount - fieldIndex - 1) * sizeof(Field));
	fFieldCount--;
}

status_t BMessage::_FindItem(const Field& field, int32 index, const char** data,
	uint32* size) const
{
	if (index < 0 || index >= field.count)
		return B_BAD_INDEX;
	if (field.IsFixedSize()) {
		*data = fData + field.dataOffset + (size_t)index * field.itemSize;
		*size = field.itemSize;
		return B_OK;
	}
	const char* item = index >= Index::kLinearItemCount ? _IndexedItem(field, index) : NULL;
	if (item == NULL) {
		item = fData + field.dataOffset;
		for (int32 i = 0; i < index; i++)
			item += r5_item_size(read_uint32(item));
	}
	*size = read_uint32(item);
	*data = item + 4;
	return B_OK;
}

status_t BMessage::_AddItem(const char* name, type_code type, const void* data, ssize_t size,
	bool fixedSize, const BMessage* message)
{
	size_t nameLength;
	status_t status = check_name(name, &nameLength);
	if (status != B_OK)
		return status;
	if (message == NULL) {
		status = check_value(type, data, size);
		if (status != B_OK)
			return status;
		if (type == B_MESSAGE_TYPE) {
			BMessage nested;
			if (nested.Unflatten((const char*)data, size) != B_OK)
				return B_BAD_VALUE;
			return AddMessage(name, &nested);
		}
		// The value may live in this message's own buffer, which can move.
		if (size > 0 && (const char*)data >= fData
			&& (const char*)data < fData + fDataCapacity) {
			std::vector<char> copy((const char*)data, (const char*)data + size);
			return _AddItem(name, type, copy.data(), size, fixedSize, NULL);
		}
	}

	int32 fieldIndex = _FieldIndex(name, nameLength);
	bool created = false;
	if (fieldIndex < 0) {
		if (fixedSize && size == 0)
			return B_BAD_VALUE;
		status = _AppendField(name, nameLength, type, fixedSize ? (uint32)size : 0);
		if (status != B_OK)
			return status;
		fieldIndex = fFieldCount - 1;
		created = true;
	} else {
		const Field& field = fFields[fieldIndex];
		if (field.type != type)
			return B_BAD_TYPE;
		if (field.IsFixedSize() && (uint32)size != field.itemSize)
			return B_BAD_VALUE;
		if (field.count == INT32_MAX)
			return B_NO_MEMORY;
	}

	Field& field = fFields[fieldIndex];
	size_t bytes = field.IsFixedSize() ? (size_t)size : r5_item_size((size_t)size);
	char* gap = NULL;
	if (bytes > kMaxFlattenedSize)
		status = B_NO_MEMORY;
	else if (fieldIndex == fFieldCount - 1)
		status = _GrowLastField(bytes, &gap);
	else
		status = _Splice(fieldIndex, field.dataSize, 0, (uint32)bytes, &gap);
	if (status == B_OK) {
		if (fFields[fieldIndex].IsFixedSize())
			memcpy(gap, data, (size_t)size);
		else
			status = write_item(gap, data, (uint32)size, message);
		if (status != B_OK && !created) {
			_Splice(fieldIndex, fFields[fieldIndex].dataSize - (uint32)bytes, (uint32)bytes, 0,
				NULL);
		}
	}
	if (status != B_OK) {
		if (created)
			_RemoveField(fieldIndex);
		return status;
	}
	fFields[fieldIndex].count++;
	return B_OK;
}

status_t BMessage::_ReplaceItem(const char* name, type_code type, int32 index, const void* data,
	ssize_t size, const BMessage* message)
{
	const Field* found;
	status_t status = _FindField(name, type, &found);
	if (status != B_OK)
		return status;
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	if (index < 0 || index >= found->count)
		return B_BAD_INDEX;

	std::vector<char> copy;
	if (message != NULL) {
		// Flattened aside first, so that a failure leaves the old value.
		copy.resize((size_t)size);
		status = message->Flatten(copy.data(), size);
		if (status != B_OK)
			return status;
		data = copy.data();
	} else {
		status = check_value(type, data, size);
		if (status != B_OK)
			return status;
		if (type == B_MESSAGE_TYPE) {
			BMessage nested;
			if (nested.Unflatten((const char*)data, size) != B_OK)
				return B_BAD_VALUE;
			return ReplaceMessage(name, index, &nested);
		}
		// The value may live in this message's own buffer, which can move.
		if (size > 0 && (const char*)data >= fData
			&& (const char*)data < fData + fDataCapacity) {
			copy.assign((const char*)data, (const char*)data + size);
			data = copy.data();
		}
	}

	int32 fieldIndex = (int32)(found - fFields);
	const Field& field = *found;
	if (field.IsFixedSize()) {
		if ((uint32)size != field.itemSize)
			return B_BAD_VALUE;
		memcpy(fData + field.dataOffset + (size_t)index * field.itemSize, data, (size_t)size);
		return B_OK;
	}

	const char* item;
	uint32 oldSize;
	_FindItem(field, index, &item, &oldSize);
	uint32 at = (uint32)(item - 4 - (fData + field.dataOffset));
	size_t newBytes = r5_item_size((size_t)size);
	if (newBytes > kMaxFlattenedSize)
		return B_NO_MEMORY;
	char* gap;
	status = _Splice(fieldIndex, at, (uint32)r5_item_size(oldSize), (uint32)newBytes, &gap);
	if (status != B_OK)
		return status;
	return write_item(gap, data, (uint32)size, NULL);
}

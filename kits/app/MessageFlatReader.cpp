// Reading the messages nested in a BMessage in place: they are kept
// flattened, as this code wrote them, and some questions (how deep the
// nesting goes, the property of a specifier) need no copy of them. Each
// answer walks the bytes once.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"

#include <string.h>

namespace BPrivate {

namespace {

uint32 get_uint32(const char* data)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return value;
}

}  // namespace

size_t flat_first_field(const char* message, size_t size)
{
	if (size < kR5MinMessageSize || get_uint32(message) != kR5Magic)
		return 0;
	uint8 flags = (uint8)message[16];
	size_t offset = kR5MinHeaderSize;
	if ((flags & kR5HasTarget) != 0)
		offset += 4;
	if ((flags & kR5HasReply) != 0)
		offset += 16;
	if ((flags & kR5HasSpecifierIndex) != 0)
		offset += 4;
	return offset < size ? offset : 0;
}

bool flat_next_field(const char* message, size_t size, size_t* offset, FlatField* field)
{
	size_t at = *offset;
	if (at >= size)
		return false;
	uint8 flags = (uint8)message[at++];
	if ((flags & kR5FieldValid) == 0)
		return false;
	bool mini = (flags & kR5FieldMiniData) != 0;
	size_t numberSize = mini ? 1 : 4;
	size_t headerRest = 4 + ((flags & kR5FieldSingleItem) != 0 ? 0 : numberSize) + numberSize
		+ 1;
	if (size - at < headerRest)
		return false;

	field->type = get_uint32(message + at);
	at += 4;
	field->count = 1;
	if ((flags & kR5FieldSingleItem) == 0) {
		field->count = mini ? (uint8)message[at] : (int32)get_uint32(message + at);
		at += numberSize;
	}
	field->dataSize = mini ? (uint8)message[at] : get_uint32(message + at);
	at += numberSize;
	field->nameLength = (uint8)message[at++];
	if (size - at < (size_t)field->nameLength + field->dataSize)
		return false;
	field->fixedSize = (flags & kR5FieldFixedSize) != 0;
	field->name = message + at;
	at += field->nameLength;
	field->data = message + at;
	at += field->dataSize;
	*offset = at;
	return true;
}

bool flat_item(const FlatField& field, int32 index, const char** data, uint32* size)
{
	if (index < 0 || index >= field.count || field.fixedSize)
		return false;
	const char* item = field.data;
	const char* end = field.data + field.dataSize;
	for (int32 i = 0;; i++) {
		if (end - item < 4)
			return false;
		uint32 itemSize = get_uint32(item);
		if ((size_t)(end - item - 4) < itemSize)
			return false;
		if (i == index) {
			*data = item + 4;
			*size = itemSize;
			return true;
		}
		size_t step = r5_item_size(itemSize);
		if ((size_t)(end - item) < step)
			return false;
		item += step;
	}
}

namespace {

// The deepest nesting below a message this code wrote: each nested message
// and each field header is looked at once.
int32 nesting_depth(const char* message, size_t size)
{
	int32 depth = 0;
	size_t offset = flat_first_field(message, size);
	if (offset == 0)
		return 0;
	FlatField field;
	while (flat_next_field(message, size, &offset, &field)) {
		if (field.type != B_MESSAGE_TYPE || field.fixedSize)
			continue;
		const char* item = field.data;
		const char* end = field.data + field.dataSize;
		for (int32 i = 0; i < field.count && end - item >= 4; i++) {
			uint32 itemSize = get_uint32(item);
			if ((size_t)(end - item - 4) < itemSize)
				break;
			int32 nested = 1 + nesting_depth(item + 4, itemSize);
			if (nested > depth)
				depth = nested;
			size_t step = r5_item_size(itemSize);
			if ((size_t)(end - item) < step)
				break;
			item += step;
		}
	}
	return depth;
}

}  // namespace

}  // namespace BPrivate

using namespace BPrivate;

int32 BMessage::_NestingDepth() const
{
	int32 depth = 0;
	for (int32 i = 0; i < fFieldCount; i++) {
		const Field& field = fFields[i];
		if (field.type != B_MESSAGE_TYPE)
			continue;
		const char* item = fData + field.dataOffset;
		for (int32 j = 0; j < field.count; j++) {
			uint32 size = get_uint32(item);
			int32 nested = 1 + nesting_depth(item + 4, size);
			if (nested > depth)
				depth = nested;
			item += r5_item_size(size);
		}
	}
	return depth;
}

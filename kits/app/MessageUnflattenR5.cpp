// Reading the R5 flattened format, in both byte orders (MessageFormat.h has
// the layout).

#include "MessageFormat.h"
#include "MessageReader.h"

#include <string.h>

namespace BPrivate {

namespace {

const char kSpecifiersName[] = "specifiers";

uint32 get_uint32(const uint8* data, bool swap)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return swap ? __builtin_bswap32(value) : value;
}

// One field header, as read at *at (which moves past the name).
struct R5Field {
	uint8 flags;
	type_code type;
	uint32 count;
	uint32 length;
	const char* name;
	uint8 nameLength;
};

// Reads the field header at *at, leaving *at on its data. B_OK, B_BAD_DATA,
// or 1 for the end byte (with *at past it).
status_t read_field_header(const uint8* data, size_t size, bool swap, size_t* at,
	R5Field* field)
{
	size_t offset = *at;
	if (offset >= size)
		return B_BAD_DATA;
	field->flags = data[offset++];
	if ((field->flags & kR5FieldValid) == 0) {
		*at = offset;
		return 1;
	}
	if ((field->flags & ~kR5KnownFieldFlags) != 0)
		return B_BAD_DATA;
	bool mini = (field->flags & kR5FieldMiniData) != 0;
	bool single = (field->flags & kR5FieldSingleItem) != 0;
	size_t numberSize = mini ? 1 : 4;
	size_t fieldHeader = 4 + (single ? 0 : numberSize) + numberSize + 1;
	if (offset > size - 1 || size - 1 - offset < fieldHeader)
		return B_BAD_DATA;

	field->type = get_uint32(data + offset, swap);
	offset += 4;
	field->count = 1;
	if (!single) {
		field->count = mini ? data[offset] : get_uint32(data + offset, swap);
		offset += numberSize;
	}
	field->length = mini ? data[offset] : get_uint32(data + offset, swap);
	offset += numberSize;
	field->nameLength = data[offset++];
	if (size - 1 - offset < field->nameLength)
		return B_BAD_DATA;
	field->name = (const char*)data + offset;
	offset += field->nameLength;
	if (size - 1 - offset < field->length)
		return B_BAD_DATA;
	*at = offset;
	return B_OK;
}

// The number of specifiers, read from the field headers alone; 0 when the
// fields do not read (the read proper then fails on them).
int32 count_specifiers(const uint8* data, size_t size, bool swap, size_t at)
{
	R5Field field;
	while (read_field_header(data, size, swap, &at, &field) == B_OK) {
		if (field.nameLength == strlen(kSpecifiersName)
			&& memcmp(field.name, kSpecifiersName, field.nameLength) == 0) {
			return field.type == B_MESSAGE_TYPE && field.count <= INT32_MAX ? (int32)field.count
																			: 0;
		}
		at += field.length;
	}
	return 0;
}

}  // namespace

status_t read_r5_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink)
{
	bool swap = get_uint32(data, false) == kR5SwappedMagic;
	if (size < kR5MinMessageSize)
		return B_BAD_DATA;
	uint32 flatSize = get_uint32(data + 8, swap);
	if (flatSize < kR5MinMessageSize || flatSize > size)
		return B_BAD_DATA;
	// The checksum is not checked: real writers disagree on it, and every
	// field below is checked on its own.
	size = flatSize;
	FlatHeader header;
	header.what = get_uint32(data + 12, swap);
	uint8 flags = data[16];
	if ((flags & kR5Valid) == 0 || (flags & ~kR5KnownHeaderFlags) != 0)
		return B_BAD_DATA;
	if ((flags & kR5HasSpecifierIndex) != 0 && (flags & kR5HasSpecifiers) == 0)
		return B_BAD_DATA;

	size_t at = kR5MinHeaderSize;
	size_t headerRest = ((flags & kR5HasTarget) != 0 ? 4 : 0)
		+ ((flags & kR5HasReply) != 0 ? 16 : 0) + ((flags & kR5HasSpecifierIndex) != 0 ? 4 : 0);
	// The end byte must still follow the header.
	if (size - 1 - at < headerRest)
		return B_BAD_DATA;
	if ((flags & kR5HasTarget) != 0) {
		header.target = (int32)get_uint32(data + at, swap);
		at += 4;
	}
	if ((flags & kR5HasReply) != 0) {
		header.replyPort = (int32)get_uint32(data + at, swap);
		header.replyTarget = (int32)get_uint32(data + at + 4, swap);
		header.replyTeam = (int32)get_uint32(data + at + 8, swap);
		header.preferred = data[at + 12] != 0;
		header.replyRequired = data[at + 13] != 0;
		header.replyDone = data[at + 14] != 0;
		header.isReply = data[at + 15] != 0;
		at += 16;
	}
	int32 specifierIndex = 0;
	if ((flags & kR5HasSpecifierIndex) != 0) {
		specifierIndex = (int32)get_uint32(data + at, swap);
		at += 4;
	}
	header.wasDropped = (flags & kR5WasDropped) != 0;

	// The current specifier is known before the fields are read, so that a
	// writer can lay out the header first.
	if ((flags & kR5HasSpecifiers) != 0) {
		header.specifierCount = count_specifiers(data, size, swap, at);
		if ((flags & kR5HasSpecifierIndex) != 0) {
			if (specifierIndex < -1 || specifierIndex >= header.specifierCount)
				return B_BAD_DATA;
			header.currentSpecifier = specifierIndex;
		} else
			header.currentSpecifier = header.specifierCount - 1;
	}
	status_t status = sink.Begin(header);
	if (status != B_OK)
		return status;

	while (true) {
		R5Field field;
		status = read_field_header(data, size, swap, &at, &field);
		if (status == 1)
			break;
		if (status != B_OK)
			return status;
		status = read_flat_field(sink, field.name, field.nameLength, field.type,
			(field.flags & kR5FieldFixedSize) != 0, field.count, data + at, field.length, swap,
			true, depth, trusted);
		if (status != B_OK)
			return status;
		at += field.length;
	}
	if (at != size)
		return B_BAD_DATA;
	return sink.End();
}

}  // namespace BPrivate

// Reading Haiku's native flattened format ('1FMH'), in both byte orders.
// The reader walks the field headers in order; the hash table only serves
// lookups on Haiku, but its chain links are checked as Haiku checks them.
// Fields may not share bytes of the data area, so that what is read is
// never larger than what came.

#include "MessageFormat.h"
#include "MessageReader.h"

#include <string.h>

namespace BPrivate {

namespace {

const char kSpecifiersName[] = "specifiers";

uint16 get_uint16(const uint8* data, bool swap)
{
	uint16 value;
	memcpy(&value, data, sizeof(value));
	return swap ? __builtin_bswap16(value) : value;
}

uint32 get_uint32(const uint8* data, bool swap)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return swap ? __builtin_bswap32(value) : value;
}

// The number of specifiers, from the field headers alone (fieldCount of
// them at headers, names in the dataSize bytes at area); 0 when the field
// is not there or does not read.
int32 count_specifiers(const uint8* headers, uint32 fieldCount, const uint8* area,
	uint32 dataSize, bool swap)
{
	for (uint32 i = 0; i < fieldCount; i++) {
		const uint8* header = headers + (size_t)i * kHaikuFieldHeaderSize;
		uint16 nameLength = get_uint16(header + 2, swap);
		uint32 offset = get_uint32(header + 16, swap);
		if (nameLength != sizeof(kSpecifiersName) || (uint64)offset + nameLength > dataSize
			|| memcmp(area + offset, kSpecifiersName, nameLength) != 0)
			continue;
		uint32 count = get_uint32(header + 8, swap);
		return get_uint32(header + 4, swap) == B_MESSAGE_TYPE && count <= INT32_MAX
			? (int32)count
			: 0;
	}
	return 0;
}

}  // namespace

status_t read_haiku_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink)
{
	bool swap = get_uint32(data, false) == kHaikuSwappedMagic;
	if (size < kHaikuHeaderBaseSize)
		return B_BAD_DATA;
	FlatHeader header;
	header.what = get_uint32(data + 4, swap);
	uint32 flags = get_uint32(data + 8, swap);
	int32 target = (int32)get_uint32(data + 12, swap);
	int32 currentSpecifier = (int32)get_uint32(data + 16, swap);
	int32 replyTarget = (int32)get_uint32(data + 28, swap);
	uint32 dataSize = get_uint32(data + 36, swap);
	uint32 fieldCount = get_uint32(data + 40, swap);
	uint32 tableSize = get_uint32(data + 44, swap);
	// A message passed by area keeps its data elsewhere: not in these bytes.
	if ((flags & kHaikuValid) == 0 || (flags & kHaikuPassByArea) != 0)
		return B_BAD_DATA;

	uint64 headerSize = kHaikuHeaderBaseSize + 4 * (uint64)tableSize;
	uint64 fieldsEnd = headerSize + kHaikuFieldHeaderSize * (uint64)fieldCount;
	if (fieldsEnd + dataSize > size || fieldCount > (uint32)kMaxFieldCount)
		return B_BAD_DATA;
	const uint8* headers = data + headerSize;
	const uint8* area = data + fieldsEnd;

	header.target = target;
	header.preferred = target == -2;
	header.replyPort = (int32)get_uint32(data + 24, swap);
	header.replyTarget = replyTarget;
	header.replyTeam = (int32)get_uint32(data + 32, swap);
	header.replyRequired = (flags & kHaikuReplyRequired) != 0;
	header.replyDone = (flags & kHaikuReplyDone) != 0;
	header.isReply = (flags & kHaikuIsReply) != 0;
	header.wasDropped = (flags & kHaikuWasDropped) != 0;
	if ((flags & kHaikuHasSpecifiers) != 0) {
		header.specifierCount = count_specifiers(headers, fieldCount, area, dataSize, swap);
		if (currentSpecifier < -1 || currentSpecifier >= header.specifierCount)
			return B_BAD_DATA;
		header.currentSpecifier = currentSpecifier;
	}
	status_t status = sink.Begin(header);
	if (status != B_OK)
		return status;

	uint64 used = 0;
	for (uint32 i = 0; i < fieldCount; i++) {
		const uint8* field = headers + (size_t)i * kHaikuFieldHeaderSize;
		uint16 fieldFlags = get_uint16(field, swap);
		uint16 nameLength = get_uint16(field + 2, swap);
		type_code type = get_uint32(field + 4, swap);
		uint32 count = get_uint32(field + 8, swap);
		uint32 valuesSize = get_uint32(field + 12, swap);
		uint32 offset = get_uint32(field + 16, swap);
		int32 next = (int32)get_uint32(field + 20, swap);
		if ((fieldFlags & kHaikuFieldValid) == 0 || (fieldFlags & ~kHaikuKnownFieldFlags) != 0)
			return B_BAD_DATA;
		if (next < -1 || next >= (int64)fieldCount)
			return B_BAD_DATA;
		if (nameLength < 2 || (uint64)offset + nameLength + valuesSize > dataSize)
			return B_BAD_DATA;
		// Fields that overlapped could make a message many times the size
		// of its bytes.
		used += (uint64)nameLength + valuesSize;
		if (used > dataSize)
			return B_BAD_DATA;
		const char* name = (const char*)area + offset;
		if (name[nameLength - 1] != '\0')
			return B_BAD_DATA;
		status = read_flat_field(sink, name, nameLength - 1u, type,
			(fieldFlags & kHaikuFieldFixedSize) != 0, count, area + offset + nameLength,
			valuesSize, swap, false, depth, trusted);
		if (status != B_OK)
			return status;
	}
	return sink.End();
}

}  // namespace BPrivate

// Reading Haiku's native flattened format ('1FMH'), in both byte orders.
// The reader walks the field headers in order; the hash table only serves
// lookups on Haiku, but its chain links are checked as Haiku checks them.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"

#include <string.h>

using namespace BPrivate;

namespace {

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

}  // namespace

status_t BMessage::_UnflattenHaiku(const uint8* data, size_t size, int32 depth, bool trusted)
{
	bool swap = get_uint32(data, false) == kHaikuSwappedMagic;
	if (size < kHaikuHeaderBaseSize)
		return B_BAD_DATA;
	uint32 newWhat = get_uint32(data + 4, swap);
	uint32 flags = get_uint32(data + 8, swap);
	int32 target = (int32)get_uint32(data + 12, swap);
	int32 currentSpecifier = (int32)get_uint32(data + 16, swap);
	int32 replyPort = (int32)get_uint32(data + 24, swap);
	int32 replyTarget = (int32)get_uint32(data + 28, swap);
	int32 replyTeam = (int32)get_uint32(data + 32, swap);
	uint32 dataSize = get_uint32(data + 36, swap);
	uint32 fieldCount = get_uint32(data + 40, swap);
	uint32 tableSize = get_uint32(data + 44, swap);
	// A message passed by area keeps its data elsewhere: not in these bytes.
	if ((flags & kHaikuValid) == 0 || (flags & kHaikuPassByArea) != 0)
		return B_BAD_DATA;

	uint64 headerSize = kHaikuHeaderBaseSize + 4 * (uint64)tableSize;
	uint64 fieldsEnd = headerSize + kHaikuFieldHeaderSize * (uint64)fieldCount;
	if (fieldsEnd + dataSize > size || fieldCount > INT32_MAX)
		return B_BAD_DATA;
	const uint8* area = data + fieldsEnd;
	if (_ReserveFields((int32)fieldCount) != B_OK)
		return B_NO_MEMORY;

	for (uint32 i = 0; i < fieldCount; i++) {
		const uint8* header = data + headerSize + (size_t)i * kHaikuFieldHeaderSize;
		uint16 fieldFlags = get_uint16(header, swap);
		uint16 nameLength = get_uint16(header + 2, swap);
		type_code type = get_uint32(header + 4, swap);
		uint32 count = get_uint32(header + 8, swap);
		uint32 valuesSize = get_uint32(header + 12, swap);
		uint32 offset = get_uint32(header + 16, swap);
		int32 next = (int32)get_uint32(header + 20, swap);
		if ((fieldFlags & kHaikuFieldValid) == 0 || (fieldFlags & ~kHaikuKnownFieldFlags) != 0)
			return B_BAD_DATA;
		if (next < -1 || next >= (int64)fieldCount)
			return B_BAD_DATA;
		if (nameLength < 2 || (uint64)offset + nameLength + valuesSize > dataSize)
			return B_BAD_DATA;
		const char* name = (const char*)area + offset;
		if (name[nameLength - 1] != '\0')
			return B_BAD_DATA;
		status_t status = _AppendFlatField(name, nameLength - 1u, type,
			(fieldFlags & kHaikuFieldFixedSize) != 0, count, area + offset + nameLength,
			valuesSize, swap, false, depth, trusted);
		if (status != B_OK)
			return status;
	}

	fTarget = target;
	fPreferred = target == -2;
	fReplyPort = replyPort;
	fReplyTarget = replyTarget;
	fReplyPreferred = replyTarget == -2;
	fReplyTeam = replyTeam;
	fReplyRequired = (flags & kHaikuReplyRequired) != 0;
	fReplyDone = (flags & kHaikuReplyDone) != 0;
	fIsReply = (flags & kHaikuIsReply) != 0;
	fWasDropped = (flags & kHaikuWasDropped) != 0;
	fCurrentSpecifier = -1;
	if ((flags & kHaikuHasSpecifiers) != 0) {
		if (currentSpecifier < -1 || currentSpecifier >= _SpecifierCount())
			return B_BAD_DATA;
		fCurrentSpecifier = currentSpecifier;
	}
	what = newWhat;
	return B_OK;
}

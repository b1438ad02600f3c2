// CanonicalWriter: a message read from any format, written as this code
// flattens it (the layout choices mirror MessageFlatten.cpp).

#include "MessageCanonicalWriter.h"

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageIndex.h"

#include <string.h>

#include <new>

namespace BPrivate {

namespace {

const char kSpecifiersName[] = "specifiers";

void put_uint32(char* out, uint32 value)
{
	memcpy(out, &value, sizeof(value));
}

}  // namespace

status_t CanonicalWriter::Begin(const FlatHeader& header)
{
	bool hasTarget = header.target != -1 || header.preferred;
	bool hasReply = header.replyTeam >= 0 || header.isReply || header.preferred;
	bool hasSpecifiers = header.currentSpecifier >= 0
		&& header.currentSpecifier < header.specifierCount;
	bool hasIndex = hasSpecifiers && header.currentSpecifier != header.specifierCount - 1;
	uint8 flags = kR5Valid;
	fHeaderSize = kR5MinHeaderSize;
	if (hasTarget) {
		flags |= kR5HasTarget;
		fHeaderSize += 4;
	}
	if (hasReply) {
		flags |= kR5HasReply;
		fHeaderSize += 16;
	}
	if (hasSpecifiers)
		flags |= kR5HasSpecifiers;
	if (hasIndex) {
		flags |= kR5HasSpecifierIndex;
		fHeaderSize += 4;
	}
	if (header.wasDropped)
		flags |= kR5WasDropped;
	fSpecifierCount = header.specifierCount;

	fStart = fOut.Size();
	char* out = fOut.Grow(fHeaderSize);
	if (out == NULL)
		return B_NO_MEMORY;
	put_uint32(out, kR5Magic);
	put_uint32(out + 4, 0);
	put_uint32(out + 8, 0);
	put_uint32(out + 12, header.what);
	out[16] = (char)flags;
	out += kR5MinHeaderSize;
	if (hasTarget) {
		put_uint32(out, (uint32)header.target);
		out += 4;
	}
	if (hasReply) {
		put_uint32(out, (uint32)header.replyPort);
		put_uint32(out + 4, (uint32)header.replyTarget);
		put_uint32(out + 8, (uint32)header.replyTeam);
		out[12] = header.preferred ? 1 : 0;
		out[13] = header.replyRequired ? 1 : 0;
		out[14] = header.replyDone ? 1 : 0;
		out[15] = header.isReply ? 1 : 0;
		out += 16;
	}
	if (hasIndex)
		put_uint32(out, (uint32)header.currentSpecifier);
	return B_OK;
}

status_t CanonicalWriter::BeginField(const char* name, size_t nameLength, type_code type,
	uint32 itemSize, uint32 count)
{
	if (fFieldCount >= (uint32)kMaxFieldCount)
		return B_BAD_DATA;
	fFieldCount++;
	try {
		if (!_AddName(name, nameLength))
			return B_BAD_DATA;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (nameLength == strlen(kSpecifiersName) && memcmp(name, kSpecifiersName, nameLength) == 0)
		fSpecifiersSeen = type == B_MESSAGE_TYPE ? (int32)count : 0;

	// The long form first; EndField makes it short when the values fit.
	uint8 flags = kR5FieldValid;
	if (itemSize != 0)
		flags |= kR5FieldFixedSize;
	if (count == 1)
		flags |= kR5FieldSingleItem;
	size_t headerSize = 1 + 4 + (count != 1 ? 4 : 0) + 4 + 1 + nameLength;
	fFieldStart = fOut.Size();
	char* out = fOut.Grow(headerSize);
	if (out == NULL)
		return B_NO_MEMORY;
	*out++ = (char)flags;
	put_uint32(out, type);
	out += 4;
	if (count != 1) {
		put_uint32(out, count);
		out += 4;
	}
	put_uint32(out, 0);
	out += 4;
	*out++ = (char)nameLength;
	memcpy(out, name, nameLength);
	fValuesStart = fOut.Size();
	fFieldValueCount = count;
	fFieldNameLength = (uint8)nameLength;
	return B_OK;
}

status_t CanonicalWriter::EndField()
{
	size_t dataSize = fOut.Size() - fValuesStart;
	if (dataSize > kMaxFlattenedSize)
		return B_NO_MEMORY;
	bool several = fFieldValueCount != 1;
	size_t lengthAt = 1 + 4 + (several ? 4 : 0);
	char* header = fOut.At(fFieldStart);
	if (fFieldValueCount < 256 && dataSize < 256) {
		// The short form: one byte for the count and one for the length.
		// The name and the values (under 256 bytes) move up behind them.
		header[0] |= kR5FieldMiniData;
		size_t at = 1 + 4;
		if (several)
			header[at++] = (char)fFieldValueCount;
		header[at++] = (char)dataSize;
		memmove(header + at, header + lengthAt + 4, 1 + fFieldNameLength + dataSize);
		fOut.Shrink(lengthAt + 4 - at);
		return B_OK;
	}
	put_uint32(header + lengthAt, (uint32)dataSize);
	return B_OK;
}

bool CanonicalWriter::_AddName(const char* name, size_t length)
{
	if (fNames.size() * 2 >= fSlots.size()) {
		std::vector<int32> slots(fSlots.empty() ? 64 : fSlots.size() * 2, -1);
		size_t mask = slots.size() - 1;
		for (size_t i = 0; i < fNames.size(); i++) {
			size_t at = fHashes[i] & mask;
			while (slots[at] >= 0)
				at = (at + 1) & mask;
			slots[at] = (int32)i;
		}
		fSlots.swap(slots);
	}
	std::string_view added(name, length);
	uint32 hash = message_name_hash(name, length);
	size_t mask = fSlots.size() - 1;
	size_t at = hash & mask;
	for (; fSlots[at] >= 0; at = (at + 1) & mask) {
		size_t other = (size_t)fSlots[at];
		if (fHashes[other] == hash && fNames[other] == added)
			return false;
	}
	fSlots[at] = (int32)fNames.size();
	fNames.push_back(added);
	fHashes.push_back(hash);
	return true;
}

status_t CanonicalWriter::End()
{
	char* end = fOut.Grow(1);
	if (end == NULL)
		return B_NO_MEMORY;
	*end = (char)kR5EndByte;
	size_t total = fOut.Size() - fStart;
	if (total > kMaxFlattenedSize)
		return B_NO_MEMORY;
	if (fSpecifierCount >= 0 && fSpecifierCount != (fSpecifiersSeen < 0 ? 0 : fSpecifiersSeen))
		return B_BAD_DATA;

	char* header = fOut.At(fStart);
	put_uint32(header + 8, (uint32)total);
	put_uint32(header + 4, r5_header_checksum((const uint8*)header + 8, fHeaderSize - 8));
	return B_OK;
}

}  // namespace BPrivate

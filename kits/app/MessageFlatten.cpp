// Writing BMessage in the R5 format (little-endian), to a buffer or a stream.
// The values are stored in that layout already, so flattening is the header,
// a short header per field and a copy of each field's values.

#include <DataIO.h>
#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessagePrivate.h"
#include "MessageReader.h"

#include <string.h>

using namespace BPrivate;

namespace {

void put_uint32(char* out, uint32 value)
{
	memcpy(out, &value, sizeof(value));
}

// What the R5 field header says about a field.
struct FieldShape {
	type_code type;
	int32 count;
	uint32 dataSize;
	uint8 nameLength;
	bool fixedSize;

	bool IsMini() const { return count < 256 && dataSize < 256; }
	size_t HeaderSize() const
	{
		size_t numberSize = IsMini() ? 1 : 4;
		return 1 + 4 + (count != 1 ? numberSize : 0) + numberSize + 1 + nameLength;
	}
};

// Takes a BMessage::Field without naming the private type.
template<typename Field>
FieldShape shape_of(const Field& field)
{
	return FieldShape{field.type, field.count, field.dataSize, field.nameLength,
		field.IsFixedSize()};
}

size_t write_field_header(char* out, const FieldShape& field, const char* name)
{
	bool mini = field.IsMini();
	uint8 flags = kR5FieldValid;
	if (field.fixedSize)
		flags |= kR5FieldFixedSize;
	if (field.count == 1)
		flags |= kR5FieldSingleItem;
	if (mini)
		flags |= kR5FieldMiniData;

	char* start = out;
	*out++ = (char)flags;
	put_uint32(out, field.type);
	out += 4;
	if (field.count != 1) {
		if (mini)
			*out++ = (char)field.count;
		else {
			put_uint32(out, (uint32)field.count);
			out += 4;
		}
	}
	if (mini)
		*out++ = (char)field.dataSize;
	else {
		put_uint32(out, field.dataSize);
		out += 4;
	}
	*out++ = (char)field.nameLength;
	memcpy(out, name, field.nameLength);
	out += field.nameLength;
	return (size_t)(out - start);
}

const size_t kMaxHeaderSize = kR5MinHeaderSize + 4 + 16 + 4;

}  // namespace

uint32 BPrivate::r5_header_checksum(const uint8* bytes, size_t size)
{
	uint32 sum = 0;
	size_t i = 0;
	for (; i + 4 <= size; i += 4) {
		// Each four bytes count as a big-endian number.
		uint32 word;
		memcpy(&word, bytes + i, 4);
		sum += __builtin_bswap32(word);
	}
	uint32 rest = 0;
	for (; i < size; i++)
		rest = (rest << 8) + bytes[i];
	return sum + rest;
}

BMessage::Address BMessage::_OwnAddress() const
{
	Address address;
	address.target = fTarget;
	address.preferred = fPreferred;
	address.replyTeam = fReplyTeam;
	address.replyPort = fReplyPort;
	address.replyTarget = fReplyTarget;
	address.replyPreferred = fReplyPreferred;
	address.replyRequired = fReplyRequired;
	address.replyDone = fReplyDone;
	address.isReply = fIsReply;
	return address;
}

size_t BMessage::_HeaderSize(const Address& address, uint8* flags) const
{
	uint8 headerFlags = kR5Valid;
	size_t size = kR5MinHeaderSize;
	if (address.target != -1 || address.preferred) {
		headerFlags |= kR5HasTarget;
		size += 4;
	}
	if (address.replyTeam >= 0 || address.isReply || address.preferred) {
		headerFlags |= kR5HasReply;
		size += 16;
	}
	if (HasSpecifiers()) {
		headerFlags |= kR5HasSpecifiers;
		if (fCurrentSpecifier != _SpecifierCount() - 1) {
			headerFlags |= kR5HasSpecifierIndex;
			size += 4;
		}
	}
	if (fWasDropped)
		headerFlags |= kR5WasDropped;
	*flags = headerFlags;
	return size;
}

void BMessage::_WriteHeader(const Address& address, char* buffer, uint8 flags,
	size_t headerSize, size_t totalSize) const
{
	put_uint32(buffer, kR5Magic);
	put_uint32(buffer + 8, (uint32)totalSize);
	put_uint32(buffer + 12, what);
	buffer[16] = (char)flags;
	char* out = buffer + kR5MinHeaderSize;
	if ((flags & kR5HasTarget) != 0) {
		put_uint32(out, (uint32)address.target);
		out += 4;
	}
	if ((flags & kR5HasReply) != 0) {
		put_uint32(out, (uint32)address.replyPort);
		put_uint32(out + 4, (uint32)(address.replyPreferred ? -2 : address.replyTarget));
		put_uint32(out + 8, (uint32)address.replyTeam);
		out[12] = address.preferred ? 1 : 0;
		out[13] = address.replyRequired ? 1 : 0;
		out[14] = address.replyDone ? 1 : 0;
		out[15] = address.isReply ? 1 : 0;
		out += 16;
	}
	if ((flags & kR5HasSpecifierIndex) != 0)
		put_uint32(out, (uint32)fCurrentSpecifier);
	put_uint32(buffer + 4, r5_header_checksum((const uint8*)buffer + 8, headerSize - 8));
}

ssize_t BMessage::_FlattenedSize(size_t headerSize) const
{
	uint64 size = headerSize + 1;
	for (int32 i = 0; i < fFieldCount; i++)
		size += shape_of(fFields[i]).HeaderSize() + fFields[i].dataSize;
	if (size > kMaxFlattenedSize)
		return B_NO_MEMORY;
	return (ssize_t)size;
}

ssize_t BMessage::FlattenedSize() const
{
	uint8 flags;
	return _FlattenedSize(_HeaderSize(_OwnAddress(), &flags));
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	return _Flatten(_OwnAddress(), buffer, size);
}

status_t BMessage::_Flatten(const Address& address, char* buffer, ssize_t size) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	uint8 flags;
	size_t headerSize = _HeaderSize(address, &flags);
	ssize_t needed = _FlattenedSize(headerSize);
	if (needed < 0)
		return (status_t)needed;
	if (size < needed)
		return B_BAD_VALUE;

	_WriteHeader(address, buffer, flags, headerSize, (size_t)needed);
	char* out = buffer + headerSize;
	for (int32 i = 0; i < fFieldCount; i++) {
		const Field& field = fFields[i];
		out += write_field_header(out, shape_of(fFields[i]), fData + field.nameOffset);
		memcpy(out, fData + field.dataOffset, field.dataSize);
		out += field.dataSize;
	}
	*out = (char)kR5EndByte;
	return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == NULL)
		return B_BAD_VALUE;
	ssize_t total = FlattenedSize();
	if (total < 0)
		return (status_t)total;

	// Headers and small values gather in a buffer; large values go to the
	// stream straight from the message.
	const size_t kBufferSize = 4096;
	const size_t kDirectSize = 1024;
	char buffer[kBufferSize];
	size_t used = 0;
	size_t written = 0;
	status_t status = B_OK;
	auto flush = [&]() {
		if (status == B_OK && used > 0) {
			size_t moved = 0;
			status = stream->WriteExactly(buffer, used, &moved);
			written += moved;
		}
		used = 0;
	};

	uint8 flags;
	Address address = _OwnAddress();
	size_t headerSize = _HeaderSize(address, &flags);
	_WriteHeader(address, buffer, flags, headerSize, (size_t)total);
	used = headerSize;
	static_assert(kMaxHeaderSize + 1 + 4 + 4 + 4 + 1 + 255 + kDirectSize + 1 <= kBufferSize);
	for (int32 i = 0; i < fFieldCount && status == B_OK; i++) {
		const Field& field = fFields[i];
		FieldShape shape = shape_of(fFields[i]);
		if (kBufferSize - used < shape.HeaderSize() + kDirectSize + 1)
			flush();
		used += write_field_header(buffer + used, shape, fData + field.nameOffset);
		if (field.dataSize <= kDirectSize) {
			memcpy(buffer + used, fData + field.dataOffset, field.dataSize);
			used += field.dataSize;
			continue;
		}
		flush();
		if (status == B_OK) {
			size_t moved = 0;
			status = stream->WriteExactly(fData + field.dataOffset, field.dataSize, &moved);
			written += moved;
		}
	}
	if (status == B_OK) {
		buffer[used++] = (char)kR5EndByte;
		flush();
	}
	if (size != NULL)
		*size = (ssize_t)written;
	return status;
}

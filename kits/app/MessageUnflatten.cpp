// Reading a flattened BMessage: the entry points, the R5 format in both byte
// orders, and the checks and conversions that every field goes through.
//
// Every byte is checked against the bytes that remain before it is used, and
// nothing is allocated beyond what the input holds. Values are converted to
// the host order as they are copied; nested messages are read in full and
// kept flattened as this code writes them (R5, little-endian, clean
// padding), whatever their format was.

#include <DataIO.h>
#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

using namespace BPrivate;

namespace {

uint32 get_uint32(const uint8* data, bool swap)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return swap ? __builtin_bswap32(value) : value;
}

void swap_units(char* data, size_t size, size_t unit)
{
	for (size_t i = 0; i + unit <= size; i += unit) {
		if (unit == 2) {
			uint16 value;
			memcpy(&value, data + i, 2);
			value = __builtin_bswap16(value);
			memcpy(data + i, &value, 2);
		} else if (unit == 4) {
			uint32 value;
			memcpy(&value, data + i, 4);
			value = __builtin_bswap32(value);
			memcpy(data + i, &value, 4);
		} else {
			uint64 value;
			memcpy(&value, data + i, 8);
			value = __builtin_bswap64(value);
			memcpy(data + i, &value, 8);
		}
	}
}

// Swaps one value written in the other byte order. Strings, raw data and
// other bytes stay as they are.
void swap_value(type_code type, char* data, size_t size)
{
	switch (type) {
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			swap_units(data, size, 2);
			break;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_POINT_TYPE:
		case B_RECT_TYPE:
			swap_units(data, size, 4);
			break;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
			swap_units(data, size, 8);
			break;
		case B_MESSENGER_TYPE:
			swap_units(data, kFlatMessengerPreferredOffset, 4);
			break;
		case B_POINTER_TYPE:
		case B_OFF_T_TYPE:
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_TIME_TYPE:
			if (size == 4 || size == 8)
				swap_units(data, size, size);
			break;
		case B_REF_TYPE:
			// device (int32), directory (int64), then the name.
			if (size >= 12) {
				swap_units(data, 4, 4);
				swap_units(data + 4, 8, 8);
			}
			break;
		default:
			break;
	}
}

}  // namespace

status_t BMessage::_AppendFlatItem(const uint8* data, uint32 size, type_code type, bool swap,
	int32 depth, bool trusted)
{
	size_t typeSize = message_type_size(type);
	if (typeSize != 0 && size != typeSize)
		return B_BAD_DATA;
	if (type == B_STRING_TYPE && (size == 0 || data[size - 1] != '\0'))
		return B_BAD_DATA;

	char* gap;
	if (type == B_MESSAGE_TYPE && !trusted) {
		if (depth + 1 > kMaxNestingDepth)
			return B_BAD_DATA;
		BMessage nested;
		if (nested._Unflatten((const char*)data, size, depth + 1, false) != B_OK)
			return B_BAD_DATA;
		ssize_t flatSize = nested.FlattenedSize();
		if (flatSize < 0)
			return (status_t)flatSize;
		if (_GrowLastField(r5_item_size((size_t)flatSize), &gap) != B_OK)
			return B_NO_MEMORY;
		uint32 itemSize = (uint32)flatSize;
		memset(gap + r5_item_size(itemSize) - 8, 0, 8);
		memcpy(gap, &itemSize, 4);
		return nested.Flatten(gap + 4, flatSize);
	}

	size_t padded = r5_item_size(size);
	if (_GrowLastField(padded, &gap) != B_OK)
		return B_NO_MEMORY;
	// The padding lies within the item's last eight bytes: zeroed first,
	// then the value is written over them.
	memset(gap + padded - 8, 0, 8);
	memcpy(gap, &size, 4);
	memcpy(gap + 4, data, size);
	if (swap)
		swap_value(type, gap + 4, size);
	return B_OK;
}

status_t BMessage::_AppendFlatField(const char* name, size_t nameLength, type_code type,
	bool fixedSize, uint32 count, const uint8* values, uint32 length, bool swap, bool padded,
	int32 depth, bool trusted)
{
	if (nameLength == 0 || nameLength > B_FIELD_NAME_LENGTH
		|| memchr(name, '\0', nameLength) != NULL || _FieldIndex(name, nameLength) >= 0)
		return B_BAD_DATA;
	if (count == 0 || count > INT32_MAX || type == B_ANY_TYPE)
		return B_BAD_DATA;

	if (fixedSize) {
		if (type == B_MESSAGE_TYPE || length % count != 0 || length == 0)
			return B_BAD_DATA;
		uint32 itemSize = length / count;
		size_t typeSize = message_type_size(type);
		if (typeSize != 0 && itemSize != typeSize)
			return B_BAD_DATA;
		if (type == B_STRING_TYPE) {
			for (uint32 i = 0; i < count; i++) {
				if (values[(size_t)i * itemSize + itemSize - 1] != '\0')
					return B_BAD_DATA;
			}
		}
		char* gap;
		if (_AppendField(name, nameLength, type, itemSize) != B_OK
			|| _GrowLastField(length, &gap) != B_OK)
			return B_NO_MEMORY;
		memcpy(gap, values, length);
		if (swap) {
			for (uint32 i = 0; i < count; i++)
				swap_value(type, gap + (size_t)i * itemSize, itemSize);
		}
		fFields[fFieldCount - 1].count = (int32)count;
		return B_OK;
	}

	if (_AppendField(name, nameLength, type, 0) != B_OK)
		return B_NO_MEMORY;
	size_t at = 0;
	for (uint32 i = 0; i < count; i++) {
		if (length - at < 4)
			return B_BAD_DATA;
		uint32 itemSize = get_uint32(values + at, swap);
		at += 4;
		if (itemSize > length - at)
			return B_BAD_DATA;
		status_t status = _AppendFlatItem(values + at, itemSize, type, swap, depth, trusted);
		if (status != B_OK)
			return status;
		at += itemSize;
		if (padded) {
			// The last item's padding may be cut short by the data length.
			size_t padding = r5_item_size(itemSize) - 4 - itemSize;
			at += padding < length - at ? padding : length - at;
		}
	}
	if (at != length)
		return B_BAD_DATA;
	fFields[fFieldCount - 1].count = (int32)count;
	return B_OK;
}

status_t BMessage::_UnflattenR5(const uint8* data, size_t size, int32 depth, bool trusted)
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
	uint32 newWhat = get_uint32(data + 12, swap);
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
		fTarget = (int32)get_uint32(data + at, swap);
		at += 4;
	}
	if ((flags & kR5HasReply) != 0) {
		fReplyPort = (int32)get_uint32(data + at, swap);
		fReplyTarget = (int32)get_uint32(data + at + 4, swap);
		fReplyTeam = (int32)get_uint32(data + at + 8, swap);
		fReplyPreferred = fReplyTarget == -2;
		fPreferred = data[at + 12] != 0;
		fReplyRequired = data[at + 13] != 0;
		fReplyDone = data[at + 14] != 0;
		fIsReply = data[at + 15] != 0;
		at += 16;
	}
	int32 specifierIndex = 0;
	if ((flags & kR5HasSpecifierIndex) != 0) {
		specifierIndex = (int32)get_uint32(data + at, swap);
		at += 4;
	}
	fWasDropped = (flags & kR5WasDropped) != 0;

	while (true) {
		if (at >= size)
			return B_BAD_DATA;
		uint8 fieldFlags = data[at++];
		if ((fieldFlags & kR5FieldValid) == 0) {
			if (at != size)
				return B_BAD_DATA;
			break;
		}
		if ((fieldFlags & ~kR5KnownFieldFlags) != 0)
			return B_BAD_DATA;
		bool mini = (fieldFlags & kR5FieldMiniData) != 0;
		bool single = (fieldFlags & kR5FieldSingleItem) != 0;
		size_t numberSize = mini ? 1 : 4;
		size_t fieldHeader = 4 + (single ? 0 : numberSize) + numberSize + 1;
		if (at > size - 1 || size - 1 - at < fieldHeader)
			return B_BAD_DATA;

		type_code type = get_uint32(data + at, swap);
		at += 4;
		uint32 count = 1;
		if (!single) {
			count = mini ? data[at] : get_uint32(data + at, swap);
			at += numberSize;
		}
		uint32 length = mini ? data[at] : get_uint32(data + at, swap);
		at += numberSize;
		uint8 nameLength = data[at++];
		if (size - 1 - at < nameLength)
			return B_BAD_DATA;
		const char* name = (const char*)data + at;
		at += nameLength;
		if (size - 1 - at < length)
			return B_BAD_DATA;
		status_t status = _AppendFlatField(name, nameLength, type,
			(fieldFlags & kR5FieldFixedSize) != 0, count, data + at, length, swap, true, depth,
			trusted);
		if (status != B_OK)
			return status;
		at += length;
	}

	int32 specifiers = _SpecifierCount();
	fCurrentSpecifier = -1;
	if ((flags & kR5HasSpecifierIndex) != 0) {
		if (specifierIndex < -1 || specifierIndex >= specifiers)
			return B_BAD_DATA;
		fCurrentSpecifier = specifierIndex;
	} else if ((flags & kR5HasSpecifiers) != 0)
		fCurrentSpecifier = specifiers - 1;
	what = newWhat;
	return B_OK;
}

status_t BMessage::_Unflatten(const char* data, size_t size, int32 depth, bool trusted)
{
	// Unflattening from this message's own buffer (a nested message found in
	// it, say) must not read what it is overwriting.
	uintptr_t address = (uintptr_t)data;
	if (size > 0 && address >= (uintptr_t)fData
		&& address < (uintptr_t)fData + fDataCapacity) {
		std::vector<char> copy(data, data + size);
		return _Unflatten(copy.data(), size, depth, trusted);
	}

	_SendNoReplyIfOwed();
	MakeEmpty();
	what = 0;
	_ResetDeliveryState();
	if (size > kMaxFlattenedSize)
		size = kMaxFlattenedSize;

	status_t status = B_NOT_A_MESSAGE;
	if (size >= 4) {
		const uint8* bytes = (const uint8*)data;
		uint32 magic = get_uint32(bytes, false);
		if (magic == kR5Magic || magic == kR5SwappedMagic) {
			_ReserveData(size);
			status = _UnflattenR5(bytes, size, depth, trusted);
		} else if (magic == kHaikuMagic || magic == kHaikuSwappedMagic) {
			_ReserveData(size);
			status = _UnflattenHaiku(bytes, size, depth, trusted);
		}
	}
	if (status != B_OK) {
		MakeEmpty();
		what = 0;
		_ResetDeliveryState();
	}
	return status;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == NULL || size < 0) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}
	return _Unflatten(buffer, (size_t)size, 0, false);
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == NULL) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}
	const uint8* bytes = (const uint8*)flatBuffer;
	uint32 magic = get_uint32(bytes, false);
	uint64 size = 4;
	if (magic == kR5Magic || magic == kR5SwappedMagic)
		size = get_uint32(bytes + 8, magic == kR5SwappedMagic);
	else if (magic == kHaikuMagic || magic == kHaikuSwappedMagic) {
		bool swap = magic == kHaikuSwappedMagic;
		size = kHaikuHeaderBaseSize + 4 * (uint64)get_uint32(bytes + 44, swap)
			+ kHaikuFieldHeaderSize * (uint64)get_uint32(bytes + 40, swap)
			+ get_uint32(bytes + 36, swap);
	}
	if (size > kMaxFlattenedSize)
		size = kMaxFlattenedSize;
	return _Unflatten(flatBuffer, (size_t)size, 0, false);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == NULL) {
		_Unflatten(NULL, 0, 0, false);
		return B_BAD_VALUE;
	}

	// The size is read first; the rest is read as it arrives, so that a
	// stream that claims more than it holds costs no more memory than it
	// sends.
	std::vector<char> bytes(12);
	size_t got = 0;
	status_t status = stream->ReadExactly(bytes.data(), 4, &got);
	uint64 total = 0;
	if (status == B_OK) {
		uint32 magic = get_uint32((const uint8*)bytes.data(), false);
		bool r5 = magic == kR5Magic || magic == kR5SwappedMagic;
		bool haiku = magic == kHaikuMagic || magic == kHaikuSwappedMagic;
		if (!r5 && !haiku)
			status = B_NOT_A_MESSAGE;
		else if (r5) {
			status = stream->ReadExactly(bytes.data() + 4, 8, &got);
			got += 4;
			if (status == B_OK)
				total = get_uint32((const uint8*)bytes.data() + 8, magic == kR5SwappedMagic);
			if (status == B_OK && total < 12)
				status = B_BAD_DATA;
		} else {
			bool swap = magic == kHaikuSwappedMagic;
			bytes.resize(kHaikuHeaderBaseSize);
			status = stream->ReadExactly(bytes.data() + 4, kHaikuHeaderBaseSize - 4, &got);
			got += 4;
			const uint8* header = (const uint8*)bytes.data();
			if (status == B_OK) {
				total = kHaikuHeaderBaseSize + 4 * (uint64)get_uint32(header + 44, swap)
					+ kHaikuFieldHeaderSize * (uint64)get_uint32(header + 40, swap)
					+ get_uint32(header + 36, swap);
			}
		}
	} else if (status == B_BAD_DATA)
		status = B_NOT_A_MESSAGE;

	if (status == B_OK && total > kMaxStreamMessageSize)
		status = B_BAD_DATA;
	size_t have = bytes.size();
	while (status == B_OK && have < total) {
		size_t chunk = (size_t)total - have;
		size_t step = have < 65536 ? 65536 : have;
		if (chunk > step)
			chunk = step;
		bytes.resize(have + chunk);
		status = stream->ReadExactly(bytes.data() + have, chunk, &got);
		have += got;
	}
	if (status != B_OK) {
		_Unflatten(NULL, 0, 0, false);
		return status;
	}
	return _Unflatten(bytes.data(), (size_t)total, 0, false);
}

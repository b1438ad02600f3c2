// Reading one field of a flattened message, whatever its format: the checks
// every value goes through, the conversion to the host's byte order, and the
// messages nested in it, which are written as this code flattens them
// straight into the field's values while they are read.

#include "MessageCanonicalWriter.h"
#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageReader.h"

#include <stdint.h>
#include <string.h>

namespace BPrivate {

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

// A nested message, read and written again as this code flattens it: its
// size word, the message, zero padding.
status_t read_nested_message(FlatOutput& out, const uint8* data, uint32 size, int32 depth)
{
	if (depth + 1 > kMaxNestingDepth)
		return B_BAD_DATA;
	size_t sizeAt = out.Size();
	if (out.Grow(4) == NULL)
		return B_NO_MEMORY;
	CanonicalWriter writer(out);
	status_t status = read_flat_message(data, size, depth + 1, false, writer);
	if (status != B_OK)
		return status == B_NO_MEMORY ? B_NO_MEMORY : B_BAD_DATA;
	size_t written = out.Size() - sizeAt - 4;
	if (written > kMaxFlattenedSize)
		return B_NO_MEMORY;
	size_t padding = r5_item_size(written) - 4 - written;
	char* gap = out.Grow(padding);
	if (gap == NULL)
		return B_NO_MEMORY;
	memset(gap, 0, padding);
	uint32 written32 = (uint32)written;
	memcpy(out.At(sizeAt), &written32, 4);
	return B_OK;
}

// One value of a variable-size field: its size word, the bytes in the
// host's order, zero padding.
status_t read_item(FlatOutput& out, const uint8* data, uint32 size, type_code type, bool swap,
	int32 depth, bool trusted)
{
	size_t typeSize = message_type_size(type);
	if (typeSize != 0 && size != typeSize)
		return B_BAD_DATA;
	if (type == B_STRING_TYPE && (size == 0 || data[size - 1] != '\0'))
		return B_BAD_DATA;
	if (type == B_MESSAGE_TYPE && !trusted)
		return read_nested_message(out, data, size, depth);

	size_t padded = r5_item_size(size);
	char* gap = out.Grow(padded);
	if (gap == NULL)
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

}  // namespace

status_t read_flat_field(FieldSink& sink, const char* name, size_t nameLength, type_code type,
	bool fixedSize, uint32 count, const uint8* values, uint32 length, bool swap, bool padded,
	int32 depth, bool trusted)
{
	if (nameLength == 0 || nameLength > B_FIELD_NAME_LENGTH
		|| memchr(name, '\0', nameLength) != NULL)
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
		status_t status = sink.BeginField(name, nameLength, type, itemSize, count);
		if (status != B_OK)
			return status;
		char* gap = sink.Values().Grow(length);
		if (gap == NULL)
			return B_NO_MEMORY;
		memcpy(gap, values, length);
		if (swap) {
			for (uint32 i = 0; i < count; i++)
				swap_value(type, gap + (size_t)i * itemSize, itemSize);
		}
		return sink.EndField();
	}

	status_t status = sink.BeginField(name, nameLength, type, 0, count);
	if (status != B_OK)
		return status;
	FlatOutput& out = sink.Values();
	size_t at = 0;
	for (uint32 i = 0; i < count; i++) {
		if (length - at < 4)
			return B_BAD_DATA;
		uint32 itemSize = get_uint32(values + at, swap);
		at += 4;
		if (itemSize > length - at)
			return B_BAD_DATA;
		status = read_item(out, values + at, itemSize, type, swap, depth, trusted);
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
	return sink.EndField();
}

status_t read_flat_message(const uint8* data, size_t size, int32 depth, bool trusted,
	FieldSink& sink)
{
	if (data == NULL || size < 4)
		return B_NOT_A_MESSAGE;
	uint32 magic = get_uint32(data, false);
	if (magic == kR5Magic || magic == kR5SwappedMagic)
		return read_r5_message(data, size, depth, trusted, sink);
	if (magic == kHaikuMagic || magic == kHaikuSwappedMagic)
		return read_haiku_message(data, size, depth, trusted, sink);
	return B_NOT_A_MESSAGE;
}

}  // namespace BPrivate

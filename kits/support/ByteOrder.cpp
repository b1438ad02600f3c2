// swap_data and is_type_swapped.

#include <ByteOrder.h>

#include <string.h>

namespace {

// The size of the units a value of the type is swapped in; 0 for none.
size_t UnitSize(type_code type)
{
	switch (type) {
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_POINT_TYPE:
		case B_RECT_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_OFF_T_TYPE:
		case B_TIME_TYPE:
			return 8;
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_POINTER_TYPE:
			return sizeof(void*);
		default:
			return 0;
	}
}

}  // namespace

extern "C" bool is_type_swapped(type_code type)
{
	return UnitSize(type) != 0;
}

extern "C" status_t swap_data(type_code type, void* data, size_t length, swap_action action)
{
	size_t unit = UnitSize(type);
	if (data == NULL || unit == 0)
		return B_BAD_VALUE;
	bool swap;
	switch (action) {
		case B_SWAP_HOST_TO_LENDIAN:
		case B_SWAP_LENDIAN_TO_HOST:
			swap = B_HOST_IS_BENDIAN;
			break;
		case B_SWAP_HOST_TO_BENDIAN:
		case B_SWAP_BENDIAN_TO_HOST:
			swap = B_HOST_IS_LENDIAN;
			break;
		case B_SWAP_ALWAYS:
			swap = true;
			break;
		default:
			return B_BAD_VALUE;
	}
	if (!swap)
		return B_OK;
	char* bytes = static_cast<char*>(data);
	for (size_t offset = 0; offset + unit <= length; offset += unit) {
		if (unit == 2) {
			uint16 value;
			memcpy(&value, bytes + offset, 2);
			value = __builtin_bswap16(value);
			memcpy(bytes + offset, &value, 2);
		} else if (unit == 4) {
			uint32 value;
			memcpy(&value, bytes + offset, 4);
			value = __builtin_bswap32(value);
			memcpy(bytes + offset, &value, 4);
		} else {
			uint64 value;
			memcpy(&value, bytes + offset, 8);
			value = __builtin_bswap64(value);
			memcpy(bytes + offset, &value, 8);
		}
	}
	return B_OK;
}

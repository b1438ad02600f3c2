// Byte order: the host's, conversions to and from little- and big-endian
// values, and swap_data() for arrays of typed values.
#ifndef _BYTE_ORDER_H
#define _BYTE_ORDER_H

#include <SupportDefs.h>
#include <TypeConstants.h>

#include <endian.h>

typedef enum {
	B_SWAP_HOST_TO_LENDIAN,
	B_SWAP_HOST_TO_BENDIAN,
	B_SWAP_LENDIAN_TO_HOST,
	B_SWAP_BENDIAN_TO_HOST,
	B_SWAP_ALWAYS
} swap_action;
static_assert(B_SWAP_HOST_TO_LENDIAN == 0 && B_SWAP_HOST_TO_BENDIAN == 1
		&& B_SWAP_LENDIAN_TO_HOST == 2 && B_SWAP_BENDIAN_TO_HOST == 3 && B_SWAP_ALWAYS == 4,
	"the platform's swap actions");

#ifdef __cplusplus
extern "C" {
#endif

// Swaps, in place, the values of the type in length bytes of data when the
// action asks for it on this host. B_BAD_VALUE for a NULL buffer or a type
// without a byte order (strings, raw data: is_type_swapped() is false).
_EXPORT status_t swap_data(type_code type, void* data, size_t length, swap_action action);
// Whether values of the type have a byte order.
_EXPORT bool is_type_swapped(type_code type);

#ifdef __cplusplus
}
#endif

static inline uint16 __swap_int16(uint16 value)
{
	return __builtin_bswap16(value);
}
static inline uint32 __swap_int32(uint32 value)
{
	return __builtin_bswap32(value);
}
static inline uint64 __swap_int64(uint64 value)
{
	return __builtin_bswap64(value);
}
static inline float __swap_float(float value)
{
	uint32 bits;
	__builtin_memcpy(&bits, &value, 4);
	bits = __builtin_bswap32(bits);
	__builtin_memcpy(&value, &bits, 4);
	return value;
}
static inline double __swap_double(double value)
{
	uint64 bits;
	__builtin_memcpy(&bits, &value, 8);
	bits = __builtin_bswap64(bits);
	__builtin_memcpy(&value, &bits, 8);
	return value;
}

#define B_SWAP_INT16(x) __swap_int16(x)
#define B_SWAP_INT32(x) __swap_int32(x)
#define B_SWAP_INT64(x) __swap_int64(x)
#define B_SWAP_FLOAT(x) __swap_float(x)
#define B_SWAP_DOUBLE(x) __swap_double(x)

#if __BYTE_ORDER == __LITTLE_ENDIAN
#define B_HOST_IS_LENDIAN 1
#define B_HOST_IS_BENDIAN 0
#define B_HOST_TO_LENDIAN_INT16(x) ((uint16)(x))
#define B_HOST_TO_LENDIAN_INT32(x) ((uint32)(x))
#define B_HOST_TO_LENDIAN_INT64(x) ((uint64)(x))
#define B_HOST_TO_LENDIAN_FLOAT(x) ((float)(x))
#define B_HOST_TO_LENDIAN_DOUBLE(x) ((double)(x))
#define B_HOST_TO_BENDIAN_INT16(x) __swap_int16(x)
#define B_HOST_TO_BENDIAN_INT32(x) __swap_int32(x)
#define B_HOST_TO_BENDIAN_INT64(x) __swap_int64(x)
#define B_HOST_TO_BENDIAN_FLOAT(x) __swap_float(x)
#define B_HOST_TO_BENDIAN_DOUBLE(x) __swap_double(x)
#else
#define B_HOST_IS_LENDIAN 0
#define B_HOST_IS_BENDIAN 1
#define B_HOST_TO_LENDIAN_INT16(x) __swap_int16(x)
#define B_HOST_TO_LENDIAN_INT32(x) __swap_int32(x)
#define B_HOST_TO_LENDIAN_INT64(x) __swap_int64(x)
#define B_HOST_TO_LENDIAN_FLOAT(x) __swap_float(x)
#define B_HOST_TO_LENDIAN_DOUBLE(x) __swap_double(x)
#define B_HOST_TO_BENDIAN_INT16(x) ((uint16)(x))
#define B_HOST_TO_BENDIAN_INT32(x) ((uint32)(x))
#define B_HOST_TO_BENDIAN_INT64(x) ((uint64)(x))
#define B_HOST_TO_BENDIAN_FLOAT(x) ((float)(x))
#define B_HOST_TO_BENDIAN_DOUBLE(x) ((double)(x))
#endif

// Converting back is the same operation.
#define B_LENDIAN_TO_HOST_INT16(x) B_HOST_TO_LENDIAN_INT16(x)
#define B_LENDIAN_TO_HOST_INT32(x) B_HOST_TO_LENDIAN_INT32(x)
#define B_LENDIAN_TO_HOST_INT64(x) B_HOST_TO_LENDIAN_INT64(x)
#define B_LENDIAN_TO_HOST_FLOAT(x) B_HOST_TO_LENDIAN_FLOAT(x)
#define B_LENDIAN_TO_HOST_DOUBLE(x) B_HOST_TO_LENDIAN_DOUBLE(x)
#define B_BENDIAN_TO_HOST_INT16(x) B_HOST_TO_BENDIAN_INT16(x)
#define B_BENDIAN_TO_HOST_INT32(x) B_HOST_TO_BENDIAN_INT32(x)
#define B_BENDIAN_TO_HOST_INT64(x) B_HOST_TO_BENDIAN_INT64(x)
#define B_BENDIAN_TO_HOST_FLOAT(x) B_HOST_TO_BENDIAN_FLOAT(x)
#define B_BENDIAN_TO_HOST_DOUBLE(x) B_HOST_TO_BENDIAN_DOUBLE(x)

#endif  // _BYTE_ORDER_H

// The record that BMessage keeps for each of its fields. The field's name and
// values live in the message's byte buffer (fData): the name, NUL-terminated,
// at nameOffset, and the values at dataOffset, in the R5 layout (fixed-size
// items packed; variable-size items each an int32 size, the bytes and zero
// padding to a multiple of 8). Both offsets are multiples of 8, and a field's
// bytes end where the next field's name begins.
#ifndef _MESSAGE_FIELD_H
#define _MESSAGE_FIELD_H

#include <Message.h>

struct BMessage::Field {
	type_code type;
	int32 count;  // values, at least 1
	uint32 nameOffset;
	uint32 dataOffset;
	uint32 dataSize;  // bytes of values, padding of variable items included
	uint32 itemSize;  // bytes per value of a fixed-size field; 0 when variable
	uint8 nameLength;  // without the NUL

	bool IsFixedSize() const { return itemSize != 0; }
};

namespace BPrivate {

inline uint32 align8(uint32 offset)
{
	return (offset + 7) & ~(uint32)7;
}

// Largest flattened message, and so the largest value buffer.
const uint32 kMaxFlattenedSize = 0x7fffffff;

}  // namespace BPrivate

#endif  // _MESSAGE_FIELD_H

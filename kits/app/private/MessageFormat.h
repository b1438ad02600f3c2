// The flattened-message formats: the platform's R5 format, which the kits
// write (to files and, as the wire format, to sockets), and Haiku's native
// format, which they read. Values are stored in the writer's byte order.
//
// R5 layout: magic, checksum, flattened size (the whole message, end byte
// included), what, one byte of header flags, then the parts the flags
// announce in this order: target token (int32); reply port, reply target
// token, reply team (int32 each) and the bytes preferred-target,
// reply-required, reply-done, is-reply; current specifier index (int32, our
// extension). Then the fields, and one end byte 0x00. The checksum is the sum
// of the header bytes from the size on, read as big-endian uint32 groups with
// a shorter last group read as a big-endian number of its own.
//
// Each R5 field: flags, type, item count (omitted for a single item), data
// length, name length, name without NUL, data. Count and length are one byte
// each in the mini form, int32 otherwise. Fixed-size data is the items packed;
// variable-size data is per item an int32 size, the bytes, and zeros until
// 4 + size is a multiple of 8.
//
// Our extensions, never written to files: header flag kR5WasDropped marks a
// message delivered by a drop; kR5HasSpecifierIndex carries the current
// specifier index of a message that was forwarded part way through its
// specifiers (without it the index is the number of specifiers minus one).
// A preferred reply target travels as the reply token B_PREFERRED_TOKEN.
#ifndef _MESSAGE_FORMAT_H
#define _MESSAGE_FORMAT_H

#include <SupportDefs.h>
#include <TypeConstants.h>

namespace BPrivate {

// Magic numbers as read by a little-endian host.
const uint32 kR5Magic = 'FOB1';
const uint32 kR5SwappedMagic = '1BOF';
const uint32 kHaikuMagic = '1FMH';
const uint32 kHaikuSwappedMagic = 'HMF1';

// R5 header.
const size_t kR5MinHeaderSize = 17;
const size_t kR5MinMessageSize = kR5MinHeaderSize + 1;
enum {
	kR5Valid = 0x01,
	kR5HasTarget = 0x02,
	kR5HasReply = 0x04,
	kR5HasSpecifiers = 0x08,
	kR5WasDropped = 0x10,
	kR5HasSpecifierIndex = 0x20,
	kR5KnownHeaderFlags = 0x3f
};

// R5 field flags. A flags byte without kR5FieldValid ends the message.
enum {
	kR5FieldValid = 0x01,
	kR5FieldMiniData = 0x02,
	kR5FieldFixedSize = 0x04,
	kR5FieldSingleItem = 0x08,
	kR5KnownFieldFlags = 0x0f
};
const uint8 kR5EndByte = 0x00;

// Haiku header: 48 bytes, then the hash table (uint32 buckets; 5 in
// everything Haiku writes), then 24 bytes per field, then the data area.
const size_t kHaikuHeaderBaseSize = 48;
const size_t kHaikuFieldHeaderSize = 24;
enum {
	kHaikuValid = 0x01,
	kHaikuReplyRequired = 0x02,
	kHaikuReplyDone = 0x04,
	kHaikuIsReply = 0x08,
	kHaikuWasDelivered = 0x10,
	kHaikuHasSpecifiers = 0x20,
	kHaikuWasDropped = 0x40,
	kHaikuPassByArea = 0x80
};
enum {
	kHaikuFieldValid = 0x0001,
	kHaikuFieldFixedSize = 0x0002,
	kHaikuKnownFieldFlags = 0x0003
};

// Limits of our reader and writer: nested messages below the top one, the
// fields of one message (each nested message has as many of its own; an
// Add* past it gives B_NO_MEMORY, a flattened message with more B_BAD_DATA),
// and the size of a message read from a stream.
const int32 kMaxNestingDepth = 64;
const int32 kMaxFieldCount = 65536;
const size_t kMaxStreamMessageSize = 256 * 1024 * 1024;

// The size every value of a type must have, or 0 for types whose values
// may have any size.
inline size_t message_type_size(type_code type)
{
	switch (type) {
		case B_BOOL_TYPE:
		case B_CHAR_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
		case B_FLOAT_TYPE:
		case B_RGB_COLOR_TYPE:
			return 4;
		case B_INT64_TYPE:
		case B_UINT64_TYPE:
		case B_DOUBLE_TYPE:
		case B_POINT_TYPE:
		case B_PATTERN_TYPE:
			return 8;
		case B_RECT_TYPE:
			return 16;
		case B_MESSENGER_TYPE:
			return 24;
		default:
			return 0;
	}
}

// True for the types the R5 writer marks fixed-size.
inline bool message_type_is_fixed_size(type_code type)
{
	switch (type) {
		case B_POINTER_TYPE:
		case B_OFF_T_TYPE:
		case B_SIZE_T_TYPE:
		case B_SSIZE_T_TYPE:
		case B_TIME_TYPE:
			return true;
		default:
			return message_type_size(type) != 0;
	}
}

// A flattened B_MESSENGER_TYPE value: port, handler token, team, two zero
// words, the preferred-target byte and three zero bytes.
const size_t kFlatMessengerSize = 24;
const size_t kFlatMessengerPreferredOffset = 20;

// Bytes a variable-size R5 item takes: the size word, the bytes, the padding.
inline size_t r5_item_size(size_t size)
{
	return (4 + size + 7) & ~(size_t)7;
}

// A field of a flattened message that this code wrote (R5, little-endian),
// read in place. The readers check every bound, but do not validate values.
struct FlatField {
	type_code type;
	int32 count;
	bool fixedSize;
	const char* name;
	uint8 nameLength;
	const char* data;
	uint32 dataSize;
};

// Offset of the first field, or 0 when the bytes are not such a message.
_SYSTEM_EXPORT size_t flat_first_field(const char* message, size_t size);
// Reads the field at *offset and moves *offset past it; false at the end.
_SYSTEM_EXPORT bool flat_next_field(const char* message, size_t size, size_t* offset,
	FlatField* field);
// The index-th item of a variable-size field; false past the end.
_SYSTEM_EXPORT bool flat_item(const FlatField& field, int32 index, const char** data,
	uint32* size);

}  // namespace BPrivate

#endif  // _MESSAGE_FORMAT_H

// The lookup index of a BMessage: its field names in a hash table, and the
// offsets of the values of its large variable-size fields, so that finding a
// field by name or a value by index does not walk the message. Small
// messages need none: up to kLinearFieldCount fields are searched in order,
// and the first kLinearItemCount values of a field are walked to.
//
// Names are hashed with SipHash-1-3 under a key drawn at random for the
// process, so that a peer cannot choose names that all land in one place:
// a lookup costs about the same however the names were chosen.
//
// The index belongs to its message (BMessage::fIndex) and is never copied.
// It is built on demand by the lookups, follows the fields that are
// appended, and is dropped, in part or in whole, by the storage functions
// that change what it records (MessageFields.cpp says which).
//
// Memory: about 12 bytes per field of a message with more fields than
// kLinearFieldCount; four bytes per value looked up in a field, up to the
// highest index asked for. When it cannot be had (no memory), lookups walk
// the message as they would without it.
#ifndef _MESSAGE_INDEX_H
#define _MESSAGE_INDEX_H

#include <Message.h>

#include <map>
#include <vector>

struct BMessage::Index {
	static const int32 kLinearFieldCount = 32;
	static const int32 kLinearItemCount = 8;

	// Per field: its name's hash. namesBuilt: every field is in slots.
	std::vector<uint32> hashes;
	// Open addressing with linear probing: field indexes, -1 for none; a
	// power of two, at most half full.
	std::vector<int32> slots;
	bool namesBuilt = false;
	// Per field index: the offsets, from the field's first value, of its
	// first values (each value's size word).
	std::map<int32, std::vector<uint32>> items;
};

namespace BPrivate {

// SipHash-1-3 of the bytes under the process's key, folded to 32 bits.
uint32 message_name_hash(const char* name, size_t length);

}  // namespace BPrivate

#endif  // _MESSAGE_INDEX_H

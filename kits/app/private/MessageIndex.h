// The lookup index of a BMessage: its field names in order, and the offsets
// of the values of its large variable-size fields, so that finding a field by
// name or a value by index does not walk the message. Small messages need
// none: up to kLinearFieldCount fields are searched in order, and the first
// kLinearItemCount values of a field are walked to.
//
// The index belongs to its message (BMessage::fIndex) and is never copied.
// It is built on demand by the lookups, follows the fields that are
// appended, and is dropped, in part or in whole, by the storage functions
// that change what it records (MessageFields.cpp says which).
//
// Memory: one tree node per field of a message with more fields than
// kLinearFieldCount; four bytes per value looked up in a field, up to the
// highest index asked for. When it cannot be had (no memory), lookups walk
// the message as they would without it.
#ifndef _MESSAGE_INDEX_H
#define _MESSAGE_INDEX_H

#include <Message.h>

#include <map>
#include <set>
#include <string_view>
#include <vector>

struct BMessage::Index {
	static const int32 kLinearFieldCount = 32;
	static const int32 kLinearItemCount = 8;

	// Orders field indexes by their names, and compares them with names.
	struct NameOrder {
		typedef void is_transparent;
		const BMessage* message;

		std::string_view NameOf(int32 field) const;
		bool operator()(int32 one, int32 other) const { return NameOf(one) < NameOf(other); }
		bool operator()(int32 one, std::string_view name) const { return NameOf(one) < name; }
		bool operator()(std::string_view name, int32 other) const { return name < NameOf(other); }
	};

	explicit Index(const BMessage* message) : names(NameOrder{message}) {}

	// Every field, by name, once built (namesBuilt).
	std::set<int32, NameOrder> names;
	bool namesBuilt = false;
	// Per field index: the offsets, from the field's first value, of its
	// first values (each value's size word).
	std::map<int32, std::vector<uint32>> items;
};

#endif  // _MESSAGE_INDEX_H

// BMessage's lookup index: names in a hash table once a message has many
// fields, and the offsets of the values of a field that is read by high
// indexes.
//
// Building the index may fail for want of memory (std::bad_alloc); the
// lookups then walk the message instead, so nothing is lost but time.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageIndex.h"

#include <string.h>
#include <sys/random.h>

#include <chrono>
#include <new>

using namespace BPrivate;

namespace {

uint32 read_uint32(const char* data)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return value;
}

uint64 rotate(uint64 value, int bits)
{
	return (value << bits) | (value >> (64 - bits));
}

void sip_round(uint64& v0, uint64& v1, uint64& v2, uint64& v3)
{
	v0 += v1;
	v1 = rotate(v1, 13);
	v1 ^= v0;
	v0 = rotate(v0, 32);
	v2 += v3;
	v3 = rotate(v3, 16);
	v3 ^= v2;
	v0 += v3;
	v3 = rotate(v3, 21);
	v3 ^= v0;
	v2 += v1;
	v1 = rotate(v1, 17);
	v1 ^= v2;
	v2 = rotate(v2, 32);
}

struct HashKey {
	uint64 k0;
	uint64 k1;
};

// The process's key, drawn once. Without the kernel's randomness (it never
// fails for 16 bytes on Linux, but may be interrupted) the clock and the
// key's address stand in.
const HashKey& hash_key()
{
	static const HashKey key = [] {
		HashKey drawn = {0, 0};
		if (getrandom(&drawn, sizeof(drawn), 0) != (ssize_t)sizeof(drawn)) {
			drawn.k0 = (uint64)std::chrono::steady_clock::now().time_since_epoch().count();
			drawn.k1 = (uint64)(uintptr_t)&drawn ^ 0x9e3779b97f4a7c15ull;
		}
		return drawn;
	}();
	return key;
}

}  // namespace

uint32 BPrivate::message_name_hash(const char* name, size_t length)
{
	const HashKey& key = hash_key();
	uint64 v0 = key.k0 ^ 0x736f6d6570736575ull;
	uint64 v1 = key.k1 ^ 0x646f72616e646f6dull;
	uint64 v2 = key.k0 ^ 0x6c7967656e657261ull;
	uint64 v3 = key.k1 ^ 0x7465646279746573ull;
	size_t at = 0;
	for (; at + 8 <= length; at += 8) {
		uint64 word;
		memcpy(&word, name + at, 8);
		v3 ^= word;
		sip_round(v0, v1, v2, v3);
		v0 ^= word;
	}
	uint64 last = (uint64)(length & 0xff) << 56;
	for (size_t i = 0; at + i < length; i++)
		last |= (uint64)(uint8)name[at + i] << (8 * i);
	v3 ^= last;
	sip_round(v0, v1, v2, v3);
	v0 ^= last;
	v2 ^= 0xff;
	for (int i = 0; i < 3; i++)
		sip_round(v0, v1, v2, v3);
	uint64 hash = v0 ^ v1 ^ v2 ^ v3;
	return (uint32)(hash ^ (hash >> 32));
}

// The field's index, or -1; NULL-free names of at most 255 bytes.
int32 BMessage::_FieldIndex(const char* name, size_t nameLength) const
{
	if (nameLength == 0)
		return -1;
	if (fFieldCount > Index::kLinearFieldCount) {
		int32 found = _IndexedFieldIndex(name, nameLength);
		if (found != -2)
			return found;
	}
	for (int32 i = 0; i < fFieldCount; i++) {
		const Field& field = fFields[i];
		const char* fieldName = fData + field.nameOffset;
		if (field.nameLength == nameLength && fieldName[0] == name[0]
			&& memcmp(fieldName, name, nameLength) == 0)
			return i;
	}
	return -1;
}

namespace {

// Puts field into slots (which has room), by its hash.
void place(std::vector<int32>& slots, uint32 hash, int32 field)
{
	size_t mask = slots.size() - 1;
	size_t at = hash & mask;
	while (slots[at] >= 0)
		at = (at + 1) & mask;
	slots[at] = field;
}

// Slots for count fields: a power of two, at least twice as many.
size_t slot_count(int32 count)
{
	size_t size = 64;
	while (size < (size_t)count * 2)
		size *= 2;
	return size;
}

}  // namespace

// The field's index by the hash table, -1 when there is none, -2 when the
// table cannot be had.
int32 BMessage::_IndexedFieldIndex(const char* name, size_t nameLength) const
{
	try {
		if (fIndex == NULL)
			fIndex = new Index();
		if (!fIndex->namesBuilt) {
			fIndex->hashes.resize((size_t)fFieldCount);
			fIndex->slots.assign(slot_count(fFieldCount), -1);
			for (int32 i = 0; i < fFieldCount; i++) {
				uint32 hash = message_name_hash(fData + fFields[i].nameOffset,
					fFields[i].nameLength);
				fIndex->hashes[(size_t)i] = hash;
				place(fIndex->slots, hash, i);
			}
			fIndex->namesBuilt = true;
		}
	} catch (const std::bad_alloc&) {
		_DropIndex();
		return -2;
	}
	uint32 hash = message_name_hash(name, nameLength);
	const std::vector<int32>& slots = fIndex->slots;
	size_t mask = slots.size() - 1;
	for (size_t at = hash & mask; slots[at] >= 0; at = (at + 1) & mask) {
		int32 field = slots[at];
		const Field& record = fFields[field];
		if (fIndex->hashes[(size_t)field] == hash && record.nameLength == nameLength
			&& memcmp(fData + record.nameOffset, name, nameLength) == 0)
			return field;
	}
	return -1;
}

// The last field was just appended (its name is in place and new).
void BMessage::_IndexAppendedField() const
{
	if (fIndex == NULL || !fIndex->namesBuilt)
		return;
	int32 field = fFieldCount - 1;
	try {
		uint32 hash = message_name_hash(fData + fFields[field].nameOffset,
			fFields[field].nameLength);
		fIndex->hashes.push_back(hash);
		if ((size_t)fFieldCount * 2 > fIndex->slots.size()) {
			std::vector<int32> slots(fIndex->slots.size() * 2, -1);
			for (int32 i = 0; i < field; i++)
				place(slots, fIndex->hashes[(size_t)i], i);
			fIndex->slots.swap(slots);
		}
		place(fIndex->slots, hash, field);
	} catch (const std::bad_alloc&) {
		fIndex->hashes.clear();
		fIndex->slots.clear();
		fIndex->namesBuilt = false;
	}
}

// The size word of the index-th value of a variable-size field, through the
// field's offsets, which are extended as far as needed. NULL when they
// cannot be had.
const char* BMessage::_IndexedItem(const Field& field, int32 index) const
{
	const char* values = fData + field.dataOffset;
	try {
		if (fIndex == NULL)
			fIndex = new Index();
		std::vector<uint32>& offsets = fIndex->items[(int32)(&field - fFields)];
		if (offsets.empty())
			offsets.push_back(0);
		// Values are only ever appended to a field while its offsets are
		// kept, so those known stay right and the rest follow them.
		while ((size_t)index >= offsets.size()) {
			uint32 last = offsets.back();
			offsets.push_back(last + (uint32)r5_item_size(read_uint32(values + last)));
		}
		return values + offsets[(size_t)index];
	} catch (const std::bad_alloc&) {
		if (fIndex != NULL)
			fIndex->items.clear();
		return NULL;
	}
}

void BMessage::_DropItemIndex(int32 fieldIndex) const
{
	if (fIndex != NULL)
		fIndex->items.erase(fieldIndex);
}

void BMessage::_DropIndex() const
{
	delete fIndex;
	fIndex = NULL;
}

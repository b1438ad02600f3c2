// BMessage's lookup index: names in a tree once a message has many fields,
// and the offsets of the values of a field that is read by high indexes.
//
// Building the index may fail for want of memory (std::bad_alloc); the
// lookups then walk the message instead, so nothing is lost but time.

#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageIndex.h"

#include <string.h>

#include <new>

using namespace BPrivate;

namespace {

uint32 read_uint32(const char* data)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return value;
}

}  // namespace

std::string_view BMessage::Index::NameOrder::NameOf(int32 field) const
{
	const Field& record = message->fFields[field];
	return std::string_view(message->fData + record.nameOffset, record.nameLength);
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

// The field's index by the tree, -1 when there is none, -2 when the tree
// cannot be had.
int32 BMessage::_IndexedFieldIndex(const char* name, size_t nameLength) const
{
	try {
		if (fIndex == NULL)
			fIndex = new Index(this);
		if (!fIndex->namesBuilt) {
			fIndex->names.clear();
			for (int32 i = 0; i < fFieldCount; i++)
				fIndex->names.insert(fIndex->names.end(), i);
			fIndex->namesBuilt = true;
		}
	} catch (const std::bad_alloc&) {
		if (fIndex != NULL) {
			fIndex->names.clear();
			fIndex->namesBuilt = false;
		}
		return -2;
	}
	auto found = fIndex->names.find(std::string_view(name, nameLength));
	return found != fIndex->names.end() ? *found : -1;
}

// The last field was just appended (its name is in place and new).
void BMessage::_IndexAppendedField() const
{
	if (fIndex == NULL || !fIndex->namesBuilt)
		return;
	try {
		fIndex->names.insert(fFieldCount - 1);
	} catch (const std::bad_alloc&) {
		fIndex->names.clear();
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
			fIndex = new Index(this);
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

// The stored form of an image's resources (see ResourceTable.h).

#include "ResourceTable.h"

#include <TypeConstants.h>

#include <string.h>

#include <set>
#include <string_view>
#include <utility>

namespace BPrivate {

const char kResourceSectionName[] = ".be_resources";

namespace {

const uint32 kR5Magic = 'FOB1';
const size_t kR5SizeOffset = 8;

const char* const kArrays[] = {"type", "id", "name", "data"};
const type_code kArrayTypes[] = {B_UINT32_TYPE, B_INT32_TYPE, B_STRING_TYPE, B_RAW_TYPE};

}  // namespace

ResourceTable::ResourceTable() : fMessage(kResourceTableWhat)
{
}

status_t ResourceTable::Decode(const void* data, size_t size)
{
	MakeEmpty();
	if (data == NULL && size > 0)
		return B_BAD_VALUE;
	if (size < kR5SizeOffset + sizeof(uint32))
		return B_BAD_DATA;

	// Only the R5 form, and only a message that fills the section: the
	// message's own size must account for every byte.
	uint32 magic, statedSize;
	memcpy(&magic, data, sizeof(magic));
	memcpy(&statedSize, static_cast<const uint8*>(data) + kR5SizeOffset, sizeof(statedSize));
	if (magic == __builtin_bswap32(kR5Magic))
		statedSize = __builtin_bswap32(statedSize);
	else if (magic != kR5Magic)
		return B_BAD_DATA;
	if (statedSize != size)
		return B_BAD_DATA;

	if (fMessage.Unflatten(static_cast<const char*>(data), (ssize_t)size) != B_OK
		|| fMessage.what != kResourceTableWhat) {
		MakeEmpty();
		return B_BAD_DATA;
	}
	status_t status = _Index();
	if (status != B_OK)
		MakeEmpty();
	return status;
}

status_t ResourceTable::Encode(std::vector<uint8>* blob) const
{
	if (blob == NULL)
		return B_BAD_VALUE;
	ssize_t size = fMessage.FlattenedSize();
	if (size < 0)
		return (status_t)size;
	blob->resize((size_t)size);
	return fMessage.Flatten(reinterpret_cast<char*>(blob->data()), size);
}

status_t ResourceTable::Add(type_code type, int32 id, const char* name, const void* data,
	size_t size)
{
	if (name == NULL || (data == NULL && size > 0) || size > (size_t)SSIZE_MAX)
		return B_BAD_VALUE;
	for (const ResourceEntry& entry : fEntries) {
		if (entry.type == type
			&& (entry.id == id || (name[0] != '\0' && strcmp(entry.name, name) == 0)))
			return B_NAME_IN_USE;
	}

	BMessage grown(fMessage);
	status_t status = grown.AddUInt32("type", type);
	if (status == B_OK)
		status = grown.AddInt32("id", id);
	if (status == B_OK)
		status = grown.AddString("name", name);
	if (status == B_OK)
		status = grown.AddData("data", B_RAW_TYPE, data != NULL ? data : "", (ssize_t)size,
			false);
	if (status != B_OK)
		return status;
	fMessage = grown;
	return _Index();
}

void ResourceTable::MakeEmpty()
{
	fEntries.clear();
	fMessage.MakeEmpty();
	fMessage.what = kResourceTableWhat;
}

const ResourceEntry* ResourceTable::EntryAt(int32 index) const
{
	if (index < 0 || index >= CountEntries())
		return NULL;
	return &fEntries[(size_t)index];
}

const ResourceEntry* ResourceTable::Find(type_code type, int32 id) const
{
	for (const ResourceEntry& entry : fEntries) {
		if (entry.type == type && entry.id == id)
			return &entry;
	}
	return NULL;
}

const ResourceEntry* ResourceTable::Find(type_code type, const char* name) const
{
	if (name == NULL || name[0] == '\0')
		return NULL;
	for (const ResourceEntry& entry : fEntries) {
		if (entry.type == type && strcmp(entry.name, name) == 0)
			return &entry;
	}
	return NULL;
}

// Rebuilds the entries from the message, checking the arrays.
status_t ResourceTable::_Index()
{
	fEntries.clear();
	int32 count = -1;
	int32 missing = 0;
	for (size_t i = 0; i < sizeof(kArrays) / sizeof(kArrays[0]); i++) {
		type_code type;
		int32 values;
		if (fMessage.GetInfo(kArrays[i], &type, &values) != B_OK) {
			missing++;
			continue;
		}
		if (type != kArrayTypes[i] || (count >= 0 && values != count))
			return B_BAD_DATA;
		count = values;
	}
	if (missing == 4)
		return B_OK;
	if (missing != 0)
		return B_BAD_DATA;

	std::set<std::pair<type_code, int32>> ids;
	std::set<std::pair<type_code, std::string_view>> names;
	fEntries.reserve((size_t)count);
	for (int32 i = 0; i < count; i++) {
		ResourceEntry entry;
		const void* data;
		ssize_t size;
		if (fMessage.FindUInt32("type", i, &entry.type) != B_OK
			|| fMessage.FindInt32("id", i, &entry.id) != B_OK
			|| fMessage.FindString("name", i, &entry.name) != B_OK
			|| fMessage.FindData("data", B_RAW_TYPE, i, &data, &size) != B_OK || size < 0) {
			fEntries.clear();
			return B_BAD_DATA;
		}
		entry.data = data;
		entry.size = (size_t)size;
		if (!ids.insert({entry.type, entry.id}).second
			|| (entry.name[0] != '\0' && !names.insert({entry.type, entry.name}).second)) {
			fEntries.clear();
			return B_BAD_DATA;
		}
		fEntries.push_back(entry);
	}
	return B_OK;
}

}  // namespace BPrivate

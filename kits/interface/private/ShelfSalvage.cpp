// ShelfArchive: reading a save message that may be damaged, and merging a
// damaged one with its backup.

#include "ShelfArchive.h"

#include "MessageFormat.h"
#include "ShelfSaveFields.h"

#include <AppDefs.h>
#include <Message.h>

#include <string.h>

#include <set>

using namespace BPrivate;

namespace {

uint32 ReadUint32(const char* data, bool swapped)
{
	uint32 value;
	memcpy(&value, data, sizeof(value));
	return swapped ? __builtin_bswap32(value) : value;
}

bool IsNamed(const FlatField& field, const char* name)
{
	return field.nameLength == strlen(name) && memcmp(field.name, name, field.nameLength) == 0;
}

// The shelf's own fields (its name, flags and counter) that come whole
// before the first field that does not: they are written before the
// replicants, so a file cut or damaged later keeps them.
void SalvageHeaderFields(const char* data, size_t size, BMessage* into)
{
	size_t offset = flat_first_field(data, size);
	if (offset == 0)
		return;
	FlatField field;
	while (flat_next_field(data, size, &offset, &field)) {
		if (field.count != 1)
			continue;
		if (field.type == B_BOOL_TYPE && field.dataSize == 1
			&& (IsNamed(field, kShelfDisplaysZombiesField)
				|| IsNamed(field, kShelfAllowsZombiesField))) {
			std::string name(field.name, field.nameLength);
			into->AddBool(name.c_str(), field.data[0] != 0);
		} else if (field.type == B_INT32_TYPE && field.dataSize == 4
			&& IsNamed(field, kShelfCounterField)) {
			into->AddInt32(kShelfCounterField, (int32)ReadUint32(field.data, false));
		} else if (field.type == B_STRING_TYPE && IsNamed(field, kShelfNameField)) {
			const char* text;
			uint32 length;
			if (flat_item(field, 0, &text, &length) && length > 0 && text[length - 1] == '\0')
				into->AddString(kShelfNameField, text);
		}
	}
}

// A replicant entry of the save message, rather than one of the messages
// nested in it.
bool IsEntry(const BMessage& message)
{
	type_code type;
	return message.GetInfo(kShelfArchiveField, &type) == B_OK && type == B_MESSAGE_TYPE
		&& (message.HasInt32(kShelfIDField) || message.HasPoint(kShelfPositionField));
}

// A replicant's own archive: it names its class and the add-on that has its
// code (the archives of its child views name no add-on).
bool IsReplicantArchive(const BMessage& message)
{
	return message.HasString("class") && message.HasString("add_on");
}

int32 EntryID(const BMessage& entry)
{
	int32 id;
	return entry.FindInt32(kShelfIDField, &id) == B_OK ? id : 0;
}

// The field, unless into has one of that name already.
void CopyField(const BMessage& from, const char* name, BMessage* into)
{
	type_code type;
	int32 count;
	if (from.GetInfo(name, &type, &count) != B_OK || into->GetInfo(name, &type) == B_OK)
		return;
	for (int32 i = 0; i < count; i++) {
		const void* data;
		ssize_t size;
		if (from.FindData(name, type, i, &data, &size) == B_OK)
			into->AddData(name, type, data, size, message_type_is_fixed_size(type));
	}
}

}  // namespace

status_t ShelfArchive::Read(const void* data, size_t size, BMessage* message)
{
	if (message == NULL || (data == NULL && size > 0))
		return B_BAD_VALUE;
	message->MakeEmpty();
	message->what = 0;
	const char* bytes = (const char*)data;
	if (message->Unflatten(bytes, (ssize_t)size) == B_OK)
		return B_OK;
	message->MakeEmpty();
	message->what = 0;

	SalvageHeaderFields(bytes, size, message);

	// Every flattened message that starts somewhere in the bytes and reads
	// whole: an entry is kept as it is, a replicant's archive outside any
	// entry that still reads becomes an entry of its own (its frame's
	// left-top is where it was). The search goes on after each message
	// that was taken, and one byte further after anything else.
	const uint32 magics[] = {kR5Magic, kR5SwappedMagic};
	size_t at = 0;
	while (at + kR5MinMessageSize <= size) {
		size_t found = size;
		bool swapped = false;
		for (uint32 magic : magics) {
			const void* hit = memmem(bytes + at, size - at, &magic, sizeof(magic));
			if (hit != NULL && (size_t)((const char*)hit - bytes) < found) {
				found = (size_t)((const char*)hit - bytes);
				swapped = magic == kR5SwappedMagic;
			}
		}
		if (found + kR5MinMessageSize > size)
			break;
		uint32 length = ReadUint32(bytes + found + 8, swapped);
		BMessage candidate;
		if (length >= kR5MinMessageSize && length <= size - found
			&& candidate.Unflatten(bytes + found, (ssize_t)length) == B_OK) {
			if (IsEntry(candidate)) {
				message->AddMessage(kShelfReplicantField, &candidate);
				at = found + length;
				continue;
			}
			if (IsReplicantArchive(candidate)) {
				BMessage entry(B_ARCHIVED_OBJECT);
				entry.AddMessage(kShelfArchiveField, &candidate);
				BRect frame;
				if (candidate.FindRect("_frame", &frame) == B_OK)
					entry.AddPoint(kShelfPositionField, frame.LeftTop());
				message->AddMessage(kShelfReplicantField, &entry);
				at = found + length;
				continue;
			}
		}
		at = found + 1;
	}
	return B_BAD_DATA;
}

status_t ShelfArchive::Merge(const BMessage& current, const BMessage& backup, BMessage* into,
	int32* fromBackup)
{
	if (into == NULL)
		return B_BAD_VALUE;
	int32 ignored;
	if (fromBackup == NULL)
		fromBackup = &ignored;
	*fromBackup = 0;

	std::vector<BMessage> entries;
	std::set<int32> ids;
	BMessage entry;
	for (int32 i = 0; current.FindMessage(kShelfReplicantField, i, &entry) == B_OK; i++) {
		ids.insert(EntryID(entry));
		entries.push_back(entry);
	}
	// The backup's entries that the current message lacks go before the
	// first entry with a higher ID: IDs grow in the order replicants were
	// added, which is the shelf's order.
	for (int32 i = 0; backup.FindMessage(kShelfReplicantField, i, &entry) == B_OK; i++) {
		int32 id = EntryID(entry);
		if (id < 1 || !entry.HasMessage(kShelfArchiveField) || !ids.insert(id).second)
			continue;
		size_t place = entries.size();
		for (size_t k = 0; k < entries.size(); k++) {
			if (EntryID(entries[k]) > id) {
				place = k;
				break;
			}
		}
		entries.insert(entries.begin() + (long)place, entry);
		(*fromBackup)++;
	}

	into->MakeEmpty();
	into->what = 0;
	for (const char* name : {kShelfClassField, kShelfNameField, kShelfDisplaysZombiesField,
			 kShelfAllowsZombiesField}) {
		CopyField(current, name, into);
		CopyField(backup, name, into);
	}
	// The counter never goes back: the higher of the two.
	int32 counter = 0;
	int32 value;
	if (current.FindInt32(kShelfCounterField, &value) == B_OK)
		counter = value;
	if (backup.FindInt32(kShelfCounterField, &value) == B_OK && value > counter)
		counter = value;
	if (counter > 0)
		into->AddInt32(kShelfCounterField, counter);
	for (const BMessage& kept : entries) {
		status_t status = into->AddMessage(kShelfReplicantField, &kept);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

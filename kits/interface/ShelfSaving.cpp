// BShelf: the save message, writing it to the save location and reading it
// back.

#include <Shelf.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Message.h>
#include <View.h>

#include "ShelfEntry.h"
#include "ShelfPrivate.h"
#include "ShelfSaveFields.h"

#include <stdio.h>

using namespace BPrivate;

namespace {

// Fields of the archive an add-on or the shelf relies on, kept from the
// accepted archive when the view's fresh one leaves them out.
const char* const kKeptFields[] = {"add_on", "be:add_on_version", "shelf_type",
	"be:unique_replicant", "be:load_each_time", "be:unload_on_delete"};

void KeepField(const BMessage& from, const char* name, BMessage* into)
{
	type_code type;
	int32 count;
	bool fixedSize;
	if (from.GetInfo(name, &type, &count) != B_OK || from.GetInfo(name, &type, &fixedSize) != B_OK
		|| into->GetInfo(name, &type) == B_OK)
		return;
	for (int32 i = 0; i < count; i++) {
		const void* data;
		ssize_t size;
		if (from.FindData(name, type, i, &data, &size) == B_OK)
			into->AddData(name, type, data, size, fixedSize);
	}
}

}  // namespace

// A live replicant archives itself afresh (its state may have changed since
// it came); a zombie, or a view that fails to archive, gives the archive it
// came with.
status_t BShelf::_ArchiveReplicant(int32 index, BMessage* into) const
{
	const ShelfEntry* entry = fEntries[(size_t)index];
	if (entry->zombie || entry->placed == NULL) {
		*into = entry->archive;
		return B_OK;
	}
	into->MakeEmpty();
	status_t status = entry->placed->Archive(into, true);
	if (status == B_OK && entry->sibling != NULL) {
		BMessage widget;
		status = entry->sibling->Archive(&widget, true);
		if (status == B_OK)
			status = into->AddMessage("__widget", &widget);
	}
	if (status != B_OK) {
		*into = entry->archive;
		return B_OK;
	}
	into->what = B_ARCHIVED_OBJECT;
	for (const char* name : kKeptFields)
		KeepField(entry->archive, name, into);
	return B_OK;
}

status_t BShelf::_ArchiveContents(BMessage* into) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	into->MakeEmpty();
	into->what = 0;
	status_t status = into->AddString(kShelfClassField, kShelfClassName);
	if (status == B_OK && Name() != NULL && Name()[0] != '\0')
		status = into->AddString(kShelfNameField, Name());
	if (status == B_OK)
		status = into->AddBool(kShelfDisplaysZombiesField, fDisplaysZombies);
	if (status == B_OK)
		status = into->AddBool(kShelfAllowsZombiesField, fAllowsZombies);
	if (status == B_OK)
		status = into->AddInt32(kShelfCounterField, fNextID);
	for (size_t i = 0; status == B_OK && i < fEntries.size(); i++) {
		const ShelfEntry* entry = fEntries[i];
		BMessage item(B_ARCHIVED_OBJECT);
		BMessage archive;
		status = item.AddInt32(kShelfIDField, entry->id);
		if (status == B_OK)
			status = _ArchiveReplicant((int32)i, &archive);
		if (status == B_OK)
			status = item.AddMessage(kShelfArchiveField, &archive);
		if (status == B_OK)
			status = item.AddPoint(kShelfPositionField, entry->placed != NULL
				? entry->placed->Frame().LeftTop() : entry->position);
		if (status == B_OK)
			status = into->AddMessage(kShelfReplicantField, &item);
	}
	if (status != B_OK)
		into->MakeEmpty();
	return status;
}

status_t BShelf::Save()
{
	if (fStream == NULL)
		return B_NO_INIT;
	BMessage contents;
	status_t status = _ArchiveContents(&contents);
	if (status != B_OK)
		return status;
	// The stream is rewritten from its start and cut to the new length.
	if (BPositionIO* positioned = dynamic_cast<BPositionIO*>(fStream)) {
		off_t position = positioned->Seek(0, SEEK_SET);
		if (position < 0)
			return (status_t)position;
		status = positioned->SetSize(0);
		if (status != B_OK)
			return status;
	}
	status = contents.Flatten(fStream);
	if (status == B_OK)
		status = fStream->Flush();
	if (status == B_OK)
		fDirty = false;
	return status;
}

// Reads the save location: the flags, then each replicant in order with its
// saved ID (a fresh one, still as a restore, when it has none) and
// position, then the counter.
status_t BShelf::_Load()
{
	BMessage contents;
	status_t status = contents.Unflatten(fStream);
	if (status != B_OK)
		return status;
	bool flag;
	if (contents.FindBool(kShelfAllowsZombiesField, &flag) == B_OK)
		fAllowsZombies = flag;
	if (contents.FindBool(kShelfDisplaysZombiesField, &flag) == B_OK)
		SetDisplaysZombies(flag);
	BMessage item;
	for (int32 i = 0; contents.FindMessage(kShelfReplicantField, i, &item) == B_OK; i++) {
		BMessage archive;
		if (item.FindMessage(kShelfArchiveField, &archive) != B_OK)
			continue;
		BPoint position;
		item.FindPoint(kShelfPositionField, &position);
		int32 id = 0;
		if (item.FindInt32(kShelfIDField, &id) != B_OK || id < 1)
			id = fNextID;
		_AddReplicant(&archive, &position, id, NULL);
	}
	int32 counter;
	if (contents.FindInt32(kShelfCounterField, &counter) == B_OK)
		Private(this).SetNextID(counter);
	fDirty = false;
	return B_OK;
}

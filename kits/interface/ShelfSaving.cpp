// BShelf: the save message, writing it to the save location and reading it
// back.

#include <Shelf.h>

#include <AppDefs.h>
#include <DataIO.h>
#include <Message.h>
#include <View.h>

#include "ShelfArchive.h"
#include "ShelfEntry.h"
#include "ShelfPrivate.h"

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
	if (from.GetInfo(name, &type, &count) != B_OK
		|| from.GetInfo(name, &type, &fixedSize) != B_OK || into->GetInfo(name, &type) == B_OK)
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
	ShelfContents shelf;
	shelf.name = Name() != NULL ? Name() : "";
	shelf.displaysZombies = fDisplaysZombies;
	shelf.allowsZombies = fAllowsZombies;
	shelf.nextID = fNextID;
	status_t status = ShelfArchive::EncodeShelf(shelf, into);
	// One replicant's archive at a time: the save message is the only
	// other copy of them.
	for (size_t i = 0; status == B_OK && i < fEntries.size(); i++) {
		const ShelfEntry* entry = fEntries[i];
		ShelfReplicant replicant;
		replicant.uniqueID = entry->id;
		replicant.position = entry->placed != NULL ? entry->placed->Frame().LeftTop()
												   : entry->position;
		status = _ArchiveReplicant((int32)i, &replicant.archive);
		if (status == B_OK)
			status = ShelfArchive::AddReplicant(replicant, into);
	}
	if (status != B_OK && into != NULL)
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

// Reads the save location as the host reads its save file (ShelfArchive.h:
// IDs that are missing or taken and non-finite positions are mended), then
// restores what it holds.
status_t BShelf::_Load()
{
	BMessage message;
	status_t status = message.Unflatten(fStream);
	if (status != B_OK)
		return status;
	ShelfContents contents;
	ShelfArchive::Decode(message, &contents, NULL);
	SetDisplaysZombies(contents.displaysZombies);
	status = Private(this).Restore(&contents);
	fDirty = false;
	return status;
}

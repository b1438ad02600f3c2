// ShelfArchive: a shelf's contents to and from its save message.

#include "ShelfArchive.h"

#include "ReplicantIdCounter.h"
#include "ShelfSaveFields.h"

#include <AppDefs.h>
#include <Message.h>

#include <math.h>

#include <set>

using namespace BPrivate;

namespace {

bool HasFieldOfOtherType(const BMessage& message, const char* name, type_code type)
{
	type_code found;
	return message.GetInfo(name, &found) == B_OK && found != type;
}

}  // namespace

status_t ShelfArchive::Encode(const ShelfContents& contents, BMessage* into)
{
	status_t status = EncodeShelf(contents, into);
	for (const ShelfReplicant& replicant : contents.replicants) {
		if (status != B_OK)
			break;
		status = AddReplicant(replicant, into);
	}
	if (status != B_OK && into != NULL)
		into->MakeEmpty();
	return status;
}

status_t ShelfArchive::EncodeShelf(const ShelfContents& contents, BMessage* into)
{
	if (into == NULL)
		return B_BAD_VALUE;
	into->MakeEmpty();
	into->what = 0;
	status_t status = into->AddString(kShelfClassField, kShelfClassName);
	if (status == B_OK && !contents.name.IsEmpty())
		status = into->AddString(kShelfNameField, contents.name);
	if (status == B_OK)
		status = into->AddBool(kShelfDisplaysZombiesField, contents.displaysZombies);
	if (status == B_OK)
		status = into->AddBool(kShelfAllowsZombiesField, contents.allowsZombies);
	if (status == B_OK)
		status = into->AddInt32(kShelfCounterField, contents.nextID);
	return status;
}

status_t ShelfArchive::AddReplicant(const ShelfReplicant& replicant, BMessage* into)
{
	if (into == NULL)
		return B_BAD_VALUE;
	BMessage item(B_ARCHIVED_OBJECT);
	status_t status = item.AddInt32(kShelfIDField, replicant.uniqueID);
	if (status == B_OK)
		status = item.AddMessage(kShelfArchiveField, &replicant.archive);
	if (status == B_OK)
		status = item.AddPoint(kShelfPositionField, replicant.position);
	if (status == B_OK)
		status = into->AddMessage(kShelfReplicantField, &item);
	return status;
}

status_t ShelfArchive::Decode(const BMessage& message, ShelfContents* contents,
	ShelfLoadReport* report)
{
	if (contents == NULL)
		return B_BAD_VALUE;
	ShelfLoadReport ignored;
	if (report == NULL)
		report = &ignored;
	*contents = ShelfContents();
	*report = ShelfLoadReport();

	const char* name;
	if (message.FindString(kShelfNameField, &name) == B_OK)
		contents->name = name;
	bool flag;
	if (message.FindBool(kShelfDisplaysZombiesField, &flag) == B_OK)
		contents->displaysZombies = flag;
	if (message.FindBool(kShelfAllowsZombiesField, &flag) == B_OK)
		contents->allowsZombies = flag;

	int32 stored = 0;
	if (message.FindInt32(kShelfCounterField, &stored) != B_OK)
		report->structureDamaged = true;
	if (HasFieldOfOtherType(message, kShelfReplicantField, B_MESSAGE_TYPE))
		report->structureDamaged = true;

	// Entries with an archive are kept; an ID is kept when it is the first
	// use of a positive value, the others are numbered after the counter.
	std::vector<bool> needsID;
	std::set<int32> taken;
	int32 highest = 0;
	BMessage item;
	for (int32 i = 0; message.FindMessage(kShelfReplicantField, i, &item) == B_OK; i++) {
		ShelfReplicant replicant;
		if (item.FindMessage(kShelfArchiveField, &replicant.archive) != B_OK) {
			report->skippedEntries++;
			continue;
		}
		bool mended = false;
		int32 id;
		bool keepID = item.FindInt32(kShelfIDField, &id) == B_OK && id > 0
			&& taken.insert(id).second;
		if (keepID) {
			replicant.uniqueID = id;
			if (id > highest)
				highest = id;
		} else {
			mended = true;
		}
		BPoint position;
		if (item.FindPoint(kShelfPositionField, &position) == B_OK && isfinite(position.x)
			&& isfinite(position.y))
			replicant.position = position;
		else
			mended = true;
		if (mended)
			report->mendedEntries++;
		needsID.push_back(!keepID);
		contents->replicants.push_back(std::move(replicant));
	}

	ReplicantIdCounter counter;
	report->counterMended = counter.Restore(stored, highest);
	for (size_t i = 0; i < contents->replicants.size();) {
		if (needsID[i] && counter.Take(&contents->replicants[i].uniqueID) != B_OK) {
			contents->replicants.erase(contents->replicants.begin() + (long)i);
			needsID.erase(needsID.begin() + (long)i);
			report->skippedEntries++;
			continue;
		}
		i++;
	}
	contents->nextID = counter.Next();

	return report->structureDamaged || report->skippedEntries > 0 ? B_BAD_DATA : B_OK;
}

status_t ShelfArchive::Decode(const void* data, size_t size, ShelfContents* contents,
	ShelfLoadReport* report)
{
	if (contents == NULL || (data == NULL && size > 0))
		return B_BAD_VALUE;
	BMessage message;
	status_t status = Read(data, size, &message);
	if (status == B_BAD_VALUE)
		return status;
	status_t decoded = Decode(message, contents, report);
	if (status != B_OK && report != NULL)
		report->structureDamaged = true;
	return status != B_OK ? status : decoded;
}

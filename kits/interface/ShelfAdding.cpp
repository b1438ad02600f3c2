// BShelf: taking an archive in. The checks and hooks in the platform's
// order, instantiation with an explanation of every failure, the dragger,
// the position, the ID, and zombies for archives whose code is missing.
// A saved replicant being restored is never refused: whatever keeps it from
// coming back, it stays a zombie, so that the next save keeps its archive.

#include <Shelf.h>

#include <Dragger.h>
#include <Message.h>
#include <Roster.h>
#include <String.h>
#include <View.h>
#include <Window.h>

#include "AppDatabase.h"
#include "ReplicantHandler.h"
#include "ShelfEntry.h"
#include "ViewArchiveLimits.h"
#include "ZombieReplicantView.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <exception>

using BPrivate::ShelfEntry;

namespace {

// Why instantiation gave nothing. missing: the code could not be found or
// loaded (a zombie may keep the archive until it can), rather than code that
// ran and refused.
struct Failure {
	status_t status = B_ERROR;
	bool missing = false;
	BString reason;
};

Failure Explain(int error, const char* signature)
{
	Failure failure;
	BString path;
	bool recorded = signature != NULL && signature[0] != '\0'
		&& be_roster->FindAddOn(signature, &path) == B_OK;
	switch (error) {
		case B_NAME_NOT_FOUND:
			failure.status = B_NAME_NOT_FOUND;
			failure.missing = true;
			if (signature == NULL || signature[0] == '\0') {
				failure
					.reason = "no loaded image holds its code and the archive names no add-on";
			} else if (!recorded) {
				failure.reason = "its add-on is not in the application database";
			} else if (status_t loadable = BPrivate::CheckLoadable(path.String());
					   loadable != B_OK) {
				failure.reason << "the add-on image " << path << " cannot be used ("
							   << strerror(loadable) << ")";
			} else {
				failure.reason << "the add-on image " << path
							   << " has no Instantiate() for the class";
			}
			break;
		case B_NOT_ALLOWED:
		{
			failure.status = B_NOT_ALLOWED;
			failure.missing = true;
			std::string why;
			if (BPrivate::CheckRecordedAddOn(signature, &why) == B_OK)
				why = "the add-on image " + std::string(path.String()) + " is refused";
			failure.reason << why.c_str();
			break;
		}
		case B_MISSING_LIBRARY:
			failure.status = B_MISSING_LIBRARY;
			failure.missing = true;
			failure.reason << "the add-on image " << (recorded ? path.String() : "(unknown)")
						   << " cannot be loaded";
			break;
		default:
			failure.status = error < 0 ? (status_t)error : B_ERROR;
			failure.reason << "its Instantiate() returned NULL";
			if (error != 0)
				failure.reason << " (" << strerror(error) << ")";
			break;
	}
	return failure;
}

// instantiate_object, with any exception the replicant's code throws kept
// inside. NULL with failure filled in.
BArchivable* InstantiateReplicant(BMessage* archive, Failure* failure)
{
	const char* signature = NULL;
	archive->FindString("add_on", &signature);
	errno = 0;
	try {
		BArchivable* object = instantiate_object(archive);
		if (object == NULL)
			*failure = Explain(errno, signature);
		return object;
	} catch (const std::exception& exception) {
		failure->reason << "its Instantiate() threw an exception: " << exception.what();
	} catch (...) {
		failure->reason << "its Instantiate() threw an exception";
	}
	failure->status = B_ERROR;
	failure->missing = false;
	return NULL;
}

void Report(const char* shelfName, const BMessage* archive, const char* outcome,
	const char* reason)
{
	const char* className = NULL;
	const char* signature = NULL;
	archive->FindString("class", &className);
	archive->FindString("add_on", &signature);
	fprintf(stderr, "%s: BShelf \"%s\": replicant of class \"%s\" from add-on \"%s\" %s: %s\n",
		program_invocation_short_name, shelfName != NULL ? shelfName : "",
		className != NULL ? className : "(none)", signature != NULL ? signature : "(none)",
		outcome, reason);
}

bool SameCode(const BMessage& one, const BMessage& other)
{
	const char* classOne = NULL;
	const char* classOther = NULL;
	const char* signatureOne = "";
	const char* signatureOther = "";
	one.FindString("class", &classOne);
	other.FindString("class", &classOther);
	one.FindString("add_on", &signatureOne);
	other.FindString("add_on", &signatureOther);
	return classOne != NULL && classOther != NULL && strcmp(classOne, classOther) == 0
		&& strcasecmp(signatureOne, signatureOther) == 0;
}

bool IsFreeID(const std::vector<ShelfEntry*>& entries, int32 id)
{
	if (id < 1)
		return false;
	for (const ShelfEntry* entry : entries) {
		if (entry->id == id)
			return false;
	}
	return true;
}

}  // namespace

status_t BShelf::AddReplicant(BMessage* archive, BPoint location)
{
	return _AddReplicant(archive, &location, 0, NULL);
}

status_t BShelf::_AddReplicant(BMessage* archive, const BPoint* location, int32 requestedID,
	int32* _id)
{
	if (archive == NULL)
		return B_BAD_VALUE;
	// Only a restore asks for an ID: the archive exists nowhere else, so
	// what would refuse a new one keeps it as a zombie instead.
	bool restoring = requestedID >= 1;
	auto refuse = [&](status_t status, const char* reason) {
		if (restoring && (!fIDsExhausted || IsFreeID(fEntries, requestedID)))
			return _AddZombie(archive, location, requestedID, reason, _id);
		Report(Name(), archive, "refused", reason);
		return status;
	};
	if (fContainer == NULL || Looper() == NULL || fContainer->Window() != Looper()) {
		Report(Name(), archive, "refused", "the shelf is not in a window");
		return B_NO_INIT;
	}
	if (!archive->HasString("class"))
		return refuse(B_BAD_VALUE, "the archive names no class");
	BString tooLarge;
	if (status_t status = BPrivate::check_view_archive(*archive, &tooLarge); status != B_OK)
		return refuse(status, tooLarge.String());
	if (status_t status = BPrivate::check_shelf_room(BPrivate::ArchivedSize(fEntries), *archive,
			&tooLarge);
		status != B_OK)
		return refuse(status, tooLarge.String());
	if (fTypeEnforced) {
		const char* type = NULL;
		if (archive->FindString("shelf_type", &type) != B_OK || Name() == NULL
			|| strcmp(type, Name()) != 0)
			return refuse(B_MISMATCHED_VALUES, "it is not meant for this type of shelf");
	}
	if (!CanAcceptReplicantMessage(archive))
		return refuse(B_NOT_ALLOWED, "the shelf does not take this archive");
	bool unique = false;
	if (archive->FindBool("be:unique_replicant", &unique) == B_OK && unique) {
		for (const ShelfEntry* entry : fEntries) {
			if (SameCode(entry->archive, *archive))
				return refuse(B_NAME_IN_USE, "only one such replicant may be on the shelf");
		}
	}
	if (fIDsExhausted && !(restoring && IsFreeID(fEntries, requestedID))) {
		Report(Name(), archive, "refused", "the shelf has given every replicant ID");
		return B_NOT_ALLOWED;
	}

	Failure failure;
	BArchivable* object = InstantiateReplicant(archive, &failure);
	if (object == NULL) {
		if (failure.missing && fAllowsZombies)
			return _AddZombie(archive, location, requestedID, failure.reason.String(), _id);
		return refuse(failure.status, failure.reason.String());
	}
	BView* view = dynamic_cast<BView*>(object);
	if (view == NULL) {
		delete object;
		return refuse(B_BAD_TYPE, "the archived object is not a view");
	}

	// The dragger: an archived sibling, the object itself holding the view,
	// or (the usual case) a child "_dragger_" of the view, which needs
	// nothing here.
	BView* placed = view;
	BView* sibling = NULL;
	BMessage widget;
	if (archive->FindMessage("__widget", &widget) == B_OK) {
		Failure widgetFailure;
		BArchivable* widgetObject = InstantiateReplicant(&widget, &widgetFailure);
		sibling = dynamic_cast<BDragger*>(widgetObject);
		if (sibling == NULL)
			delete widgetObject;
	} else if (BDragger* dragger = dynamic_cast<BDragger*>(view)) {
		if (BView* target = dragger->ChildAt(0))
			view = target;
	}

	BRect frame = placed->Frame();
	if (!CanAcceptReplicantView(frame, view, archive)) {
		delete placed;
		delete sibling;
		return refuse(B_NOT_ALLOWED, "the shelf does not take this view");
	}
	BPoint where = location != NULL ? *location : frame.LeftTop();
	where += AdjustReplicantBy(frame, archive);
	if (!BPrivate::IsPlaceable(where) || !BPrivate::IsPlaceable(frame.LeftTop())
		|| !BPrivate::IsPlaceable(frame.RightBottom())) {
		delete placed;
		delete sibling;
		return refuse(B_BAD_VALUE, "its position or frame is out of any screen's range");
	}

	ShelfEntry* entry = new ShelfEntry;
	entry->view = view;
	entry->placed = placed;
	entry->sibling = sibling;
	entry->position = where;
	placed->MoveTo(where);
	if (sibling != NULL)
		sibling->MoveBy(where.x - frame.left, where.y - frame.top);
	_AddEntry(entry, archive, requestedID, _id);
	return B_OK;
}

// Keeps an archive whose code is missing, in its place, with a placeholder
// when zombies are displayed.
status_t BShelf::_AddZombie(BMessage* archive, const BPoint* location, int32 requestedID,
	const char* reason, int32* _id)
{
	Report(Name(), archive, "kept as a zombie", reason);
	ShelfEntry* entry = new ShelfEntry;
	entry->zombie = true;
	entry->reason = reason;
	BRect frame;
	if (archive->FindRect("_frame", &frame) != B_OK || !frame.IsValid()
		|| !BPrivate::IsPlaceable(frame.LeftTop())
		|| !BPrivate::IsPlaceable(frame.RightBottom()))
		frame = BRect(0, 0, 31, 31);
	entry->position = (location != NULL ? *location : frame.LeftTop())
		+ AdjustReplicantBy(frame, archive);
	if (!BPrivate::IsPlaceable(entry->position))
		entry->position = BPoint(0, 0);
	if (fDisplaysZombies) {
		BView* zombie = new BPrivate::ZombieReplicantView(archive, reason);
		zombie->MoveTo(entry->position);
		entry->view = entry->placed = zombie;
	}
	_AddEntry(entry, archive, requestedID, _id);
	return B_OK;
}

void BShelf::_AddEntry(ShelfEntry* entry, const BMessage* archive, int32 requestedID,
	int32* _id)
{
	entry->archive = *archive;
	entry->archive.RemoveName("_drop_point_");
	entry->archive.RemoveName("_drop_offset_");
	entry->id = _TakeID(requestedID);
	entry->handler = new BPrivate::ReplicantHandler(entry);
	Looper()->AddHandler(entry->handler);

	fEntries.push_back(entry);
	_Place(entry, (int32)fEntries.size() - 1);
	fDirty = true;
	if (_id != NULL)
		*_id = entry->id;
}

// The requested ID when it is valid and free, else the counter's next one.
// Callers have checked that the counter is not exhausted, or that the
// requested ID is free.
int32 BShelf::_TakeID(int32 requested)
{
	int32 id = IsFreeID(fEntries, requested) ? requested : fNextID;
	if (id == INT32_MAX)
		fIDsExhausted = true;
	else if (id >= fNextID)
		fNextID = id + 1;
	return id;
}

// BShelf: scripting ("suite/vnd.Be-shelf") and the messages the shelf
// handles itself.

#include <Shelf.h>

#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <PropertyInfo.h>
#include <View.h>

#include "ScriptingIndex.h"
#include "ShelfEntry.h"
#include "ViewArchiveLimits.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace {

// _FindReplicant's answer for a specifier that lacks its field.
const int32 kBadSpecifier = -2;

// Both ResolveSpecifier and _HandleScripting look a replicant up and can fail, so the answer is
// built here and the sender gets the same one from either.
void ReplyNotFound(BMessage* message)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", B_BAD_INDEX);
	reply.AddString("message", "Cannot find replicant at/with specified index/name.");
	message->SendReply(&reply);
}

// FindMatch hands back one of these through the table's last number. The second and third
// "Replicant" entries take the same specifier forms; the one listing GET and DELETE stands before
// the one whose empty command list matches any command, so a GET or DELETE of the replicant itself
// comes out as kOneReplicant.
enum {
	kReplicants,
	kOneReplicant,
	kToReplicant
};

property_info sShelfProperties[] = {
	{"Replicant", {B_COUNT_PROPERTIES, B_CREATE_PROPERTY}, {B_DIRECT_SPECIFIER},
		"COUNT: the number of replicants. CREATE: adds the archive in \"data\" (at the "
		"point \"location\" when given); the reply has its \"id\".",
		kReplicants, {B_INT32_TYPE}, {}, {}},
	{"Replicant", {B_GET_PROPERTY, B_DELETE_PROPERTY},
		{B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER, B_ID_SPECIFIER},
		"GET: the replicant's archive. DELETE: removes the replicant.", kOneReplicant,
		{B_MESSAGE_TYPE}, {}, {}},
	{"Replicant", {},
		{B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER, B_ID_SPECIFIER},
		"Directs the message to the replicant's own suite.", kToReplicant, {}, {}, {}},
	{}};

bool IsReplicantProperty(const char* property)
{
	return property != NULL && strcmp(property, "Replicant") == 0;
}

}  // namespace

// The index of the replicant a specifier names; -1 when there is none,
// kBadSpecifier when the specifier lacks its field or has another form.
int32 BShelf::_FindReplicant(int32 form, BMessage* specifier) const
{
	int32 value;
	const char* name;
	switch (form) {
		case B_INDEX_SPECIFIER:
		case B_REVERSE_INDEX_SPECIFIER:
			if (specifier->FindInt32("index", &value) != B_OK)
				return kBadSpecifier;
			return BPrivate::scripting_position(value, CountReplicants(),
				form == B_REVERSE_INDEX_SPECIFIER);
		case B_NAME_SPECIFIER:
			if (specifier->FindString("name", &name) != B_OK)
				return kBadSpecifier;
			// Names need not be unique: the first match in shelf order wins, and replicants
			// without a name are passed over.
			for (size_t i = 0; i < fEntries.size(); i++) {
				const char* entryName = fEntries[i]->Name();
				if (entryName != NULL && strcmp(entryName, name) == 0)
					return (int32)i;
			}
			return -1;
		case B_ID_SPECIFIER:
			if (specifier->FindInt32("id", &value) != B_OK)
				return kBadSpecifier;
			// The cast picks the IndexOf() that takes an ID; MessageReceived uses the one that
			// takes a view.
			return IndexOf((uint32)value);
	}
	return kBadSpecifier;
}

// Has three kinds of outcome. Returning this leaves the specifier in place, and _HandleScripting
// reads it again when the message arrives; returning a replicant's handler sends the message on
// with the specifier used up; returning NULL ends delivery. What the table does not match goes to
// BHandler.
BHandler* BShelf::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	BPropertyInfo properties(sShelfProperties);
	uint32 kind;
	if (properties.FindMatch(message, index, specifier, what, property, &kind) < 0)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	if (kind != kOneReplicant && kind != kToReplicant)
		return this;

	// Here what is the specifier's form, not the message's command, which is in message->what.
	int32 found = _FindReplicant(what, specifier);
	// This has to be tested before the check for a negative index, because kBadSpecifier is -2 and
	// would otherwise be answered as a replicant that does not exist.
	if (found == kBadSpecifier)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	if (found < 0) {
		// With NULL returned the looper delivers the message to nobody, so the sender has to be
		// answered here.
		ReplyNotFound(message);
		return NULL;
	}
	// The replicant itself is the subject: the shelf gives or deletes it.
	if (kind == kOneReplicant)
		return this;
	// The specifier that named the replicant is done with. Popping it makes the next one current,
	// which is the one the replicant's own handler has to resolve.
	message->PopSpecifier();
	return fEntries[(size_t)found]->handler;
}

// Adds the shelf's suite and its property table first, then lets BHandler add its own to the same
// message; the first failure stops it.
status_t BShelf::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-shelf");
	BPropertyInfo properties(sShelfProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}

void BShelf::MessageReceived(BMessage* message)
{
	// Archives never get here: the shelf's filter on its window takes those
	// sent to the shelf before it is dispatched.
	void* target = NULL;
	if (message->what == BPrivate::kDeleteReplicant
		&& message->FindPointer("_target", &target) == B_OK) {
		// The pointer is only compared with the shelf's own views.
		int32 index = IndexOf(static_cast<const BView*>(target));
		// A view that is no longer on the shelf gives a negative index, and the request is dropped
		// without an answer.
		if (index >= 0)
			DeleteReplicant(index);
		return;
	}
	if (_HandleScripting(message))
		return;
	BHandler::MessageReceived(message);
}

// COUNT and CREATE of "Replicant", and GET and DELETE of one; false for
// anything else.
bool BShelf::_HandleScripting(BMessage* message)
{
	int32 index, form;
	BMessage specifier;
	const char* property = NULL;
	// This fails for a message that is not scripting, or whose specifiers are all used up, and
	// MessageReceived then passes it to BHandler.
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| !IsReplicantProperty(property))
		return false;

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	switch (message->what) {
		case B_COUNT_PROPERTIES:
			if (form != B_DIRECT_SPECIFIER)
				return false;
			reply.AddInt32("result", CountReplicants());
			break;
		case B_CREATE_PROPERTY:
		{
			if (form != B_DIRECT_SPECIFIER)
				return false;
			BMessage archive;
			error = message->FindMessage("data", &archive);
			if (error != B_OK) {
				error = B_BAD_VALUE;
				break;
			}
			// An archive past the limits is refused before anything of it
			// is built, and the sender is told why.
			BString reason;
			// _AddReplicant makes the same two checks but returns only a status. Making them here
			// first lets the reply carry the reason in words.
			error = BPrivate::check_view_archive(archive, &reason);
			if (error == B_OK) {
				error = BPrivate::check_shelf_room(BPrivate::ArchivedSize(fEntries), archive,
					&reason);
			}
			if (error != B_OK) {
				const char* className = archive.FindString("class");
				fprintf(stderr, "%s: BShelf \"%s\": replicant of class \"%s\" refused: %s\n",
					program_invocation_short_name, Name() != NULL ? Name() : "",
					className != NULL ? className : "(none)", reason.String());
				reason.Prepend("the shelf refuses the archive: ");
				reply.AddInt32("error", error);
				reply.AddString("message", reason);
				message->SendReply(&reply);
				// Returning here skips the common end below, which would add a second "error" and
				// "message" and reply again.
				return true;
			}
			BPoint location;
			bool placed = message->FindPoint("location", &location) == B_OK;
			int32 id = -1;
			// The 0 marks a new archive, not a restore, so most refusals come back as errors.
			// Missing code can still give B_OK when the shelf allows zombies, and the reply then
			// has the zombie's ID.
			error = _AddReplicant(&archive, placed ? &location : NULL, 0, &id);
			if (error == B_OK)
				reply.AddInt32("id", id);
			break;
		}
		case B_GET_PROPERTY:
		case B_DELETE_PROPERTY:
		{
			// ResolveSpecifier kept only the decision that the shelf is the subject, not the
			// index, so the replicant is looked up again.
			int32 found = _FindReplicant(form, &specifier);
			if (found == kBadSpecifier)
				return false;
			if (found < 0) {
				ReplyNotFound(message);
				return true;
			}
			if (message->what == B_DELETE_PROPERTY) {
				error = DeleteReplicant(found);
				break;
			}
			BMessage archive;
			// A live replicant answers with its present state, a zombie with the archive it came
			// with.
			error = _ArchiveReplicant(found, &archive);
			if (error == B_OK)
				error = reply.AddMessage("result", &archive);
			break;
		}
		default:
			return false;
	}
	// Success is reported too, as B_OK in "error", so a sender can test that one field in any
	// reply that ends here.
	reply.AddInt32("error", error);
	if (error != B_OK)
		reply.AddString("message", strerror(error));
	message->SendReply(&reply);
	return true;
}

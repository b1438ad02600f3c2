// BShelf: archives that arrive as messages (drops, pastes) and the answers
// their senders wait for; moves of the shelf's own replicants.

#include <Shelf.h>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>

#include "ShelfEntry.h"

#include <string.h>

using BPrivate::ShelfEntry;

// A dropped archive lands with the dragged image's top-left where it was
// let go; one sent without a drop keeps its archived frame.
status_t BShelf::_HandleArchiveMessage(BMessage* message, int32* _id)
{
	if (fContainer == NULL)
		return B_NO_INIT;
	if (!message->WasDropped())
		return _AddReplicant(message, NULL, 0, _id);
	status_t moved;
	if (_MoveOwnReplicant(message, &moved, _id))
		return moved;
	BPoint offset;
	BPoint drop = message->DropPoint(&offset);
	BPoint where = fContainer->ConvertFromScreen(drop - offset);
	return _AddReplicant(message, &where, 0, _id);
}

// A drop whose return address is a view of one of this shelf's replicants
// (its dragger, normally) moves that replicant; nothing is instantiated and
// the ID stays. True when the drop was one of these, with *status saying
// whether the replicant moved (B_BAD_VALUE for a place out of range).
bool BShelf::_MoveOwnReplicant(BMessage* message, status_t* status, int32* _id)
{
	BLooper* looper = NULL;
	BHandler* source = message->ReturnAddress().Target(&looper);
	if (source == NULL || looper == NULL || looper != Looper())
		return false;
	int32 index = _IndexOfHandler(source);
	if (index < 0)
		return false;
	ShelfEntry* entry = fEntries[(size_t)index];
	if (entry->placed == NULL)
		return false;

	BPoint offset;
	BPoint drop = message->DropPoint(&offset);
	BRect frame = entry->placed->Frame();
	BPoint where = fContainer->ConvertFromScreen(drop - offset)
		+ AdjustReplicantBy(frame, &entry->archive);
	if (_id != NULL)
		*_id = entry->id;
	*status = BPrivate::IsPlaceable(where) ? B_OK : B_BAD_VALUE;
	if (*status != B_OK)
		return true;
	entry->placed->MoveTo(where);
	if (entry->sibling != NULL)
		entry->sibling->MoveBy(where.x - frame.left, where.y - frame.top);
	entry->position = where;
	fDirty = true;
	return true;
}

void BShelf::_ReplyToArchive(BMessage* message, status_t status, int32 id)
{
	if (!message->IsSourceWaiting())
		return;
	BMessage reply(B_REPLY);
	if (status == B_OK)
		reply.AddInt32("id", id);
	reply.AddInt32("error", status);
	if (status != B_OK)
		reply.AddString("message", strerror(status));
	message->SendReply(&reply);
}

// The command filter's hook: the receiving side of REPLICANT_COMMAND.

#include "desknoteReplicant.h"

#include "ReplicantCommand.h"

#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <Shelf.h>
#include <String.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>

// Whether the shelf that holds the replicant, when it can be found through
// the replicant's dragger, gives it that ID. True when there is no such
// shelf to ask.
static bool ShelfAgrees(desknoteReplicant* replicant, int32 id)
{
	BDragger* dragger = dynamic_cast<BDragger*>(replicant->FindView("_dragger_"));
	BShelf* shelf = dragger != NULL ? dynamic_cast<BShelf*>(dragger->Shelf()) : NULL;
	if (shelf == NULL)
		return true;
	uint32 shelfId;
	return shelf->ReplicantAt(shelf->IndexOf(replicant), NULL, &shelfId) != NULL
		&& (int32)shelfId == id;
}

filter_result filter(BMessage* message, BHandler** target, BMessageFilter* messageFilter)
{
	if (message->what != REPLICANT_COMMAND)
		return B_DISPATCH_MESSAGE;

	int32 index = 0;
	int32 id = 0;
	bool setText = false;
	message->FindInt32("index", &index);
	message->FindInt32("id", &id);
	message->FindBool("set_text", &setText);

	// The Desktop window's first child is the shelf's container view; its
	// children are the replicants, in shelf order.
	BWindow* window = dynamic_cast<BWindow*>(messageFilter->Looper());
	BView* container = window != NULL ? window->ChildAt(0) : NULL;
	BView* child = container != NULL ? container->ChildAt(index) : NULL;
	desknoteReplicant* replicant = dynamic_cast<desknoteReplicant*>(child);
	if (replicant == NULL)
		return B_SKIP_MESSAGE;

	// A replicant that has no shelf ID yet takes the one of the first command
	// addressed to the place it holds now: the client read that ID from the
	// shelf at this index. A shelf that can be asked has the last word, so a
	// replicant that moved into this place after the client asked does not
	// take another's ID.
	if (replicant->fNeedId && ShelfAgrees(replicant, id)) {
		replicant->fReplicantId = id;
		replicant->fNeedId = false;
		printf("I am %ld\n", (long)id);
	}
	if (replicant->fNeedId || id != replicant->fReplicantId)
		return B_SKIP_MESSAGE;

	if (setText) {
		const char* text = NULL;
		if (message->FindString("text", &text) != B_OK)
			return B_SKIP_MESSAGE;
		size_t length = strlen(text);
		if (length > desknoteReplicant::kMaxTextLength) {
			// Refused whole: the note keeps its text, and a sender that
			// waits learns why.
			fprintf(stderr,
				"desknote: replicant %ld refused a text of %zu bytes (at most %zu)\n", (long)id,
				length, desknoteReplicant::kMaxTextLength);
			BMessage refusal(B_MESSAGE_NOT_UNDERSTOOD);
			refusal.AddInt32("error", B_BAD_VALUE);
			BString reason;
			reason << "the text is " << (int64)length << " bytes; a note holds at most "
				   << (int64)desknoteReplicant::kMaxTextLength;
			refusal.AddString("message", reason);
			message->SendReply(&refusal, (BHandler*)NULL, B_INFINITE_TIMEOUT);
			return B_SKIP_MESSAGE;
		}
		replicant->SetText(text);
	} else {
		BMessage reply(REPLICANT_COMMAND);
		reply.AddString("text", replicant->fText);
		message->SendReply(&reply, (BHandler*)NULL, B_INFINITE_TIMEOUT);
	}
	return B_SKIP_MESSAGE;
}

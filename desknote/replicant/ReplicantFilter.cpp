// The command filter's hook: the receiving side of REPLICANT_COMMAND.

#include "desknoteReplicant.h"

#include "ReplicantCommand.h"

#include <AppDefs.h>
#include <Message.h>
#include <String.h>
#include <Window.h>

#include <stdio.h>
#include <string.h>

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

	// The first command addressed to the place the replicant took teaches
	// it its shelf ID.
	if (replicant->fNeedId && index == replicant->fShelfIndex) {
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
			fprintf(stderr, "desknote: replicant %ld refused a text of %zu bytes (at most %zu)\n",
				(long)id, length, desknoteReplicant::kMaxTextLength);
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

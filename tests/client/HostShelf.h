// The test host's Desktop: the window "Desktop", its view "PoseView", the
// shelf that the view carries, one scripting handler per replicant, and the
// command filter that stands for the text replicants' filters.
#ifndef _HOST_SHELF_H
#define _HOST_SHELF_H

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>

#include "ReplicantCommand.h"

#include <string.h>

#include <string>
#include <vector>

namespace shelf_test_host {

// One line of the shelf file.
struct Replicant {
	int32 id;
	std::string name;
	bool hasText;
	std::string text;
};

// What the shelf answers for a replicant that does not exist.
inline void ReplyNotFound(BMessage* message)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", B_BAD_INDEX);
	reply.AddString("message", "Cannot find replicant at/with specified index/name.");
	message->SendReply(&reply);
}

// The scripting handler of one replicant: GET "ID" and GET "Name".
class ReplicantHandler : public BHandler {
public:
	ReplicantHandler(const Replicant* replicant) : BHandler("replicant"), fReplicant(replicant)
	{
	}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (what == B_DIRECT_SPECIFIER && IsOwnProperty(property))
			return this;
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

	void MessageReceived(BMessage* message) override
	{
		int32 index, what;
		const char* property = NULL;
		if (message->what != B_GET_PROPERTY
			|| message->GetCurrentSpecifier(&index, NULL, &what, &property) != B_OK
			|| !IsOwnProperty(property)) {
			BHandler::MessageReceived(message);
			return;
		}
		BMessage reply(B_REPLY);
		if (strcmp(property, "ID") == 0)
			reply.AddInt32("result", fReplicant->id);
		else
			reply.AddString("result", fReplicant->name.c_str());
		reply.AddInt32("error", B_OK);
		message->SendReply(&reply);
	}

private:
	static bool IsOwnProperty(const char* property)
	{
		return property != NULL
			&& (strcmp(property, "ID") == 0 || strcmp(property, "Name") == 0);
	}

	const Replicant* fReplicant;
};

// The Desktop shelf: "Replicant" by index or by ID leads to that replicant's
// handler; one that does not exist is answered B_BAD_INDEX.
class ShelfHandler : public BHandler {
public:
	ShelfHandler(const std::vector<Replicant>* shelf,
		const std::vector<ReplicantHandler*>* handlers) :
		BHandler("Shelf"),
		fShelf(shelf),
		fHandlers(handlers)
	{
	}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (property == NULL || strcmp(property, "Replicant") != 0)
			return BHandler::ResolveSpecifier(message, index, specifier, what, property);
		int32 value;
		int32 found = -1;
		if (what == B_INDEX_SPECIFIER && specifier->FindInt32("index", &value) == B_OK) {
			if (value >= 0 && value < (int32)fShelf->size())
				found = value;
		} else if (what == B_ID_SPECIFIER && specifier->FindInt32("id", &value) == B_OK) {
			for (size_t i = 0; i < fShelf->size(); i++) {
				if ((*fShelf)[i].id == value) {
					found = (int32)i;
					break;
				}
			}
		}
		if (found < 0) {
			ReplyNotFound(message);
			return NULL;
		}
		message->PopSpecifier();
		return (*fHandlers)[(size_t)found];
	}

private:
	const std::vector<Replicant>* fShelf;
	const std::vector<ReplicantHandler*>* fHandlers;
};

// The view that carries the shelf: "Shelf" leads to it.
class PoseViewHandler : public BHandler {
public:
	PoseViewHandler(BHandler* shelf) : BHandler("PoseView"), fShelf(shelf) {}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (property != NULL && strcmp(property, "Shelf") == 0) {
			message->PopSpecifier();
			return fShelf;
		}
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

private:
	BHandler* fShelf;
};

// What a text replicant's command filter does with REPLICANT_COMMAND: the
// replicant at "index" acts only when it is a text replicant with that "id"
// (and, for a get, a text to give); every command is consumed.
class CommandFilter : public BMessageFilter {
public:
	CommandFilter(std::vector<Replicant>* shelf) :
		BMessageFilter(REPLICANT_COMMAND),
		fShelf(shelf)
	{
	}

	filter_result Filter(BMessage* message, BHandler** target) override
	{
		int32 index = message->FindInt32("index");
		int32 id = message->FindInt32("id");
		if (index < 0 || index >= (int32)fShelf->size())
			return B_SKIP_MESSAGE;
		Replicant& replicant = (*fShelf)[(size_t)index];
		if (replicant.name != "desknote" || !replicant.hasText || replicant.id != id)
			return B_SKIP_MESSAGE;

		if (message->FindBool("set_text")) {
			const char* text;
			if (message->FindString("text", &text) == B_OK)
				replicant.text = text;
		} else {
			BMessage reply(REPLICANT_COMMAND);
			reply.AddString("text", replicant.text.c_str());
			message->SendReply(&reply);
		}
		return B_SKIP_MESSAGE;
	}

private:
	std::vector<Replicant>* fShelf;
};

// The window "Desktop": "View" by name leads to the handler of that name,
// and its own filters see what is sent to its handlers, as a window's do.
class DesktopLooper : public BLooper {
public:
	DesktopLooper() : BLooper("Desktop") { SetOwnFiltersSeeAllTargets(true); }

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		const char* name;
		if (property != NULL && strcmp(property, "View") == 0 && what == B_NAME_SPECIFIER
			&& specifier->FindString("name", &name) == B_OK) {
			for (int32 i = 0; i < CountHandlers(); i++) {
				BHandler* handler = HandlerAt(i);
				if (handler->Name() != NULL && strcmp(handler->Name(), name) == 0) {
					message->PopSpecifier();
					return handler;
				}
			}
		}
		return BLooper::ResolveSpecifier(message, index, specifier, what, property);
	}
};

}  // namespace shelf_test_host

#endif  // _HOST_SHELF_H

// ReplicantHandler: one replicant's scripting properties.

#include "ReplicantHandler.h"

#include <AppDefs.h>
#include <Message.h>
#include <View.h>

#include "ShelfEntry.h"

#include <string.h>

namespace BPrivate {

namespace {

bool IsOwnProperty(const char* property)
{
	return property != NULL && (strcmp(property, "ID") == 0 || strcmp(property, "Name") == 0
		|| strcmp(property, "Signature") == 0);
}

}  // namespace

ReplicantHandler::ReplicantHandler(const ShelfEntry* entry)
	:
	BHandler("Replicant"),
	fEntry(entry)
{
}

BHandler* ReplicantHandler::ResolveSpecifier(BMessage* message, int32 index,
	BMessage* specifier, int32 what, const char* property)
{
	if (what == B_DIRECT_SPECIFIER && IsOwnProperty(property))
		return this;
	if (property != NULL && strcmp(property, "View") == 0) {
		if (fEntry->view == NULL) {
			BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
			reply.AddInt32("error", B_NAME_NOT_FOUND);
			reply.AddString("message", "This replicant has no view.");
			message->SendReply(&reply);
			return NULL;
		}
		// "View" by itself is the replicant's view; by index or name the
		// view finds it among its children.
		if (what == B_DIRECT_SPECIFIER)
			message->PopSpecifier();
		return fEntry->view;
	}
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

void ReplicantHandler::MessageReceived(BMessage* message)
{
	int32 index, what;
	const char* property = NULL;
	if (message->what != B_GET_PROPERTY
		|| message->GetCurrentSpecifier(&index, NULL, &what, &property) != B_OK
		|| what != B_DIRECT_SPECIFIER || !IsOwnProperty(property)) {
		BHandler::MessageReceived(message);
		return;
	}

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	if (strcmp(property, "ID") == 0) {
		reply.AddInt32("result", fEntry->id);
	} else if (strcmp(property, "Name") == 0) {
		const char* name = fEntry->Name();
		reply.AddString("result", name != NULL ? name : "");
	} else {
		const char* signature = NULL;
		error = fEntry->archive.FindString("add_on", &signature);
		if (error == B_OK)
			reply.AddString("result", signature);
	}
	reply.AddInt32("error", error);
	if (error != B_OK)
		reply.AddString("message", strerror(error));
	message->SendReply(&reply);
}

status_t ReplicantHandler::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-replicant");
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}

}  // namespace BPrivate

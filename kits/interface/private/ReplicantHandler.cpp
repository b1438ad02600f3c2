// ReplicantHandler: one replicant's scripting properties.

#include "ReplicantHandler.h"

#include <AppDefs.h>
#include <Message.h>
#include <PropertyInfo.h>
#include <View.h>

#include "ShelfEntry.h"

#include <string.h>

namespace BPrivate {

namespace {

enum {
	kOwnProperty,
	kView
};

property_info sReplicantProperties[] = {{"ID", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
											"Returns the replicant's unique ID in its shelf.",
											kOwnProperty, {B_INT32_TYPE}, {}, {}},
	{"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Returns the name of the replicant's view.", kOwnProperty, {B_STRING_TYPE}, {}, {}},
	{"Signature", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Returns the signature of the add-on that holds the replicant's code.", kOwnProperty,
		{B_STRING_TYPE}, {}, {}},
	{"View", {}, {}, "Directs the message to the replicant's view.", kView, {}, {}, {}}, {}};

bool IsOwnProperty(BMessage* message, int32 index, int32 form, const char* property)
{
	BPropertyInfo properties(sReplicantProperties);
	uint32 kind;
	return properties.FindMatch(message, index, NULL, form, property, &kind) >= 0
		&& kind == kOwnProperty;
}

}  // namespace

ReplicantHandler::ReplicantHandler(const ShelfEntry* entry) :
	BHandler("Replicant"),
	fEntry(entry)
{
}

BHandler* ReplicantHandler::ResolveSpecifier(BMessage* message, int32 index,
	BMessage* specifier, int32 what, const char* property)
{
	BPropertyInfo properties(sReplicantProperties);
	uint32 kind;
	if (properties.FindMatch(message, index, specifier, what, property, &kind) < 0)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	if (kind == kOwnProperty)
		return this;
	if (fEntry->view == NULL) {
		BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", B_NAME_NOT_FOUND);
		reply.AddString("message", "This replicant has no view.");
		message->SendReply(&reply);
		return NULL;
	}
	// "View" by itself is the replicant's view; by index or name the view
	// finds it among its children.
	if (what == B_DIRECT_SPECIFIER)
		message->PopSpecifier();
	return fEntry->view;
}

void ReplicantHandler::MessageReceived(BMessage* message)
{
	int32 index, what;
	const char* property = NULL;
	if (message->GetCurrentSpecifier(&index, NULL, &what, &property) != B_OK
		|| !IsOwnProperty(message, index, what, property)) {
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
	BPropertyInfo properties(sReplicantProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}

}  // namespace BPrivate

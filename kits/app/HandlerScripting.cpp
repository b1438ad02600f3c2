// BHandler: the scripting suite of every handler ("suite/vnd.Be-handler"),
// B_GET_SUPPORTED_SUITES, and the answer to what nobody understood.

#include <Handler.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include <string.h>

namespace {

property_info sHandlerProperties[] = {
	{"Suites", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Returns the suites the handler supports and their properties.", 0, {},
		{{{{"suites", B_STRING_TYPE}}}, {{{"messages", B_PROPERTY_INFO_TYPE}}}}, {}},
	{"Messenger", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Returns a messenger that targets the handler.", 0, {B_MESSENGER_TYPE}, {}, {}},
	{"InternalName", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Returns the handler's name.", 0,
		{B_STRING_TYPE}, {}, {}},
	{}};

bool IsScriptingCommand(uint32 what)
{
	switch (what) {
		case B_GET_PROPERTY:
		case B_SET_PROPERTY:
		case B_CREATE_PROPERTY:
		case B_DELETE_PROPERTY:
		case B_COUNT_PROPERTIES:
		case B_EXECUTE_PROPERTY:
		case B_GET_SUPPORTED_SUITES:
			return true;
		default:
			return false;
	}
}

void ReplyNotUnderstood(BMessage* message)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
	reply.AddString("message", "Didn't understand the specifier(s)");
	message->SendReply(&reply);
}

}  // namespace

BHandler* BHandler::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	BPropertyInfo properties(sHandlerProperties);
	if (properties.FindMatch(message, index, specifier, what, property) >= 0)
		return this;
	ReplyNotUnderstood(message);
	return NULL;
}

status_t BHandler::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-handler");
	if (status != B_OK)
		return status;
	BPropertyInfo properties(sHandlerProperties);
	return data->AddFlat("messages", &properties);
}

void BHandler::MessageReceived(BMessage* message)
{
	BMessage specifier;
	int32 index, form;
	const char* property = NULL;
	bool hasSpecifier = message->GetCurrentSpecifier(&index, &specifier, &form, &property)
		== B_OK;

	if (message->what == B_GET_SUPPORTED_SUITES && !hasSpecifier) {
		BMessage reply(B_REPLY);
		status_t error = GetSupportedSuites(&reply);
		reply.AddInt32("error", error);
		if (error != B_OK)
			reply.AddString("message", strerror(error));
		message->SendReply(&reply);
		return;
	}

	if (message->what == B_GET_PROPERTY
		&& (!hasSpecifier || (form == B_DIRECT_SPECIFIER && property != NULL))) {
		BMessage reply(B_REPLY);
		status_t error = B_OK;
		if (!hasSpecifier) {
			// The specifiers led here and none is left: the handler itself
			// is what was asked for.
			reply.AddMessenger("result", BMessenger(this, fLooper));
		} else if (strcmp(property, "Suites") == 0)
			error = GetSupportedSuites(&reply);
		else if (strcmp(property, "Messenger") == 0)
			reply.AddMessenger("result", BMessenger(this, fLooper));
		else if (strcmp(property, "InternalName") == 0)
			reply.AddString("result", Name() != NULL ? Name() : "");
		else
			property = NULL;
		if (!hasSpecifier || property != NULL) {
			reply.AddInt32("error", error);
			message->SendReply(&reply);
			return;
		}
	}

	if (fNextHandler != NULL) {
		fNextHandler->MessageReceived(message);
		return;
	}
	// Scripting messages (those whose specifiers are all resolved among
	// them) and drops that nobody handled are answered, so a scripting
	// client learns why; other messages are simply dropped (a waiting sender
	// gets B_NO_REPLY when the message is deleted).
	if (message->what != B_MESSAGE_NOT_UNDERSTOOD
		&& (message->HasSpecifiers() || message->WasDropped()
			|| IsScriptingCommand(message->what))
		&& message->IsSourceWaiting())
		ReplyNotUnderstood(message);
}

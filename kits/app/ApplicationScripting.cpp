// BApplication: its scripting suite ("suite/vnd.Be-application"): COUNT
// "Window", "Window" by index, reverse index or title (forwarded to that
// window's looper), GET "Name".

#include <Application.h>

#include <Message.h>
#include <PropertyInfo.h>

#include "ApplicationPrivate.h"
#include "LooperPrivate.h"

#include <string.h>

namespace {

// Answers the application's scripting messages and passes those for a window on to it. These
// values sit in the property table, and FindMatch() hands back the matched one, which
// ResolveSpecifier() uses to tell a window specifier from the application's own properties. The
// latter resolve to the application, whose MessageReceived() then builds the reply. Whatever the
// table does not cover goes to BLooper.
enum {
	kCountWindows,
	kWindow,
	kName
};

property_info sApplicationProperties[] = {{"Window", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER},
											  "Returns the number of windows.", kCountWindows,
											  {B_INT32_TYPE}, {}, {}},
	{"Window", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER},
		"Directs the message to the window (by index or title).", kWindow, {}, {}, {}},
	{"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Returns the application's signature.",
		kName, {B_STRING_TYPE}, {}, {}},
	{}};

}  // namespace

BHandler* BApplication::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	BPropertyInfo properties(sApplicationProperties);
	uint32 kind;
	if (properties.FindMatch(message, index, specifier, what, property, &kind) < 0)
		return BLooper::ResolveSpecifier(message, index, specifier, what, property);
	if (kind != kWindow)
		return this;

	port_id window = -1;
	status_t error = BApplication::Private::FindWindow(what, specifier, &window);
	// The sender gets its error reply here; returning NULL then ends the resolving, as no handler
	// is left to receive the message.
	if (error != B_OK) {
		BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
		reply.AddInt32("error", error);
		reply.AddString("message", strerror(error));
		message->SendReply(&reply);
		return NULL;
	}
	// Drops the "Window" specifier, so that the window resolves from the next one. Without this it
	// would be handed a specifier meant for the application.
	message->PopSpecifier();
	// Detaching keeps the looper from deleting the message after this call. Ownership passes on
	// with a successful forward; after a failed one the message is deleted here.
	BMessage* forwarded = DetachCurrentMessage();
	if (BLooper::Private::ForwardToPort(window, forwarded) != B_OK)
		delete forwarded;
	return NULL;
}

status_t BApplication::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-application");
	BPropertyInfo properties(sApplicationProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
	if (status != B_OK)
		return status;
	return BLooper::GetSupportedSuites(data);
}

void BApplication::MessageReceived(BMessage* message)
{
	BMessage specifier;
	int32 index, form;
	const char* property = NULL;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK
		&& property != NULL && form == B_DIRECT_SPECIFIER) {
		if (message->what == B_COUNT_PROPERTIES && strcmp(property, "Window") == 0) {
			BMessage reply(B_REPLY);
			reply.AddInt32("result", CountWindows());
			reply.AddInt32("error", B_OK);
			message->SendReply(&reply);
			return;
		}
		if (message->what == B_GET_PROPERTY && strcmp(property, "Name") == 0) {
			BMessage reply(B_REPLY);
			reply.AddString("result", Signature());
			reply.AddInt32("error", B_OK);
			message->SendReply(&reply);
			return;
		}
	}
	BLooper::MessageReceived(message);
}

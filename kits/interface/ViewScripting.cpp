// BView: scripting ("Frame", "Hidden", "View", "Shelf") and the messages a
// view handles itself.

#include <View.h>

#include <AppDefs.h>
#include <Message.h>

#include "ScriptingIndex.h"
#include "ShelfEntry.h"

#include <string.h>

namespace {

void ReplyNotUnderstood(BMessage* message, status_t error, const char* text)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	reply.AddString("message", text);
	message->SendReply(&reply);
}

}  // namespace

BHandler* BView::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	if (property == NULL)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);

	if ((strcmp(property, "Frame") == 0 || strcmp(property, "Hidden") == 0)
		&& what == B_DIRECT_SPECIFIER)
		return this;

	if (strcmp(property, "Shelf") == 0 && what == B_DIRECT_SPECIFIER) {
		if (fShelf == NULL) {
			ReplyNotUnderstood(message, B_NAME_NOT_FOUND, "This window doesn't have a shelf");
			return NULL;
		}
		message->PopSpecifier();
		return fShelf;
	}

	if (strcmp(property, "View") == 0) {
		BView* child = NULL;
		switch (what) {
			case B_DIRECT_SPECIFIER:
				if (message->what == B_COUNT_PROPERTIES)
					return this;
				return BHandler::ResolveSpecifier(message, index, specifier, what, property);
			case B_INDEX_SPECIFIER:
			case B_REVERSE_INDEX_SPECIFIER:
			{
				int32 position;
				if (specifier->FindInt32("index", &position) != B_OK)
					break;
				child = ChildAt(BPrivate::scripting_position(position, CountChildren(),
					what == B_REVERSE_INDEX_SPECIFIER));
				if (child == NULL) {
					ReplyNotUnderstood(message, B_BAD_INDEX,
						"Cannot find view at/with specified index/name.");
					return NULL;
				}
				break;
			}
			case B_NAME_SPECIFIER:
			{
				const char* name;
				if (specifier->FindString("name", &name) != B_OK)
					break;
				child = FindView(name);
				if (child == NULL) {
					ReplyNotUnderstood(message, B_NAME_NOT_FOUND,
						"Cannot find view at/with specified index/name.");
					return NULL;
				}
				break;
			}
		}
		if (child != NULL) {
			message->PopSpecifier();
			return child;
		}
	}

	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BView::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-view");
	if (status != B_OK)
		return status;
	return BHandler::GetSupportedSuites(data);
}

void BView::MessageReceived(BMessage* message)
{
	if (_HandleScriptingMessage(message))
		return;
	BHandler::MessageReceived(message);
}

// Answers GET and SET of "Frame" and "Hidden" and COUNT of "View"; false for
// anything else.
bool BView::_HandleScriptingMessage(BMessage* message)
{
	if (message->what != B_GET_PROPERTY && message->what != B_SET_PROPERTY
		&& message->what != B_COUNT_PROPERTIES)
		return false;
	int32 index, form;
	BMessage specifier;
	const char* property = NULL;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| form != B_DIRECT_SPECIFIER || property == NULL)
		return false;

	BMessage reply(B_REPLY);
	status_t error = B_OK;
	if (strcmp(property, "Frame") == 0 && message->what == B_GET_PROPERTY) {
		reply.AddRect("result", Frame());
	} else if (strcmp(property, "Frame") == 0 && message->what == B_SET_PROPERTY) {
		BRect frame;
		error = message->FindRect("data", &frame);
		// Within a million pixels of the origin, as a shelf places views.
		if (error == B_OK && (!frame.IsValid() || !BPrivate::IsPlaceable(frame.LeftTop())
				|| !BPrivate::IsPlaceable(frame.RightBottom())))
			error = B_BAD_VALUE;
		if (error == B_OK) {
			MoveTo(frame.LeftTop());
			ResizeTo(frame.Width(), frame.Height());
		}
	} else if (strcmp(property, "Hidden") == 0 && message->what == B_GET_PROPERTY) {
		reply.AddBool("result", IsHidden());
	} else if (strcmp(property, "Hidden") == 0 && message->what == B_SET_PROPERTY) {
		bool hidden;
		error = message->FindBool("data", &hidden);
		if (error == B_OK && hidden && fHideCount == 0)
			Hide();
		while (error == B_OK && !hidden && fHideCount > 0)
			Show();
	} else if (strcmp(property, "View") == 0 && message->what == B_COUNT_PROPERTIES) {
		reply.AddInt32("result", CountChildren());
	} else {
		return false;
	}

	reply.AddInt32("error", error);
	if (error != B_OK)
		reply.AddString("message", strerror(error));
	message->SendReply(&reply);
	return true;
}

// BView: scripting ("suite/vnd.Be-view": "Frame", "Hidden", "View"; a view
// that holds a shelf adds "suite/vnd.Be-container-view": "Shelf", "View")
// and the messages a view handles itself.

#include <View.h>

#include <AppDefs.h>
#include <Message.h>
#include <PropertyInfo.h>

#include "ScriptingIndex.h"
#include "ShelfEntry.h"

#include <string.h>

namespace {

// Each table row below stores one of these kinds, and FindMatch() hands it back in
// ResolveSpecifier(), where kChildView means the message goes on to another view and any other
// kind means this view answers it.
enum {
	kViewProperty,
	kChildView,
	kShelf
};

// "View" has two rows on purpose: counting takes a direct specifier and stays here, while the row
// with no commands matches any command and forwards it. The empty last row ends the table.
property_info sViewProperties[] = {
	{"Frame", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"The view's frame in its parent's coordinates.", kViewProperty, {B_RECT_TYPE}, {}, {}},
	{"Hidden", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Whether the view is hidden.", kViewProperty, {B_BOOL_TYPE}, {}, {}},
	{"View", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, "Returns the number of child views.",
		kViewProperty, {B_INT32_TYPE}, {}, {}},
	{"View", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER},
		"Directs the message to a child view (by index) or a view below (by name).", kChildView,
		{}, {}, {}},
	{}};

// Used only to describe the view in GetSupportedSuites(); resolving works from sViewProperties and
// a test for "Shelf", so a row added here alone would be advertised but not resolved.
property_info sContainerProperties[] = {{"Shelf", {}, {B_DIRECT_SPECIFIER},
											"Directs the message to the view's shelf.", kShelf,
											{}, {}, {}},
	{"View", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER},
		"Returns the number of views in the container.", kViewProperty, {B_INT32_TYPE}, {}, {}},
	{"View", {}, {B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER},
		"Directs the message to a view of the container (by index or name).", kChildView, {},
		{}, {}},
	{}};

// Callers return NULL right after this, which tells the looper that the message has been dealt
// with.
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
	if (property != NULL && strcmp(property, "Shelf") == 0 && what == B_DIRECT_SPECIFIER) {
		if (fShelf == NULL) {
			ReplyNotUnderstood(message, B_NAME_NOT_FOUND, "This window doesn't have a shelf");
			return NULL;
		}
		// Without the pop the shelf would be asked to resolve "Shelf" itself instead of the
		// specifier that follows it.
		message->PopSpecifier();
		return fShelf;
	}

	BPropertyInfo properties(sViewProperties);
	uint32 kind;
	if (properties.FindMatch(message, index, specifier, what, property, &kind) < 0)
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	// The specifier stays on the message here, because _HandleScriptingMessage() reads the
	// property name from it later.
	if (kind != kChildView)
		return this;

	BView* child = NULL;
	// A name goes through FindView(), while an index reaches direct children only.
	if (what == B_NAME_SPECIFIER) {
		const char* name;
		if (specifier->FindString("name", &name) != B_OK)
			return BHandler::ResolveSpecifier(message, index, specifier, what, property);
		child = FindView(name);
		if (child == NULL) {
			ReplyNotUnderstood(message, B_NAME_NOT_FOUND,
				"Cannot find view at/with specified index/name.");
			return NULL;
		}
	} else {
		int32 position;
		if (specifier->FindInt32("index", &position) != B_OK)
			return BHandler::ResolveSpecifier(message, index, specifier, what, property);
		child = ChildAt(BPrivate::scripting_position(position, CountChildren(),
			what == B_REVERSE_INDEX_SPECIFIER));
		// An index that leads to no child ends here with an error reply, so a bad index from a
		// script never reaches a view.
		if (child == NULL) {
			ReplyNotUnderstood(message, B_BAD_INDEX,
				"Cannot find view at/with specified index/name.");
			return NULL;
		}
	}
	// The child resolves what is left: for "Frame" of "View" 1 of "View" 0, this view pops one
	// specifier, its child 0 pops the next, and the last view keeps "Frame".
	message->PopSpecifier();
	return child;
}

status_t BView::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = B_OK;
	// "suites" and "messages" are parallel lists, so each suite name has to be added together with
	// its property table, in the same order.
	if (fShelf != NULL) {
		// The view holds a shelf: its children are the shelf's replicants.
		BPropertyInfo container(sContainerProperties);
		status = data->AddString("suites", "suite/vnd.Be-container-view");
		if (status == B_OK)
			status = data->AddFlat("messages", &container);
	}
	BPropertyInfo properties(sViewProperties);
	if (status == B_OK)
		status = data->AddString("suites", "suite/vnd.Be-view");
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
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
	// Index and name forms are turned away, as ResolveSpecifier() has already sent those to a
	// child.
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
		if (error == B_OK
			&& (!frame.IsValid() || !BPrivate::IsPlaceable(frame.LeftTop())
				|| !BPrivate::IsPlaceable(frame.RightBottom())))
			error = B_BAD_VALUE;
		if (error == B_OK) {
			// Reached only when the whole rectangle has passed, so a bad one moves nothing. (10,
			// 20, 109, 69) moves the view to (10, 20) and resizes it to 99 by 49.
			MoveTo(frame.LeftTop());
			ResizeTo(frame.Width(), frame.Height());
		}
	} else if (strcmp(property, "Hidden") == 0 && message->what == B_GET_PROPERTY) {
		reply.AddBool("result", IsHidden());
	} else if (strcmp(property, "Hidden") == 0 && message->what == B_SET_PROPERTY) {
		bool hidden;
		error = message->FindBool("data", &hidden);
		// Hiding nests, so setting true on a view already hidden adds no level, while setting
		// false calls Show() until the count is back to zero. With a count of 2, true leaves 2 and
		// false takes two calls.
		if (error == B_OK && hidden && fHideCount == 0)
			Hide();
		while (error == B_OK && !hidden && fHideCount > 0)
			Show();
	} else if (strcmp(property, "View") == 0 && message->what == B_COUNT_PROPERTIES) {
		reply.AddInt32("result", CountChildren());
	} else {
		// No reply has been sent yet, so BHandler is free to answer the message.
		return false;
	}

	// "error" is in the reply on success too, as B_OK; the text is added only on failure.
	reply.AddInt32("error", error);
	if (error != B_OK)
		reply.AddString("message", strerror(error));
	message->SendReply(&reply);
	return true;
}

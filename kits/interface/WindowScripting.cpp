// BWindow: scripting ("Frame", "Title", "Hidden", "Workspaces", "Flags",
// "Look", "Feel", and "View", which goes on to the top view) and the
// messages that move the window.

#include <Window.h>

#include <AppDefs.h>
#include <Message.h>
#include <PropertyInfo.h>
#include <View.h>

#include <string.h>

namespace {

// FindMatch hands back the matched entry's value: kWindowProperty for what the window answers
// itself, kView for what goes to the top view.
enum {
	kWindowProperty,
	kView
};

// An empty command or specifier list accepts any, which is how "View" lets every request through.
// The empty entry at the end stops the search, so new properties go before it, and a new window
// property needs its own branch in _HandleScriptingMessage.
property_info sWindowProperties[] = {
	{"Frame", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"The window's frame in screen coordinates.", kWindowProperty, {B_RECT_TYPE}, {}, {}},
	{"Title", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The window's title.",
		kWindowProperty, {B_STRING_TYPE}, {}, {}},
	{"Hidden", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"Whether the window is hidden.", kWindowProperty, {B_BOOL_TYPE}, {}, {}},
	{"Workspaces", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER},
		"The workspaces the window is on, a bit per workspace.", kWindowProperty,
		{B_INT32_TYPE}, {}, {}},
	{"Flags", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The window's flags.",
		kWindowProperty, {B_INT32_TYPE}, {}, {}},
	{"Look", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The window's look.",
		kWindowProperty, {B_INT32_TYPE}, {}, {}},
	{"Feel", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The window's feel.",
		kWindowProperty, {B_INT32_TYPE}, {}, {}},
	{"View", {}, {}, "Directs the message to the top view, which resolves the specifier.",
		kView, {}, {}, {}},
	{}};

// "View" is in the table too, so a match alone is not enough. kind is set only by a match, hence
// the test of the index first.
bool IsWindowProperty(BMessage* message, int32 index, int32 form, const char* property)
{
	BPropertyInfo properties(sWindowProperties);
	uint32 kind;
	return properties.FindMatch(message, index, NULL, form, property, &kind) >= 0
		&& kind == kWindowProperty;
}

}  // namespace

BHandler* BWindow::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
	int32 what, const char* property)
{
	BPropertyInfo properties(sWindowProperties);
	uint32 kind;
	if (properties.FindMatch(message, index, specifier, what, property, &kind) >= 0) {
		// The top view resolves the same specifier among its children.
		return kind == kView ? static_cast<BHandler*>(fTopView) : this;
	}
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}

// Adds the window's suite name and property table, then lets BLooper add to the same message; the
// first failure ends the chain and is returned.
status_t BWindow::GetSupportedSuites(BMessage* data)
{
	if (data == NULL)
		return B_BAD_VALUE;
	status_t status = data->AddString("suites", "suite/vnd.Be-window");
	BPropertyInfo properties(sWindowProperties);
	if (status == B_OK)
		status = data->AddFlat("messages", &properties);
	if (status != B_OK)
		return status;
	return BLooper::GetSupportedSuites(data);
}

void BWindow::MessageReceived(BMessage* message)
{
	if (_HandleScriptingMessage(message))
		return;
	switch (message->what) {
		case B_WINDOW_MOVE_TO:
		case B_WINDOW_MOVE_BY:
		{
			BPoint point;
			if (message->FindPoint("data", &point) != B_OK)
				break;
			if (message->what == B_WINDOW_MOVE_TO)
				MoveTo(point);
			else
				MoveBy(point.x, point.y);
			return;
		}
	}
	BLooper::MessageReceived(message);
}

// GET and SET of the window's properties; false for anything else.
bool BWindow::_HandleScriptingMessage(BMessage* message)
{
	if (message->what != B_GET_PROPERTY && message->what != B_SET_PROPERTY)
		return false;
	int32 index, form;
	BMessage specifier;
	const char* property = NULL;
	// GetCurrentSpecifier fills in property, so it has to succeed first. Past this test property
	// is one of the table's seven window properties, which lets the last else below take Feel as
	// what remains.
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| !IsWindowProperty(message, index, form, property))
		return false;

	bool get = message->what == B_GET_PROPERTY;
	BMessage reply(B_REPLY);
	status_t error = B_OK;
	if (strcmp(property, "Frame") == 0) {
		BRect frame;
		if (get)
			reply.AddRect("result", Frame());
		else if ((error = message->FindRect("data", &frame)) == B_OK) {
			if (!frame.IsValid()) {
				error = B_BAD_VALUE;
			} else {
				// BRect edges are inclusive and ResizeTo takes the same measure: (10, 20, 109, 69)
				// moves the window to (10, 20) and resizes it to 99 by 49, which is 100 x 50
				// pixels.
				MoveTo(frame.LeftTop());
				ResizeTo(frame.Width(), frame.Height());
			}
		}
	} else if (strcmp(property, "Title") == 0) {
		const char* title;
		if (get)
			reply.AddString("result", Title());
		else if ((error = message->FindString("data", &title)) == B_OK)
			SetTitle(title);
	} else if (strcmp(property, "Hidden") == 0) {
		bool hidden;
		if (get) {
			reply.AddBool("result", IsHidden());
		} else if ((error = message->FindBool("data", &hidden)) == B_OK) {
			// Hide() and Show() nest. Hiding only a visible window adds no second level, and
			// Show() is repeated until the levels are used up: after three Hide() calls it runs
			// three times.
			if (hidden && !IsHidden())
				Hide();
			while (!hidden && IsHidden())
				Show();
		}
	} else {
		int32 value;
		bool workspaces = strcmp(property, "Workspaces") == 0;
		bool flags = strcmp(property, "Flags") == 0;
		bool look = strcmp(property, "Look") == 0;
		if (get) {
			// All four travel as int32. A workspace mask with bit 31 set goes out negative, and
			// the cast in the SET branch restores the same bits.
			value = workspaces ? (int32)Workspaces()
				: flags        ? (int32)Flags()
				: look         ? (int32)Look()
							   : (int32)Feel();
			reply.AddInt32("result", value);
		} else if ((error = message->FindInt32("data", &value)) == B_OK) {
			if (workspaces)
				SetWorkspaces((uint32)value);
			else if (flags)
				SetFlags((uint32)value);
			else if (look)
				SetLook((window_look)value);
			else
				SetFeel((window_feel)value);
		}
	}

	// A failed request is answered too; "error" holds B_OK on success. Either way true is
	// returned, so MessageReceived stops there.
	reply.AddInt32("error", error);
	if (error != B_OK)
		reply.AddString("message", strerror(error));
	message->SendReply(&reply);
	return true;
}

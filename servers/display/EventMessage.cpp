#include "EventMessage.h"

#include <AppDefs.h>
#include <Message.h>
#include <ServerProtocol.h>

static const int32 kExitedView = 2;

static void AddKeyFields(const WindowEvent& event, BMessage* message)
{
	message->AddInt32("modifiers", event.modifiers);
	message->AddData("states", B_UINT8_TYPE, event.states, sizeof(event.states));
}

status_t BuildEventMessage(const WindowEvent& event, BMessage* message)
{
	message->MakeEmpty();
	message->what = event.what;
	message->AddInt64("when", event.when);
	message->AddInt32(DS_WINDOW, event.window);
	switch (event.what) {
		case B_MOUSE_DOWN:
			message->AddPoint("where", event.where);
			message->AddInt32("buttons", event.buttons);
			message->AddInt32("modifiers", event.modifiers);
			message->AddInt32("clicks", event.clicks);
			return B_OK;
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			message->AddPoint("where", event.where);
			message->AddInt32("buttons", event.buttons);
			message->AddInt32("modifiers", event.modifiers);
			if (event.exited)
				message->AddInt32("be:transit", kExitedView);
			if (event.what == B_MOUSE_MOVED && event.dragSession > 0)
				message->AddInt32(DS_DRAG_SESSION, event.dragSession);
			return B_OK;
		case DS_MESSAGE_DROPPED:
			message->AddPoint("where", event.where);
			message->AddPoint(DS_DROP_POINT, event.dropPoint);
			message->AddPoint(DS_DROP_OFFSET, event.dropOffset);
			message->AddInt32(DS_DRAG_SESSION, event.dragSession);
			return B_OK;
		case B_MOUSE_WHEEL_CHANGED:
			message->AddFloat("be:wheel_delta_x", event.wheelX);
			message->AddFloat("be:wheel_delta_y", event.wheelY);
			return B_OK;
		case B_KEY_DOWN:
		case B_KEY_UP:
			message->AddInt32("key", event.key);
			AddKeyFields(event, message);
			message->AddInt32("raw_char", event.rawChar);
			message->AddString("bytes", event.bytes.c_str());
			for (char byte : event.bytes)
				message->AddInt8("byte", (int8)byte);
			if (event.what == B_KEY_DOWN && event.repeat > 0)
				message->AddInt32("be:key_repeat", event.repeat);
			return B_OK;
		case B_MODIFIERS_CHANGED:
			AddKeyFields(event, message);
			message->AddInt32("be:old_modifiers", event.oldModifiers);
			return B_OK;
		case B_WINDOW_ACTIVATED:
			message->AddBool("active", event.active);
			return B_OK;
		case B_WORKSPACE_ACTIVATED:
			message->AddInt32("workspace", event.workspace);
			message->AddBool("active", event.active);
			return B_OK;
		case DS_DESKTOP_COLOR_CHANGED:
			message->AddInt32("workspace", event.workspace);
			return B_OK;
		case B_WORKSPACES_CHANGED:
			message->AddInt32("old", (int32)event.oldWorkspaces);
			message->AddInt32("new", (int32)event.newWorkspaces);
			return B_OK;
		case B_WINDOW_MOVED:
			message->AddPoint("where", event.where);
			return B_OK;
		case B_WINDOW_RESIZED:
			message->AddInt32("width", (int32)event.width);
			message->AddInt32("height", (int32)event.height);
			return B_OK;
		case B_SCREEN_CHANGED:
			message->AddRect("frame", event.frame);
			message->AddInt32("mode", event.colorSpace);
			return B_OK;
		case B_QUIT_REQUESTED:
			return B_OK;
		default:
			return B_BAD_VALUE;
	}
}

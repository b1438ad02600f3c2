// A message the Desktop sends to a window, before it becomes a BMessage:
// `what` is the platform's code and the members carry its fields (see
// EventMessage for which field each code gets).
#ifndef WINDOW_EVENT_H
#define WINDOW_EVENT_H

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>

struct WindowEvent {
	int32 window = -1;
	uint32 what = 0;
	bigtime_t when = 0;

	// Mouse: "where" in the window's content coordinates.
	BPoint where;
	int32 buttons = 0;
	int32 modifiers = 0;
	int32 clicks = 0;
	float wheelX = 0;
	float wheelY = 0;
	// True for the last B_MOUSE_MOVED a window gets when the pointer leaves
	// its content; "where" then lies outside it.
	bool exited = false;

	// Keys.
	int32 key = 0;
	std::string bytes;
	int32 rawChar = 0;
	int32 repeat = 0;
	uint8 states[16] = {};
	int32 oldModifiers = 0;

	// B_WINDOW_ACTIVATED, B_WORKSPACE_ACTIVATED, DS_DESKTOP_COLOR_CHANGED.
	bool active = false;
	int32 workspace = 0;
	// B_WORKSPACES_CHANGED.
	uint32 oldWorkspaces = 0;
	uint32 newWorkspaces = 0;
	// B_WINDOW_MOVED: "where" is the content's new screen position.
	// B_WINDOW_RESIZED: width and height as BRect widths (pixels - 1).
	float width = 0;
	float height = 0;
	// B_SCREEN_CHANGED: the screen's new frame and colour space.
	BRect frame;
	int32 colorSpace = 0;

	// Drag and drop: the session of a B_MOUSE_MOVED during a drag or of a
	// DS_MESSAGE_DROPPED (0 for none); the dragged message's descriptor to
	// send along (not owned: a copy goes with the event; -1 for none); and a
	// drop's screen point and the pointer's offset in the image.
	int32 dragSession = 0;
	int dataFD = -1;
	BPoint dropPoint;
	BPoint dropOffset;
};

// Where the Desktop sends window events. Threading: main thread.
class EventSink {
public:
	virtual ~EventSink() {}
	virtual void SendWindowEvent(const WindowEvent& event) = 0;
};

#endif  // WINDOW_EVENT_H

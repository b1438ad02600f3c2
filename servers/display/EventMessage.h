// The BMessage a window event becomes on the wire: the platform's code and
// fields, plus DS_WINDOW naming the window.
//
//   every event      "when" int64, DS_WINDOW int32
//   B_MOUSE_DOWN     "where" BPoint (content coordinates), "buttons",
//                    "modifiers", "clicks" int32
//   B_MOUSE_UP       "where", "buttons", "modifiers"
//   B_MOUSE_MOVED    "where", "buttons", "modifiers"; the last one a window
//                    gets when the pointer leaves its content also carries
//                    "be:transit" int32 = 2 (B_EXITED_VIEW)
//   B_MOUSE_WHEEL_CHANGED  "be:wheel_delta_x", "be:wheel_delta_y" float
//   B_KEY_DOWN, B_KEY_UP   "key", "modifiers", "raw_char" int32, "bytes"
//                    string, "byte" int8 (one item per byte), "states"
//                    (B_UINT8_TYPE, one 16-byte item), "be:key_repeat"
//                    int32 on repeats
//   B_MODIFIERS_CHANGED    "modifiers", "be:old_modifiers" int32, "states"
//   B_WINDOW_ACTIVATED     "active" bool
//   B_WORKSPACE_ACTIVATED  "workspace" int32, "active" bool
//   B_WORKSPACES_CHANGED   "old" int32, "new" int32
//   B_WINDOW_MOVED   "where" BPoint: the content's new left-top, screen
//   B_WINDOW_RESIZED "width", "height" int32: the new size as BRect widths
//                    (pixels - 1)
//   B_QUIT_REQUESTED (nothing more)
#ifndef EVENT_MESSAGE_H
#define EVENT_MESSAGE_H

#include "WindowEvent.h"

class BMessage;

// B_OK, or B_BAD_VALUE for a code it does not know.
status_t BuildEventMessage(const WindowEvent& event, BMessage* message);

#endif  // EVENT_MESSAGE_H

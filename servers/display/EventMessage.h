// The BMessage a window event becomes on the wire; ServerProtocol.h lists
// the fields of each code.
#ifndef EVENT_MESSAGE_H
#define EVENT_MESSAGE_H

#include "WindowEvent.h"

class BMessage;

// B_OK, or B_BAD_VALUE for a code it does not know.
status_t BuildEventMessage(const WindowEvent& event, BMessage* message);

#endif  // EVENT_MESSAGE_H

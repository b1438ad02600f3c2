// What the interface kit, the desktop host and the tests need of a window
// beyond its public API: its content buffer, its id on the display server,
// and private requests about it.
//
// Threading: with the window locked.
#ifndef _WINDOW_PRIVATE_H
#define _WINDOW_PRIVATE_H

#include <Window.h>

#include "../render/Surface.h"

namespace BPrivate {
class ServerLink;
}

class BWindow::Private {
public:
	explicit Private(const BWindow* window) : fWindow(const_cast<BWindow*>(window)) {}

	// The content's newest pixels (B_RGB32, window coordinates), those the
	// views draw into; an invalid surface when the window has no buffer.
	BPrivate::Surface Content() const;

	// The window's id on the display server; -1 without one.
	int32 ServerToken() const;
	bool HasServer() const;
	// The link the window lives on; NULL without a server.
	BPrivate::ServerLink* Link() const;
	// Sends a request about this window to the display server, naming it
	// (DS_WINDOW), with no reply; nothing happens without a server.
	void SendToServer(BMessage& request) const;

private:
	BWindow* fWindow;
};

#endif  // _WINDOW_PRIVATE_H

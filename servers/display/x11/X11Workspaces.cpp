#include "X11Workspaces.h"

#include "X11Backend.h"

#include <ServerProtocol.h>

#include <xcb/xcb_ewmh.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>


static bigtime_t
MonotonicNow()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}


X11Workspaces::X11Workspaces(X11Backend& backend)
	:
	fBackend(backend),
	fCount(0),
	fCurrent(0)
{
}


int32
X11Workspaces::_Read(xcb_atom_t atom, int32 fallback)
{
	xcb_connection_t* connection = fBackend.Connection();
	xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
		xcb_get_property(connection, 0, fBackend.Root(), atom, XCB_ATOM_CARDINAL, 0, 1),
		NULL);
	int32 value = fallback;
	if (reply != NULL && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
		value = (int32)*(const uint32*)xcb_get_property_value(reply);
	free(reply);
	return value;
}


bool
X11Workspaces::Init()
{
	xcb_ewmh_connection_t* ewmh = fBackend.Ewmh();
	fCount = _Read(ewmh->_NET_NUMBER_OF_DESKTOPS, 0);
	fCurrent = _Read(ewmh->_NET_CURRENT_DESKTOP, -1);
	if (fCount <= 0 || fCurrent < 0)
		return false;
	if (fCount > DS_WORKSPACE_COUNT) {
		fprintf(stderr, "display_server: the window manager has %d desktops; the first %d "
			"are workspaces\n", (int)fCount, (int)DS_WORKSPACE_COUNT);
	}
	return true;
}


bool
X11Workspaces::PropertyChanged(xcb_atom_t atom, int32* workspace)
{
	xcb_ewmh_connection_t* ewmh = fBackend.Ewmh();
	if (atom == ewmh->_NET_NUMBER_OF_DESKTOPS) {
		fCount = _Read(atom, fCount);
		return false;
	}
	if (atom != ewmh->_NET_CURRENT_DESKTOP)
		return false;
	int32 current = _Read(atom, fCurrent);
	if (current == fCurrent)
		return false;
	fCurrent = current;
	if (current < 0 || current >= DS_WORKSPACE_COUNT)
		return false;
	*workspace = current;
	return true;
}


status_t
X11Workspaces::RequestWorkspace(int32 workspace)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT || workspace >= fCount)
		return B_BAD_INDEX;
	if (workspace == fCurrent)
		return B_OK;
	xcb_connection_t* connection = fBackend.Connection();
	xcb_ewmh_request_change_current_desktop(fBackend.Ewmh(), fBackend.ScreenNumber(),
		(uint32)workspace, fBackend.LastTime());
	xcb_flush(connection);

	// The window manager answers by changing the property; whatever else
	// comes meanwhile waits for the next round of the server.
	bigtime_t deadline = MonotonicNow() + kAnswerTimeout;
	while (true) {
		while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
			bool answer = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY
				&& ((const xcb_property_notify_event_t*)event)->window == fBackend.Root()
				&& ((const xcb_property_notify_event_t*)event)->atom
					== fBackend.Ewmh()->_NET_CURRENT_DESKTOP;
			fBackend.Keep(event);
			// The event itself is handled later, as any other: it tells the
			// server nothing new then.
			if (answer && _Read(fBackend.Ewmh()->_NET_CURRENT_DESKTOP, -1) == workspace)
				return B_OK;
		}
		if (xcb_connection_has_error(connection))
			return B_ERROR;
		bigtime_t left = deadline - MonotonicNow();
		if (left <= 0)
			break;
		struct pollfd readable = {xcb_get_file_descriptor(connection), POLLIN, 0};
		poll(&readable, 1, (int)((left + 999) / 1000));
	}
	fprintf(stderr, "display_server: the window manager did not switch to desktop %d\n",
		(int)workspace);
	return B_TIMED_OUT;
}

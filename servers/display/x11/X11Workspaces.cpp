/*
 * Mirrors the window manager's desktop count and current desktop from properties of the root
 * window. Init fills both cached numbers and PropertyChanged refreshes them. ShowWorkspace only
 * sends a request, so the cached current desktop moves when the property change comes back.
 */
#include "X11Workspaces.h"

#include "X11Backend.h"

#include <ServerProtocol.h>

#include <xcb/xcb_ewmh.h>

#include <stdio.h>
#include <stdlib.h>

X11Workspaces::X11Workspaces(X11Backend& backend) : fBackend(backend), fCount(0), fCurrent(0)
{
}

int32 X11Workspaces::_Read(xcb_atom_t atom, int32 fallback)
{
	xcb_connection_t* connection = fBackend.Connection();
	// A property that is not set comes back with format 0 and no bytes, so the format and length
	// tests leave the fallback standing.
	xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
		xcb_get_property(connection, 0, fBackend.Root(), atom, XCB_ATOM_CARDINAL, 0, 1), NULL);
	int32 value = fallback;
	if (reply != NULL && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
		value = (int32) * (const uint32*)xcb_get_property_value(reply);
	free(reply);
	return value;
}

bool X11Workspaces::Init()
{
	xcb_ewmh_connection_t* ewmh = fBackend.Ewmh();
	fCount = _Read(ewmh->_NET_NUMBER_OF_DESKTOPS, 0);
	fCurrent = _Read(ewmh->_NET_CURRENT_DESKTOP, -1);
	if (fCount <= 0 || fCurrent < 0)
		return false;
	if (fCount > DS_WORKSPACE_COUNT) {
		fprintf(stderr,
			"display_server: the window manager has %d desktops; the first %d "
			"are workspaces\n",
			(int)fCount, (int)DS_WORKSPACE_COUNT);
	}
	return true;
}

bool X11Workspaces::PropertyChanged(xcb_atom_t atom, int32* workspace)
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
	// Remembered even when outside the server's range, so coming back to a workspace later still
	// counts as a change.
	fCurrent = current;
	if (current < 0 || current >= DS_WORKSPACE_COUNT)
		return false;
	*workspace = current;
	return true;
}

bool X11Workspaces::ShowWorkspace(int32 workspace)
{
	if (workspace < 0 || workspace >= fCount || workspace == fCurrent)
		return false;
	xcb_ewmh_request_change_current_desktop(fBackend.Ewmh(), fBackend.ScreenNumber(),
		(uint32)workspace, fBackend.LastTime());
	// xcb queues requests, so without a flush this one could sit in the output buffer.
	fBackend.Flush();
	return true;
}

/*
 * Sends all the requests before it reads the first reply, so the whole table costs one wait for
 * the X server, and stores each answer through the entry's pointer.
 */
#include "X11Atoms.h"

#include <stdlib.h>
#include <string.h>

status_t X11Atoms::Intern(xcb_connection_t* connection)
{
	struct Entry {
		const char* name;
		xcb_atom_t* atom;
	};
	const Entry entries[] = {
		{"WM_PROTOCOLS", &wmProtocols},
		{"WM_DELETE_WINDOW", &wmDeleteWindow},
		{"WM_CLIENT_LEADER", &wmClientLeader},
		{"_MOTIF_WM_HINTS", &motifWmHints},
		{"_XROOTPMAP_ID", &rootPixmap},
		{"ESETROOT_PMAP_ID", &esetrootPixmap},
		{"UTF8_STRING", &utf8String},
		{"_DESKNOTE_WAKE", &wake},
		{"_DESKNOTE_OUTPUT", &noteOutput},
	};
	const size_t count = sizeof(entries) / sizeof(entries[0]);
	xcb_intern_atom_cookie_t cookies[count];
	for (size_t i = 0; i < count; i++) {
		cookies[i] = xcb_intern_atom(connection, 0, strlen(entries[i].name), entries[i].name);
	}
	status_t status = B_OK;
	// Goes on after a failure so that each cookie is still collected; an atom without a reply
	// keeps its former value.
	for (size_t i = 0; i < count; i++) {
		xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], NULL);
		if (reply == NULL)
			status = B_ERROR;
		else
			*entries[i].atom = reply->atom;
		free(reply);
	}
	return status;
}

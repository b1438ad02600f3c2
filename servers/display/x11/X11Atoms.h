// The atoms the x11 backend names that xcb-ewmh does not intern for it
// (ICCCM, Motif hints, the root pixmap properties), interned together.
//
// Threading: the server's main thread.
#ifndef X11_ATOMS_H
#define X11_ATOMS_H

#include <SupportDefs.h>

#include <xcb/xcb.h>

struct X11Atoms {
	xcb_atom_t wmProtocols = XCB_NONE;
	xcb_atom_t wmDeleteWindow = XCB_NONE;
	xcb_atom_t wmClientLeader = XCB_NONE;
	xcb_atom_t motifWmHints = XCB_NONE;
	xcb_atom_t rootPixmap = XCB_NONE;  // _XROOTPMAP_ID
	xcb_atom_t esetrootPixmap = XCB_NONE;  // ESETROOT_PMAP_ID
	xcb_atom_t utf8String = XCB_NONE;
	xcb_atom_t wake = XCB_NONE;  // a property the backend writes to wake itself
	xcb_atom_t noteOutput = XCB_NONE;  // _DESKNOTE_OUTPUT: the output a note lies on

	// Interns every atom (one round trip). B_OK, or B_ERROR when the X
	// server did not answer.
	status_t Intern(xcb_connection_t* connection);
};

#endif  // X11_ATOMS_H

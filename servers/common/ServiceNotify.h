// Telling a service manager (systemd, or `deskctl session start` standing in
// for one) that a server is ready, through the socket that $NOTIFY_SOCKET
// names. Without one, these do nothing.
//
// Threading: any thread; each call is one datagram.
#ifndef _SERVICE_NOTIFY_H
#define _SERVICE_NOTIFY_H

namespace BPrivate {

// "READY=1" with a status line for the manager to show. Called once the
// server takes requests (the display server: its socket listens; the
// desktop host: its shelf will answer the next query).
void NotifyServiceReady(const char* status);

// "STOPPING=1": the server ends on purpose.
void NotifyServiceStopping();

}  // namespace BPrivate

#endif  // _SERVICE_NOTIFY_H

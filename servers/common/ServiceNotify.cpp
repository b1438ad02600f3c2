// ServiceNotify: sd_notify from libsystemd, which speaks the notification
// protocol (abstract and file system sockets, the datagram's credentials).

#include "ServiceNotify.h"

#include <systemd/sd-daemon.h>

#include <string>

namespace BPrivate {

void NotifyServiceReady(const char* status)
{
	std::string state = "READY=1";
	if (status != NULL && status[0] != '\0')
		state += std::string("\nSTATUS=") + status;
	// NOTIFY_SOCKET stays set: neither server starts other programs.
	sd_notify(0, state.c_str());
}

void NotifyServiceStopping()
{
	sd_notify(0, "STOPPING=1");
}

}  // namespace BPrivate

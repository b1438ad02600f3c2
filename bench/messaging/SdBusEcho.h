// A D-Bus echo service and its client on sd-bus, to compare the kits'
// messaging with D-Bus: Echo(s) -> s on object /org/desknote/BenchEcho,
// interface org.desknote.BenchEcho, either peer to peer on a connected
// socket or through a bus daemon under the name org.desknote.BenchEcho.
//
// Every function returns 0 or more on success and a negative errno value on
// failure, as sd-bus does.
#ifndef _SD_BUS_ECHO_H
#define _SD_BUS_ECHO_H

#include <systemd/sd-bus.h>

namespace bench {

extern const char* const kEchoName;
extern const char* const kEchoPath;
extern const char* const kEchoInterface;

// A started connection on a connected socket (which the bus then owns); the
// server side accepts the client's authentication.
int OpenPeerBus(int fd, bool server, sd_bus** bus);
// A started connection to the bus daemon at that address.
int OpenDaemonBus(const char* address, sd_bus** bus);

// Offers Echo on the connection; through a daemon it also takes the name
// kEchoName. Then serves it until the connection breaks, blocking in
// sd_bus_wait() between requests.
int PublishEcho(sd_bus* bus, bool throughDaemon);
int ServeEcho(sd_bus* bus);

// One synchronous Echo call; destination is kEchoName through a daemon,
// NULL peer to peer.
int CallEcho(sd_bus* bus, const char* destination, const char* text);

}  // namespace bench

#endif  // _SD_BUS_ECHO_H

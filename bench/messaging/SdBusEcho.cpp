// The sd-bus echo service and client (see SdBusEcho.h).

#include "SdBusEcho.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace bench {

// Holds both ends of the sd-bus echo. A server opens a bus, publishes the object with
// PublishEcho() and then stays in ServeEcho(), which dispatches calls to Echo(); a client opens
// its bus the same way and uses CallEcho(). Functions return a negative errno value on failure, as
// sd-bus does.
const char* const kEchoName = "org.desknote.BenchEcho";
const char* const kEchoPath = "/org/desknote/BenchEcho";
const char* const kEchoInterface = "org.desknote.BenchEcho";

namespace {

int Echo(sd_bus_message* message, void* userData, sd_bus_error* error)
{
	const char* text;
	int result = sd_bus_message_read(message, "s", &text);
	if (result < 0)
		return result;
	// The text points into the request, which sd-bus keeps alive during the handler; the reply
	// gets its own copy.
	return sd_bus_reply_method_return(message, "s", text);
}

const sd_bus_vtable kEchoTable[] = {SD_BUS_VTABLE_START(0),
	SD_BUS_METHOD("Echo", "s", "s", Echo, SD_BUS_VTABLE_UNPRIVILEGED), SD_BUS_VTABLE_END};

}  // namespace

int OpenPeerBus(int fd, bool server, sd_bus** bus)
{
	int result = sd_bus_new(bus);
	if (result < 0)
		return result;
	result = sd_bus_set_fd(*bus, fd, fd);
	// Only the server side needs an ID, which it presents during the handshake.
	if (result >= 0 && server) {
		sd_id128_t id;
		result = sd_id128_randomize(&id);
		if (result >= 0)
			result = sd_bus_set_server(*bus, 1, id);
	}
	if (result >= 0)
		result = sd_bus_start(*bus);
	// The unref returns NULL, so a failed open leaves the caller no dangling bus.
	if (result < 0)
		*bus = sd_bus_unref(*bus);
	return result;
}

int OpenDaemonBus(const char* address, sd_bus** bus)
{
	int result = sd_bus_new(bus);
	if (result < 0)
		return result;
	result = sd_bus_set_address(*bus, address);
	if (result >= 0)
		result = sd_bus_set_bus_client(*bus, 1);
	if (result >= 0)
		result = sd_bus_start(*bus);
	// Finishes the authentication and the Hello now: a connection left
	// half open until its first call is dropped by the daemon meanwhile.
	const char* name;
	if (result >= 0)
		result = sd_bus_get_unique_name(*bus, &name);
	if (result < 0)
		*bus = sd_bus_unref(*bus);
	return result;
}

// The object comes first, so the name is never owned without something to answer behind it.
int PublishEcho(sd_bus* bus, bool throughDaemon)
{
	int result = sd_bus_add_object_vtable(bus, NULL, kEchoPath, kEchoInterface, kEchoTable,
		NULL);
	if (result >= 0 && throughDaemon)
		result = sd_bus_request_name(bus, kEchoName, 0);
	return result;
}

int ServeEcho(sd_bus* bus)
{
	for (;;) {
		// A positive result means that work was done and more may be queued, so the loop waits
		// only after a 0. The peer's disconnection is the normal end and returns 0.
		int result = sd_bus_process(bus, NULL);
		if (result < 0)
			return result == -ECONNRESET || result == -ENOTCONN ? 0 : result;
		if (result > 0)
			continue;
		result = sd_bus_wait(bus, UINT64_MAX);
		if (result < 0)
			return result;
	}
}

int CallEcho(sd_bus* bus, const char* destination, const char* text)
{
	sd_bus_error error = SD_BUS_ERROR_NULL;
	sd_bus_message* reply = NULL;
	int result = sd_bus_call_method(bus, destination, kEchoPath, kEchoInterface, "Echo", &error,
		&reply, "s", text);
	if (result < 0 && sd_bus_error_is_set(&error))
		fprintf(stderr, "bench: the Echo call failed: %s: %s\n", error.name,
			error.message != NULL ? error.message : "");
	if (result >= 0) {
		const char* answer;
		result = sd_bus_message_read(reply, "s", &answer);
		// An answer that differs from the text sent fails the call, so wrong echoes are not timed
		// as good ones.
		if (result >= 0 && strcmp(answer, text) != 0)
			result = -EBADMSG;
	}
	sd_bus_error_free(&error);
	sd_bus_message_unref(reply);
	return result;
}

}  // namespace bench

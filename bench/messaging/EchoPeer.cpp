// The far end of the messaging benchmarks, one mode per transport:
//
//   bench_echo_peer kits <signature>       an application whose handler
//                                          answers each 'ECHO' with a copy
//   bench_echo_peer raw <fd> <in> <out>    on a connected socket: reads <in>
//                                          bytes, writes <out> bytes, again
//   bench_echo_peer sdbus-peer <fd>        an sd-bus server on a connected
//                                          socket, serving Echo
//   bench_echo_peer sdbus-daemon <address> an sd-bus service on a bus daemon
//
// Prints "ready" once it serves; ends when its peer goes.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>

#include "SdBusEcho.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

class EchoApp : public BApplication {
public:
	EchoApp(const char* signature) : BApplication(signature) {}

	void ReadyToRun() override { Ready(); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'ECHO') {
			BApplication::MessageReceived(message);
			return;
		}
		BMessage reply(*message);
		reply.what = B_REPLY;
		message->SendReply(&reply);
	}

	static void Ready()
	{
		printf("ready\n");
		fflush(stdout);
	}
};

bool Transfer(int fd, char* buffer, size_t size, bool reading)
{
	size_t done = 0;
	while (done < size) {
		ssize_t count = reading ? read(fd, buffer + done, size - done)
								: write(fd, buffer + done, size - done);
		if (count < 0 && errno == EINTR)
			continue;
		if (count <= 0)
			return false;
		done += (size_t)count;
	}
	return true;
}

int ServeRaw(int fd, size_t in, size_t out)
{
	std::vector<char> request(in), reply(out, 'r');
	EchoApp::Ready();
	while (Transfer(fd, request.data(), in, true) && Transfer(fd, reply.data(), out, false)) {
	}
	return 0;
}

int ServeSdBus(sd_bus* bus, int opened, bool throughDaemon)
{
	if (opened < 0) {
		fprintf(stderr, "bench_echo_peer: cannot open the bus: %s\n", strerror(-opened));
		return 1;
	}
	int result = bench::PublishEcho(bus, throughDaemon);
	if (result >= 0) {
		EchoApp::Ready();
		result = bench::ServeEcho(bus);
	}
	sd_bus_unref(bus);
	if (result < 0) {
		fprintf(stderr, "bench_echo_peer: %s\n", strerror(-result));
		return 1;
	}
	return 0;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && strcmp(argv[1], "kits") == 0) {
		EchoApp* app = new EchoApp(argv[2]);
		if (app->InitCheck() != B_OK)
			return 1;
		app->Run();
		delete app;
		return 0;
	}
	if (argc == 5 && strcmp(argv[1], "raw") == 0)
		return ServeRaw(atoi(argv[2]), strtoul(argv[3], NULL, 10), strtoul(argv[4], NULL, 10));
	if (argc == 3 && strcmp(argv[1], "sdbus-peer") == 0) {
		sd_bus* bus = NULL;
		int opened = bench::OpenPeerBus(atoi(argv[2]), true, &bus);
		return ServeSdBus(bus, opened, false);
	}
	if (argc == 3 && strcmp(argv[1], "sdbus-daemon") == 0) {
		sd_bus* bus = NULL;
		int opened = bench::OpenDaemonBus(argv[2], &bus);
		return ServeSdBus(bus, opened, true);
	}
	fprintf(stderr,
		"usage: bench_echo_peer kits <signature> | raw <fd> <in> <out> | "
		"sdbus-peer <fd> | sdbus-daemon <address>\n");
	return 2;
}

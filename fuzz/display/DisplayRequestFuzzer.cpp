// libFuzzer target: bytes from a client of the display server. They go
// through a socket into the server's framing, message decoding and request
// handler, against a Desktop on a small headless screen; the events that
// result are built into messages, and the screen is composed at the end.
// Nothing may crash, leak or hang, whatever the bytes.
#include "ClientConnection.h"
#include "Desktop.h"
#include "DisplaySettings.h"
#include "EventMessage.h"
#include "HeadlessBackend.h"
#include "RequestHandler.h"

#include <Connection.h>
#include <Message.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

class Sink : public EventSink {
public:
	void SendWindowEvent(const WindowEvent& event) override
	{
		BMessage message;
		BuildEventMessage(event, &message);
	}
};

class Context : public RequestHandler::Context {
public:
	int32 CountClients() const override { return 1; }
	void ComposeNow() override { desktop->Compose(); }
	ClientConnection* FindClient(int32 id) override { return NULL; }

	Desktop* desktop = NULL;
};

void Drain(int fd)
{
	char buffer[65536];
	while (recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	int sockets[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
		return 0;
	int sendBuffer = 1 << 20;
	setsockopt(sockets[1], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
	size_t written = 0;
	while (written < size) {
		ssize_t sent = send(sockets[1], data + written, size - written, MSG_DONTWAIT);
		if (sent <= 0)
			break;
		written += sent;
	}
	shutdown(sockets[1], SHUT_WR);

	Sink sink;
	DisplaySettings settings;
	Desktop desktop(&sink, &settings, "");
	desktop.Init(320, 240);
	HeadlessBackend backend;
	BackendOptions options;
	options.width = 320;
	options.height = 240;
	backend.Init(options);
	Context context;
	context.desktop = &desktop;
	RequestHandler handler(desktop, backend, context);
	ClientConnection client(1, new BPrivate::Connection(sockets[0]));

	for (int round = 0; round < 64 && !client.IsDead(); round++) {
		status_t readStatus = client.Link().ReadAvailable();
		while (!client.IsDead()) {
			BMessage request;
			std::vector<int> fds;
			if (client.Link().NextFrame(&request, NULL, &fds) != B_OK)
				break;
			handler.Handle(&client, request, fds);
			for (int fd : fds) {
				if (fd >= 0)
					close(fd);
			}
			client.Link().Flush();
			Drain(sockets[1]);
		}
		if (readStatus != B_OK)
			break;
	}
	desktop.Compose();
	desktop.RemoveClient(1);
	close(sockets[1]);
	return 0;
}

// The display server's process: one thread runs an epoll loop over the
// listening socket, the clients, the backend's input and the signals, and
// composes the screen once per round when something changed. Nothing wakes
// it but a real event; there are no timers.
//
// Every byte from a client is hostile: a frame that does not decode, or one
// over the size limit, disconnects that client with a logged reason; so does
// a client that lets its outgoing queue fill up. Its windows vanish and the
// screen is repainted; the other clients never wait for it.
//
// Ownership: owns the backend, the Desktop and the clients.
// Threading: everything runs on the thread that calls Run().
#ifndef DISPLAY_SERVER_H
#define DISPLAY_SERVER_H

#include "Backend.h"
#include "ClientConnection.h"
#include "Desktop.h"
#include "DisplaySettings.h"
#include "RequestHandler.h"
#include "SurfacePresenter.h"
#include "WindowEvent.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BMessage;
class TitleRenderer;

class DisplayServer : public EventSink, private RequestHandler::Context {
public:
	// Takes ownership of the backend, which is initialised. settingsPath
	// empty: nothing is saved.
	DisplayServer(Backend* backend, const std::string& socketPath,
		const std::string& settingsPath);
	~DisplayServer() override;

	// Loads the settings, makes the screen and the listening socket.
	// B_NAME_IN_USE when another server answers on the socket already.
	status_t Init();
	// Serves until SIGTERM, SIGINT or SIGHUP, or until the backend's window
	// closes. The caller blocks those signals in every thread first.
	status_t Run();

	void SendWindowEvent(const WindowEvent& event) override;

	// Most clients served at once; more are turned away.
	static constexpr int32 kMaxClients = 256;

private:
	void _Accept();
	void _Read(ClientConnection* client);
	void _Flush(ClientConnection* client);
	void _SayGoodbye();
	void _WatchWrites(ClientConnection* client);
	void _CloseDeadClients();
	void _ComposeAndPresent();
	void _TakeBackendInput();

	// RequestHandler::Context
	int32 CountClients() const override { return (int32)fClients.size(); }
	void AddPresentationInfo(BMessage* reply) const override;
	ClientConnection* FindClient(int32 id) override
	{
		auto found = fClients.find(id);
		return found != fClients.end() ? found->second.get() : NULL;
	}
	void ComposeNow() override { _ComposeAndPresent(); }

	std::unique_ptr<Backend> fBackend;
	std::string fSocketPath;
	std::string fSettingsPath;
	DisplaySettings fSettings;
	Desktop fDesktop;
	std::unique_ptr<TitleRenderer> fTitleRenderer;
	RequestHandler fRequests;
	// For a backend that shows windows as surfaces; NULL for the others.
	std::unique_ptr<SurfacePresenter> fSurfaces;
	int fEpoll;
	int fListener;
	int fSignals;
	bool fQuit;
	int32 fNextClientID;
	std::map<int32, std::unique_ptr<ClientConnection>> fClients;
};

#endif  // DISPLAY_SERVER_H

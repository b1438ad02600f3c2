/*
 * Runs the display server as one epoll loop. Init sizes the Desktop from the backend and makes the
 * descriptors that Run needs, so it must succeed first. In each round Run takes in connections,
 * client frames and backend input, then removes dead clients, presents the screen and adjusts
 * which sockets are watched for writing. Requests pass from _Read to fRequests; window events come
 * back through SendWindowEvent, which queues them for the client that owns the window. A failing
 * client is only marked dead at first, and _CloseDeadClients drops it later.
 */
#include "DisplayServer.h"

#include "EventMessage.h"
#include "FontTitleRenderer.h"

#include <Connection.h>
#include <Message.h>
#include <RuntimeDirectory.h>
#include <ServerProtocol.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <unistd.h>

// epoll data of the descriptors that are not clients.
static const uint64 kListenerTag = (uint64)-1;
// Client ids count up from 1, so tags at the top of the range stay clear of them: client 7 is
// tagged 7, this one 18446744073709551614.
static const uint64 kSignalTag = (uint64)-2;
static const uint64 kBackendTag = (uint64)-3;

DisplayServer::DisplayServer(Backend* backend, const std::string& socketPath,
	const std::string& settingsPath) :
	fBackend(backend),
	fSocketPath(socketPath),
	fSettingsPath(settingsPath),
	fDesktop(this, &fSettings, settingsPath),
	fRequests(fDesktop, *backend, *this),
	fEpoll(-1),
	fListener(-1),
	fSignals(-1),
	fQuit(false),
	fNextClientID(1)
{
}

DisplayServer::~DisplayServer()
{
	fClients.clear();
	fSurfaces.reset();
	// fListener is still negative when Init found another server answering, so that server's
	// socket file is not unlinked here.
	if (fListener >= 0) {
		close(fListener);
		unlink(fSocketPath.c_str());
	}
	if (fSignals >= 0)
		close(fSignals);
	if (fEpoll >= 0)
		close(fEpoll);
}

static status_t Watch(int epoll, int fd, uint64 tag, uint32 events)
{
	struct epoll_event event = {};
	event.events = events;
	event.data.u64 = tag;
	return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0 ? B_OK : B_ERROR;
}

status_t DisplayServer::Init()
{
	if (!fSettingsPath.empty()) {
		status_t status = fSettings.Load(fSettingsPath);
		// A missing file is normal on a first start. After any other failure the server goes on
		// with the defaults, since a failed load leaves fSettings untouched.
		if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
			fprintf(stderr, "display_server: ignoring %s: %s\n", fSettingsPath.c_str(),
				strerror(status));
		}
	}
	status_t status = fDesktop.Init(fBackend->Width(), fBackend->Height());
	if (status != B_OK)
		return status;
	fTitleRenderer.reset(FontTitleRenderer::Create());
	fDesktop.GetDecorator().SetTitleRenderer(fTitleRenderer.get());
	if (fBackend->PresentsSurfaces())
		fSurfaces.reset(new SurfacePresenter(fDesktop, *fBackend, fBackend->Mode()));

	// Never take the socket from a server that still answers on it.
	BPrivate::Connection* existing = NULL;
	if (BPrivate::Connection::Connect(fSocketPath.c_str(), &existing) == B_OK) {
		delete existing;
		return B_NAME_IN_USE;
	}
	status = BPrivate::ListenAt(fSocketPath, &fListener);
	if (status != B_OK)
		return status;

	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	fSignals = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
	fEpoll = epoll_create1(EPOLL_CLOEXEC);
	if (fSignals < 0 || fEpoll < 0)
		return B_NO_MORE_FDS;
	if (Watch(fEpoll, fListener, kListenerTag, EPOLLIN) != B_OK
		|| Watch(fEpoll, fSignals, kSignalTag, EPOLLIN) != B_OK)
		return B_ERROR;
	if (fBackend->EventFD() >= 0
		&& Watch(fEpoll, fBackend->EventFD(), kBackendTag, EPOLLIN) != B_OK)
		return B_ERROR;
	return B_OK;
}

status_t DisplayServer::Run()
{
	// epoll_wait below blocks without a timeout, so the first frame has to be shown before it.
	_ComposeAndPresent();
	struct epoll_event events[64];
	while (!fQuit) {
		int count = epoll_wait(fEpoll, events, 64, -1);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return B_ERROR;
		}
		for (int i = 0; i < count; i++) {
			uint64 tag = events[i].data.u64;
			if (tag == kListenerTag)
				_Accept();
			else if (tag == kSignalTag) {
				struct signalfd_siginfo info;
				// fSignals does not block, so this empties it and stops at the failed read. The
				// round still finishes before the loop sees fQuit.
				while (read(fSignals, &info, sizeof(info)) == sizeof(info))
					fQuit = true;
			} else if (tag == kBackendTag)
				_TakeBackendInput();
			else {
				auto found = fClients.find((int32)tag);
				if (found == fClients.end())
					continue;
				ClientConnection* client = found->second.get();
				if ((events[i].events & EPOLLOUT) != 0)
					_Flush(client);
				if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0)
					_Read(client);
			}
		}
		// Dead clients go before composing, so that the frame no longer has their windows. Write
		// interest is set last, so that it counts what the steps before it queued.
		_CloseDeadClients();
		_ComposeAndPresent();
		fRequests.AnswerHandOvers();
		for (auto& entry : fClients)
			_WatchWrites(entry.second.get());
	}
	_SayGoodbye();
	return B_OK;
}

// A stop on purpose: every client hears it before its connection closes, so
// that its windows go quietly. A client whose socket is full misses it.
void DisplayServer::_SayGoodbye()
{
	BMessage goodbye(DS_SERVER_QUITTING);
	for (auto& entry : fClients) {
		ClientConnection* client = entry.second.get();
		if (client->IsDead() || client->Queue(goodbye) != B_OK)
			continue;
		_Flush(client);
	}
}

void DisplayServer::_Accept()
{
	while (true) {
		int fd = -1;
		status_t status = BPrivate::AcceptPeer(fListener, &fd);
		if (status == B_WOULD_BLOCK)
			return;
		if (status == B_PERMISSION_DENIED) {
			fprintf(stderr, "display_server: refused a connection from another user\n");
			continue;
		}
		if (status != B_OK) {
			fprintf(stderr, "display_server: accept failed: %s\n", strerror(status));
			return;
		}
		int32 id = fNextClientID++;
		ClientConnection* client = new ClientConnection(id, new BPrivate::Connection(fd));
		int32 evict;
		std::string reason;
		if (ClientConnection::Admit(fClients, client->Team(), kMaxClients, &evict, &reason)
			!= B_OK) {
			fprintf(stderr, "display_server: refused a client (team %d): %s\n",
				(int)client->Team(), reason.c_str());
			delete client;
			continue;
		}
		// Admit can let the new client in at the cost of another; evict is negative when nobody
		// has to go. The evicted client is only marked here and keeps its entry and windows until
		// _CloseDeadClients runs.
		if (evict >= 0)
			fClients[evict]->MarkDead("dropped to make room: " + reason);
		if (Watch(fEpoll, fd, (uint64)id, EPOLLIN) != B_OK) {
			delete client;
			continue;
		}
		fClients[id].reset(client);
	}
}

void DisplayServer::_Read(ClientConnection* client)
{
	if (client->IsDead())
		return;
	// The outcome is kept until the end: frames that arrived before the peer hung up are still
	// handled below, and only then is the client marked dead.
	status_t readStatus = client->Link().ReadAvailable();
	while (!client->IsDead()) {
		BMessage request;
		std::vector<int> fds;
		status_t status = client->Link().NextFrame(&request, NULL, &fds);
		if (status == B_WOULD_BLOCK)
			break;
		if (status != B_OK) {
			client->MarkDead("sent a frame that is oversized or does not decode");
			break;
		}
		client->Spoke();
		fRequests.Handle(client, request, fds);
		for (int fd : fds) {
			if (fd >= 0)
				close(fd);
		}
	}
	// A plain hang-up gets an empty reason, which _CloseDeadClients does not log.
	if (readStatus == B_BUSTED_PIPE)
		client->MarkDead("");
	else if (readStatus == B_BAD_DATA)
		client->MarkDead("sent more descriptors than its frames carry");
	else if (readStatus != B_OK)
		client->MarkDead(std::string("its socket failed: ") + strerror(readStatus));
}

void DisplayServer::_Flush(ClientConnection* client)
{
	if (!client->IsDead() && client->Link().Flush() != B_OK)
		client->MarkDead("its socket broke");
}

void DisplayServer::_WatchWrites(ClientConnection* client)
{
	// The epoll set is level-triggered, so asking for EPOLLOUT with nothing to write would wake
	// the loop over and over on a writable socket. The flag kept in the client saves the epoll_ctl
	// call when nothing changed.
	bool wants = !client->IsDead() && client->Link().WantsWrite();
	if (wants == client->WaitsForWrite())
		return;
	struct epoll_event event = {};
	event.events = EPOLLIN | (wants ? (uint32)EPOLLOUT : 0u);
	event.data.u64 = (uint64)client->ID();
	epoll_ctl(fEpoll, EPOLL_CTL_MOD, client->Link().FD(), &event);
	client->SetWaitsForWrite(wants);
}

void DisplayServer::_CloseDeadClients()
{
	// Removing windows may tell other clients things (activation), and one
	// of them may turn out dead in turn.
	bool again = true;
	while (again) {
		again = false;
		for (auto it = fClients.begin(); it != fClients.end(); ++it) {
			ClientConnection* client = it->second.get();
			if (!client->IsDead())
				continue;
			if (!client->DeathReason().empty()) {
				fprintf(stderr, "display_server: disconnecting client %d (team %d): %s\n",
					(int)client->ID(), (int)client->Team(), client->DeathReason().c_str());
			}
			epoll_ctl(fEpoll, EPOLL_CTL_DEL, client->Link().FD(), NULL);
			int32 id = client->ID();
			// The client leaves the map before its windows are removed, so events that
			// RemoveClient causes for it find no entry in SendWindowEvent and are dropped. The
			// local pointer keeps the object alive until this block ends.
			std::unique_ptr<ClientConnection> owned = std::move(it->second);
			fClients.erase(it);
			fDesktop.RemoveClient(id);
			again = true;
			break;
		}
	}
}

void DisplayServer::_ComposeAndPresent()
{
	// A presenter is called every time and decides for itself what to draw. Without one, nothing
	// happens unless the Desktop needs composing, and the backend is told which region was
	// composed.
	if (fSurfaces != NULL) {
		fSurfaces->Present();
		return;
	}
	if (!fDesktop.NeedsCompose())
		return;
	Region composed;
	fDesktop.Compose(&composed);
	fBackend->Present(*fDesktop.GetCompositor().Screen(), composed);
}

void DisplayServer::AddPresentationInfo(BMessage* reply) const
{
	if (fSurfaces == NULL)
		return;
	reply->AddInt64(DS_SURFACE_FRAMES, fSurfaces->FramesDrawn());
	reply->AddInt64(DS_SURFACE_PIXELS, fSurfaces->PixelsDrawn());
	reply->AddInt64(DS_DIRECT_FRAMES, fSurfaces->FramesShownDirectly());
}

void DisplayServer::_TakeBackendInput()
{
	std::vector<InputEvent> events;
	fBackend->TakeEvents(&events);
	int32 width = 0;
	int32 height = 0;
	if (fBackend->TakeScreenSize(&width, &height)) {
		// The size is applied before the events are handled, so that they meet the new screen. If
		// the Desktop refuses it, the events are handled all the same.
		status_t status = fDesktop.ResizeScreen(width, height, Desktop::Now());
		fprintf(stderr, "display_server: the screen is now %dx%d%s\n", (int)width, (int)height,
			status == B_OK ? "" : " (refused: the old one is kept)");
	}
	for (const InputEvent& event : events) {
		if (event.type == INPUT_QUIT) {
			// Events after the quit in this batch are still handled; Run leaves its loop once the
			// round is over.
			fQuit = true;
			continue;
		}
		fDesktop.HandleInput(event);
	}
}

void DisplayServer::SendWindowEvent(const WindowEvent& event)
{
	// Events are addressed by window; one whose window or client is gone is dropped without an
	// error.
	ServerWindow* window = fDesktop.FindWindow(event.window);
	if (window == NULL)
		return;
	auto found = fClients.find(window->Client());
	if (found == fClients.end() || found->second->IsDead())
		return;
	BMessage message;
	if (BuildEventMessage(event, &message) != B_OK)
		return;
	found->second->Queue(message, event.dataFD >= 0 ? &event.dataFD : NULL,
		event.dataFD >= 0 ? 1 : 0);
}

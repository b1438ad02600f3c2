// The display server's requests (ServerProtocol.h): decoding each one with
// every field checked, the Desktop call it makes, and its reply. Nothing a
// client sends can make it fail other than with a status in the reply.
//
// Threading: the server's main thread.
#ifndef REQUEST_HANDLER_H
#define REQUEST_HANDLER_H

#include "ClipboardStore.h"

#include <Message.h>
#include <SupportDefs.h>

#include <vector>

class Backend;
class ClientConnection;
class Desktop;
class PixelBuffer;

class RequestHandler {
public:
	// What the handler needs of the server around it.
	class Context {
	public:
		virtual ~Context() {}
		virtual int32 CountClients() const = 0;
		// Composes and presents what changed, now.
		virtual void ComposeNow() = 0;
		// The client of that id, NULL when it is gone.
		virtual ClientConnection* FindClient(int32 id) = 0;
		// Adds what a native presentation drew to an info reply.
		virtual void AddPresentationInfo(BMessage* reply) const {}
	};

	// None is owned; all outlive the handler.
	RequestHandler(Desktop& desktop, Backend& backend, Context& context);

	// Handles one request of the client, replying when it has a serial.
	// Takes the descriptors it uses out of fds (setting them to -1); the
	// caller closes the rest.
	void Handle(ClientConnection* client, BMessage& request, std::vector<int>& fds);

	// Answers the hand-overs (DS_INVALIDATE naming a buffer) whose answer
	// waited for the outer desktop to stop reading the buffer they leave to
	// the client (Backend::ReadsClientBuffer), once it has. The server calls
	// it after every round.
	void AnswerHandOvers();

	static constexpr int32 kMaxWindowsPerClient = 512;

private:
	// One request being handled: what the handlers read, and the reply (with
	// the descriptor it carries, -1 for none) they fill.
	struct Call {
		ClientConnection* client;
		const BMessage& request;
		std::vector<int>& fds;
		BMessage reply;
		int replyFD;
		int32 window;  // DS_WINDOW, -1 when missing
	};

	// A row of the request table (RequestHandler.cpp): a request's code and
	// the call that decodes and handles it, returning the reply's status.
	struct Request {
		uint32 code;
		status_t (*handle)(RequestHandler& self, Call& call);
	};
	static const Request kRequests[];

	status_t _CreateWindow(ClientConnection* client, const BMessage& request,
		std::vector<int>& fds, BMessage* reply);
	status_t _SetBuffer(ClientConnection* client, const BMessage& request,
		std::vector<int>& fds, bool resize);
	status_t _DeleteWindow(ClientConnection* client, int32 window);
	status_t _MoveWindow(ClientConnection* client, int32 window, const BMessage& request);
	status_t _UpdateWindow(ClientConnection* client, const BMessage& request);
	status_t _ShowWindow(ClientConnection* client, int32 window, const BMessage& request);
	status_t _ActivateWindow(ClientConnection* client, int32 window, const BMessage& request);
	status_t _Invalidate(ClientConnection* client, const BMessage& request);
	void _GetScreen(BMessage* reply);
	status_t _ActivateWorkspace(const BMessage& request);
	status_t _GetDesktopColor(const BMessage& request, BMessage* reply);
	status_t _SetDesktopColor(const BMessage& request);
	status_t _Capture(const BMessage& request, BMessage* reply, int* fd);
	void _ListWindows(BMessage* reply);
	status_t _InjectInput(const BMessage& request);
	void _GetInfo(BMessage* reply);

	// Drags and clipboards (RequestHandlerTransfer.cpp).
	status_t _StartDrag(ClientConnection* client, const BMessage& request,
		std::vector<int>& fds);
	status_t _GetClipboard(const BMessage& request, BMessage* reply, int* fd);
	status_t _SetClipboard(const BMessage& request, std::vector<int>& fds, BMessage* reply);

	// The desktop host's notes (RequestHandlerNotes.cpp).
	status_t _SetNotes(ClientConnection* client, const BMessage& request);

	struct HandOver {
		int32 client;
		int32 serial;
		uint64 buffer;  // PixelBuffer::Key() of the buffer left to the client
	};

	Desktop& fDesktop;
	Backend& fBackend;
	Context& fContext;
	ClipboardStore fClipboards;
	std::vector<HandOver> fHandOvers;
	bool fReplyWaits;  // the request handled now is answered later
};

#endif  // REQUEST_HANDLER_H

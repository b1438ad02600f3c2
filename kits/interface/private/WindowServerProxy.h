// WindowServerProxy: a window's side of its life on the display server.
// It holds the server's id of the window (its token) and the link it lives
// on, names the window in every request, and knows what the window asked
// for that the server has not yet echoed (moves and resizes) and whether
// the server shows the window.
//
// Once the link breaks, every request is dropped quietly: the window goes
// on working as an object. A break is said once on standard error, unless
// the server said first that it ends on purpose.
//
// Ownership: owned by its window (one each); it owns neither the link (the
// team's, ServerLink::Default) nor the window's content, which it only
// attaches to requests.
// Threading: the window's, with the window locked. The server's events for
// the window arrive on the link's reader thread and go straight to the
// window's queue through a messenger, which fails harmlessly once the
// window is gone.
#ifndef _WINDOW_SERVER_PROXY_H
#define _WINDOW_SERVER_PROXY_H

#include <Message.h>
#include <Messenger.h>
#include <SupportDefs.h>

class BWindow;

namespace BPrivate {

class ServerLink;
class WindowContent;

class WindowServerProxy {
public:
	// window: named by its title in what is said on standard error.
	explicit WindowServerProxy(const BWindow& window);
	~WindowServerProxy() = default;

	WindowServerProxy(const WindowServerProxy&) = delete;
	WindowServerProxy& operator=(const WindowServerProxy&) = delete;

	// Creates the window on the team's link: request is the DS_CREATE_WINDOW
	// with the window's attributes; the content's buffers are attached here.
	// From then on the server's events for the window go to events. The
	// server's reply in *reply. B_OK; without a server, or when it refuses,
	// the link's error (said on standard error: the window is then not
	// shown).
	status_t Create(BMessage& request, const WindowContent& content, const BMessenger& events,
		BMessage* reply);
	// The server forgets the window (DS_DELETE_WINDOW) and sends it no more
	// events; a hand-over the content waits for is forgotten.
	void Close(WindowContent& content);

	// Whether requests reach the server: created, and the link unbroken.
	bool IsConnected() const { return fToken >= 0 && !fLost; }
	// The server's id of the window; -1 before Create and after Close.
	int32 Token() const { return fToken; }
	// The link the window lives on; NULL when not connected.
	ServerLink* Link() const { return IsConnected() ? fLink : NULL; }

	// A request about the window (DS_WINDOW is set here), with copies of
	// fds, with no reply; nothing happens when not connected.
	void Send(BMessage& request, const int* fds = NULL, int32 count = 0);
	// The same, waiting for the reply (blocks on a round trip). B_NO_INIT
	// when not connected, or the link's error.
	status_t Request(BMessage& request, BMessage* reply);
	// Sends request (DS_SET_BUFFER or DS_RESIZE_WINDOW) with the content's
	// buffers: their size, stride and descriptors. Nothing happens without
	// buffers or when not connected.
	void SendBuffers(BMessage& request, const WindowContent& content);

	// Hands the content's drawing buffer over (request: a DS_INVALIDATE with
	// the damage): the server shows it from now on and answers once it no
	// longer reads the other one; the content records the hand-over. Nothing
	// happens without buffers or when not connected.
	void HandOver(BMessage& request, WindowContent& content);
	// Waits, at most timeout, for the server to take the content's pending
	// hand-over; B_OK, or B_TIMED_OUT (said on standard error) when the
	// server is stuck. The content swaps its buffers either way.
	status_t WaitForHandOver(WindowContent& content, bigtime_t timeout);
	// The content's pending hand-over is not waited for (its buffers go).
	void ForgetHandOver(const WindowContent& content);

	// Shows or hides the window on the screen (DS_SHOW_WINDOW) when it is
	// not so already. The server hides a window until this shows it.
	void SetShown(bool shown);
	bool IsShown() const { return fShown; }

	// Moves and resizes asked of the server, each echoed later by a
	// B_WINDOW_MOVED or B_WINDOW_RESIZED: Asked*() counts one; Echoed*()
	// counts one echo off and says whether it is the last one awaited,
	// that is whether the window is now where the server put it (true too
	// for an event the window did not ask for: the user moved it).
	void AskedMove() { fPendingMoves++; }
	bool EchoedMove() { return _Echoed(&fPendingMoves); }
	void AskedResize() { fPendingResizes++; }
	bool EchoedResize() { return _Echoed(&fPendingResizes); }

private:
	void _Address(BMessage& request) const;
	void _Lost(status_t status);
	static bool _Echoed(int32* pending);

	const BWindow& fWindow;
	ServerLink* fLink;
	int32 fToken;
	bool fLost;
	bool fShown;
	int32 fPendingMoves;
	int32 fPendingResizes;
};

}  // namespace BPrivate

#endif  // _WINDOW_SERVER_PROXY_H

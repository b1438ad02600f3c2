// The client end of the display server's protocol (ServerProtocol.h): the
// team's connection to the server, requests that wait for their replies,
// and the events the server sends to the team's windows.
//
// Threading: every method is thread-safe. Connect starts a reader thread
// that reads every frame: a reply wakes the thread waiting for it in
// Request; an event goes to its window's handler, called on the reader
// thread (a handler must not call Request or Disconnect, which would wait
// for the reader; it should hand the event on, to a looper for instance),
// or, when the window has no handler, to a queue that NextEvent reads.
// When the server goes away, waiting requests and NextEvent return
// B_BUSTED_PIPE at once.
//
// Drag and drop: the reader keeps the message of the last drag session the
// server told the team of, and adds it as DS_DRAG_DATA (B_RAW_TYPE, the
// flattened message) to every B_MOUSE_MOVED of that session and to its
// DS_MESSAGE_DROPPED, before the event reaches its window.
#ifndef _SERVER_LINK_H
#define _SERVER_LINK_H

#include <Message.h>
#include <OS.h>
#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

class Connection;

class _SYSTEM_EXPORT ServerLink {
public:
	typedef std::function<void(BMessage& event)> EventHandler;

	// A shared pixel buffer for a window's content or a capture: a memfd
	// sealed against shrinking, mapped read-write. Owned by whoever holds
	// it: ReleaseBuffer unmaps and closes it.
	struct Buffer {
		int fd = -1;
		int32 width = 0;  // pixels
		int32 height = 0;
		int32 stride = 0;  // bytes per row
		uint32* bits = NULL;  // B_RGB32, width x height, rows stride apart
	};

	ServerLink();
	// Disconnects (waiting for the reader thread).
	~ServerLink();

	ServerLink(const ServerLink&) = delete;
	ServerLink& operator=(const ServerLink&) = delete;

	// The team's link. Never NULL; it connects to DefaultPath() whenever it
	// is not connected (first use, or after the server went away), so check
	// InitCheck().
	static ServerLink* Default();
	// $DESKNOTE_DISPLAY when set, else <runtime directory>/display.
	static status_t DefaultPath(std::string* path);

	// Connects to the server at path (NULL: DefaultPath). B_OK;
	// B_ENTRY_NOT_FOUND or B_BAD_PORT_ID when no server runs there;
	// B_PERMISSION_DENIED for another user's server; B_BUSY when already
	// connected.
	status_t Connect(const char* path = NULL);
	// B_OK while connected, B_NO_INIT before, B_BUSTED_PIPE after the server
	// went away.
	status_t InitCheck() const;
	// Whether the server said that it ends on purpose (DS_SERVER_QUITTING):
	// a link that then breaks is no fault to report.
	bool ServerQuitting() const { return fServerQuitting.load(std::memory_order_acquire); }
	void Disconnect();

	// Sends the request, with copies of fdsIn, and blocks until its reply
	// comes (or timeout, in microseconds, passes). The request's DS_SERIAL is
	// set here. Returns the transport's error (B_NO_INIT, B_BUSTED_PIPE,
	// B_TIMED_OUT ...) or the reply's DS_STATUS; *reply (may be NULL) is the
	// whole reply, and the descriptors that came with it go to fdsOut, owned
	// by the caller (closed when fdsOut is NULL).
	status_t Request(BMessage& request, BMessage* reply, const int* fdsIn = NULL, int nIn = 0,
		std::vector<int>* fdsOut = NULL, bigtime_t timeout = kDefaultTimeout);
	// Sends without asking for a reply (no DS_SERIAL); blocks only while the
	// socket is full.
	status_t Send(const BMessage& message, const int* fds = NULL, int count = 0);
	// Sends the request, with copies of fds, and returns without waiting:
	// its reply is kept for WaitForReply (or dropped by ForgetReply), and
	// *serial (set on B_OK) names it. The transport's error otherwise.
	status_t Post(BMessage& request, int32* serial, const int* fds = NULL, int count = 0);
	// Waits for the reply to a request sent with Post, at most timeout, and
	// forgets it: its DS_STATUS, B_TIMED_OUT, the transport's error (at once
	// once the server is gone), or B_BAD_VALUE for a serial that is not
	// awaited. *reply may be NULL; descriptors that came with it are closed.
	status_t WaitForReply(int32 serial, BMessage* reply, bigtime_t timeout);
	// The reply to a request sent with Post is not wanted after all.
	void ForgetReply(int32 serial);

	// Events for the window go to handler from now on (NULL: to the queue).
	// The window's events already queued (those that came before its id was
	// known, such as its first B_WINDOW_ACTIVATED) are handed to it first, in
	// order, on the calling thread; the reader waits meanwhile.
	void SetEventHandler(int32 window, EventHandler handler);
	void RemoveEventHandler(int32 window);
	// The next event that no handler took. B_OK, B_TIMED_OUT, or
	// B_BUSTED_PIPE once the server is gone and the queue is empty.
	status_t NextEvent(BMessage* event, bigtime_t timeout = B_INFINITE_TIMEOUT);

	// A new buffer of width x height pixels (1 to 8192 each), cleared to
	// black. B_BAD_VALUE, B_NO_MEMORY.
	static status_t CreateBuffer(int32 width, int32 height, Buffer* buffer);
	static void ReleaseBuffer(Buffer* buffer);
	// Maps a buffer the server sent (a capture) read-write and private to
	// this team; takes ownership of fd. B_BAD_VALUE when the file is smaller
	// than stride x height.
	static status_t MapBuffer(int fd, int32 width, int32 height, int32 stride, Buffer* buffer);

	// Data that travels beside a frame (ServerProtocol.h: drags,
	// clipboards). A new memfd holding a copy of size bytes (at least 1),
	// sealed against writing, growing and shrinking; the caller owns *fd.
	// B_BAD_VALUE, B_NO_MEMORY.
	static status_t CreateSealedData(const void* bytes, size_t size, int* fd);
	// The same for a message, flattened; *size gets its size in bytes.
	static status_t CreateSealedMessage(const BMessage& message, int* fd, int64* size);
	// All the bytes of a descriptor the server sent (taking ownership of
	// fd): B_BAD_VALUE when it is not a file or holds more than limit
	// bytes, B_IO_ERROR when it cannot be read whole.
	static status_t ReadSharedData(int fd, size_t limit, std::string* bytes);

	static constexpr bigtime_t kDefaultTimeout = 30000000;
	// Events kept for NextEvent; beyond that the oldest are dropped.
	static constexpr size_t kEventQueueLimit = 65536;

private:
	struct Waiter {
		bool done = false;
		status_t status = B_OK;
		BMessage reply;
		std::vector<int> fds;
	};

	status_t _SendRequest(BMessage& request, const int* fds, int count,
		std::shared_ptr<Waiter>* waiter, int32* serial);
	status_t _Wait(std::unique_lock<std::mutex>& lock, const Waiter& waiter, bigtime_t start,
		bigtime_t timeout);
	static int32 _ReadEntry(void* link);
	void _Read();
	void _Fail(status_t status);
	void _AttachDragData(BMessage& event, std::vector<int>& fds);

	mutable std::mutex fLock;
	// Held while a handler runs, so that a window's events reach it in
	// order; recursive, as a handler may set handlers.
	std::recursive_mutex fDeliveryLock;
	std::condition_variable fChanged;
	std::shared_ptr<Connection> fConnection;
	status_t fStatus;
	std::atomic<bool> fServerQuitting;
	thread_id fReader = -1;  // "server link", while connected
	int32 fNextSerial;
	// Requests whose replies are awaited, by serial.
	std::map<int32, std::shared_ptr<Waiter>> fWaiters;
	std::map<int32, EventHandler> fHandlers;
	std::deque<BMessage> fEvents;
	// The reader's own: the last drag session heard of and its message.
	int32 fDragSession;
	std::string fDragData;
};

}  // namespace BPrivate

#endif  // _SERVER_LINK_H

// One Unix-domain stream socket carrying frames of flattened messages.
//
// A frame is a 12-byte header (uint32 payload length, int32 port, uint32
// number of file descriptors; little-endian) followed by the flattened
// message. The port names the receiving looper or reply slot in the peer
// team; servers that do not route by port pass 0. File descriptors travel
// with SCM_RIGHTS, attached to the first bytes of their frame.
//
// Every read and write is non-blocking (the socket itself is not, so that
// WaitForFrame without a timeout sleeps in its read). Reading is done by one
// thread at a time (ReadAvailable, then NextFrame until it says
// B_WOULD_BLOCK); writing is thread-safe: QueueFrame writes what the socket
// takes at once and keeps the rest in a bounded queue that Flush writes when
// the socket is writable again (WantsWrite tells whether to wait for that).
// Shutdown ends the connection for both sides from any thread.
#ifndef _CONNECTION_H
#define _CONNECTION_H

#include <SupportDefs.h>

#include "MessagePrivate.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace BPrivate {

class _SYSTEM_EXPORT Connection {
public:
	// Takes ownership of the socket, which it makes non-blocking.
	explicit Connection(int fd);
	~Connection();

	Connection(const Connection&) = delete;
	Connection& operator=(const Connection&) = delete;

	int FD() const { return fFD; }
	// The uid and pid of the peer (SO_PEERCRED), read at construction.
	uid_t PeerUID() const { return fPeerUID; }
	pid_t PeerPID() const { return fPeerPID; }

	// Largest payload accepted or sent, in bytes (64 MiB by default).
	void SetFrameLimit(size_t bytes) { fFrameLimit = bytes; }
	// Bytes that may wait in the outgoing queue (8 MiB by default).
	void SetQueueLimit(size_t bytes) { fQueueLimit = bytes; }

	// Reads what the socket holds, one turn: it stops once a complete frame
	// is buffered and a chunk (64 KiB) more was read, so that a peer that
	// keeps writing cannot keep its reader, and the unread rest waits in the
	// socket. B_OK when something was read or nothing was there;
	// B_BUSTED_PIPE when the peer closed the connection; another error when
	// the socket failed. After an error, frames read before it can still be
	// taken with NextFrame. Reader thread only.
	status_t ReadAvailable();
	// The next complete frame, if one has been read: B_OK with the message,
	// its port and its descriptors (which the caller then owns; without a
	// vector they are closed); B_WOULD_BLOCK when no frame is complete;
	// B_BAD_DATA when the peer sent something that is not a valid frame
	// (oversized, undecodable, wrong descriptor count): close the
	// connection. Reader thread only.
	status_t NextFrame(BMessage* message, int32* port, std::vector<int>* fds = NULL);
	// Whether NextFrame has something to say: a complete frame, or a header
	// that is not valid. Reader thread only.
	bool HasFrame() const;
	// The payload length that the next frame's header announces, once the
	// header has been read (0 before). Reader thread only.
	size_t NextFrameLength() const;
	// Reads until a frame is complete or the timeout passes (sleeping in the
	// read without a timeout, in poll() with one);
	// for a thread that owns reading and wants to block. B_TIMED_OUT,
	// B_BUSTED_PIPE, or B_BAD_DATA as above.
	status_t WaitForFrame(BMessage* message, int32* port, std::vector<int>* fds,
		bigtime_t timeout);

	// Flattens the message and sends it, with copies of the descriptors
	// (the caller keeps its own). B_OK when it was written or queued;
	// B_WOULD_BLOCK when the queue has no room for it (nothing is sent);
	// B_BUSTED_PIPE when the connection is broken; B_BAD_VALUE when the
	// frame is over the limit.
	status_t QueueFrame(const BMessage& message, int32 port, const int* fds = NULL,
		int fdCount = 0);
	// As QueueFrame, but waits up to timeout for room in the queue (for the
	// kits' senders, which may block; servers use QueueFrame). Needs someone
	// to call Flush when the socket becomes writable, or writes itself when
	// no such flusher is announced (see SetHasFlusher): then it returns once
	// the frame has left, or B_TIMED_OUT when it could not start to leave
	// before the timeout (nothing is sent; a frame that has started to leave
	// stays queued and leaves with the next send, B_OK).
	status_t SendFrame(const BMessage& message, int32 port, bigtime_t timeout,
		const int* fds = NULL, int fdCount = 0);
	// The same with address in the flattened message's header in place of
	// the message's own (the messaging layer's delivery); the message does
	// not change.
	status_t SendFrame(const BMessage& message, const BMessage::Private::Address& address,
		int32 port, bigtime_t timeout);
	// Writes queued bytes. B_OK (even if some remain), or B_BUSTED_PIPE.
	status_t Flush();
	bool WantsWrite() const;
	size_t QueuedBytes() const;
	// Tells SendFrame whether another thread (an event loop) flushes the
	// queue on writability. Without one, SendFrame writes itself. Any
	// thread.
	void SetHasFlusher(bool hasFlusher) { fHasFlusher = hasFlusher; }
	bool HasFlusher() const { return fHasFlusher; }
	// Ends the connection for both sides: the peer reads its end, a sender
	// waiting for room returns B_BUSTED_PIPE at once, and so does every
	// later send; our reader reads the end once it has taken what came
	// before. Any thread.
	void Shutdown();

	// Connects to the socket at path. B_OK and a new connection, or the
	// status of the failure (B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED ...).
	static status_t Connect(const char* path, Connection** connection);

private:
	status_t _SendFrame(const BMessage& message, const BMessage::Private::Address& address,
		int32 port, bigtime_t timeout, const int* fds, int fdCount);
	struct OutFrame {
		std::vector<char> bytes;
		size_t written = 0;
		std::vector<int> fds;  // owned; sent with the first bytes
	};

	status_t _Read(bool wait);
	status_t _WriteQueueLocked();
	// Writes bytes past *sent until the socket is full; adds what it wrote.
	status_t _WriteNowLocked(const char* bytes, size_t size, size_t* sent);
	bool _Broken() const { return fBroken; }

	int fFD;
	uid_t fPeerUID;
	pid_t fPeerPID;
	size_t fFrameLimit;
	size_t fQueueLimit;
	std::atomic<bool> fHasFlusher;

	// Reading.
	std::unique_ptr<char[]> fInBuffer;  // fInStart..fInEnd hold unread bytes
	size_t fInCapacity;
	size_t fInStart;
	size_t fInEnd;
	bool fBlocking;
	std::deque<int> fInFDs;

	// Writing.
	mutable std::mutex fWriteLock;
	std::condition_variable fRoom;
	std::deque<OutFrame> fOutQueue;
	size_t fQueuedBytes;
	bool fBroken;
};

}  // namespace BPrivate

#endif  // _CONNECTION_H

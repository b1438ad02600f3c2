// The message queue of a looper: filled by any thread, emptied by the
// looper's thread. Owns the messages it holds, and the budget charge of each
// that came over a connection (see InboundBudget.h): the looper holds the
// charge of the message it dispatches until FinishCurrent.
//
// While its queue is empty, the looper's thread may read a connection to
// another team itself (see MessageRouter::ReadWhileIdle), so that a frame
// for this looper is dispatched without a hand-off between threads. For
// that time the queue is "polled": whoever queues a message, interrupts,
// closes or kicks it writes the queue's eventfd, which the reading thread
// waits on beside the connection, in an epoll set of the queue's own.
#ifndef _LOOPER_QUEUE_H
#define _LOOPER_QUEUE_H

#include <Message.h>

#include "InboundBudget.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace BPrivate {

struct TeamLink;

class LooperQueue {
public:
	LooperQueue() = default;
	~LooperQueue();

	LooperQueue(const LooperQueue&) = delete;
	LooperQueue& operator=(const LooperQueue&) = delete;

	// The looper's port, set once when the looper registers.
	void SetPort(port_id port) { fPort = port; }
	port_id Port() const { return fPort; }

	// Takes ownership of the message and its charge. False (and the
	// message not taken, its charge released) once closed.
	bool Push(BMessage* message, InboundCharge charge = InboundCharge());
	// Blocks until a message comes or the queue closes (NULL then); while
	// nothing is queued, the calling thread reads the looper's favoured
	// connection itself (MessageRouter::ReadWhileIdle), routing what comes
	// over it, this queue's messages included. The message's charge is held
	// until FinishCurrent (or the next call). Messages from a connection
	// that was cut off are dropped unanswered here. Looper thread only.
	BMessage* PopOrReadWhileIdle();
	// The looper has dispatched the message PopOrReadWhileIdle returned:
	// releases its charge. Looper thread only.
	void FinishCurrent();
	// The charge of the message being dispatched, if that is the message
	// (for a looper that forwards it to another queue). Looper thread only.
	InboundCharge TakeCharge(const BMessage* message);
	bool IsEmpty() const;
	// Wakes the reader and refuses new messages; returns what was queued,
	// for the caller to delete (their charges are released).
	std::deque<BMessage*> Close();
	// Wakes a reader blocked in PopOrReadWhileIdle without a message (it
	// returns NULL).
	void Interrupt();
	// Wakes a reader blocked in PopOrReadWhileIdle without a message so
	// that it looks again whether it should read a connection (it does
	// not return).
	void Kick();

	// The queue whose looper runs on the calling thread, or NULL: set by
	// the looper's loop for as long as it runs.
	static LooperQueue* Current();
	static void SetCurrent(LooperQueue* queue);

	// The connection this looper reads while idle: the last one it
	// answered over. Any thread.
	void SetFavouredLink(const std::shared_ptr<TeamLink>& link);
	std::shared_ptr<TeamLink> FavouredLink() const;
	bool IsFavouredLink(const TeamLink* link) const;
	// The link this looper took to read while idle (it may have been taken
	// back since); the router keeps it to at most the favoured one. Looper
	// thread only.
	void SetOwnedLink(const std::shared_ptr<TeamLink>& link) { fOwned = link; }
	std::shared_ptr<TeamLink> OwnedLink() const { return fOwned.lock(); }

	// For the thread reading a connection on the queue's behalf: true, with
	// the queue marked as polled, when nothing is queued and nothing asks
	// PopOrReadWhileIdle to return or look again; false otherwise.
	// EndPolling clears the mark; wakeReadable says whether the eventfd was
	// found readable, which then is drained.
	bool BeginPolling();
	void EndPolling(bool wakeReadable);
	// Whether the queue has its eventfd and epoll set (made on the first
	// call).
	bool CanPoll();
	// Makes fd, the connection socket of link, the one the epoll set
	// watches beside the eventfd. B_OK, or why not.
	status_t WatchConnection(int fd, const std::shared_ptr<TeamLink>& link);
	// Waits for the eventfd or the connection; sets what was readable.
	// B_OK, B_INTERRUPTED, or the error of epoll_wait.
	status_t Wait(bool* wakeReadable, bool* connectionReadable);

private:
	// Called with fLock held: whether a waker must write the eventfd.
	bool _NeedsWakeLocked();
	void _Wake(bool writeEvent);

	struct Entry {
		BMessage* message;
		InboundCharge charge;
	};

	mutable std::mutex fLock;
	std::condition_variable fAvailable;
	std::deque<Entry> fMessages;
	// Looper thread only: the message being dispatched and its charge.
	const BMessage* fCurrent = NULL;
	InboundCharge fCurrentCharge;
	std::weak_ptr<TeamLink> fOwned;
	port_id fPort = -1;
	bool fClosed = false;
	bool fInterrupted = false;
	bool fKicked = false;
	bool fPolling = false;
	bool fWakeWritten = false;
	int fWakeFD = -1;
	int fWaitFD = -1;
	// Set once fWakeFD and fWaitFD are made; they stay until the end.
	std::atomic<bool> fCanPoll{false};
	int fWatchedFD = -1;
	// The link whose socket fWatchedFD is; it keeps the socket open.
	std::weak_ptr<TeamLink> fWatchedLink;
	std::weak_ptr<TeamLink> fFavoured;
};

}  // namespace BPrivate

#endif  // _LOOPER_QUEUE_H

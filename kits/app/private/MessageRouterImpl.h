// The inside of the team's messaging core, shared by its source files
// (MessageRouter.cpp: registry and delivery; MessageRouterIO.cpp: the I/O
// thread; MessageRouterLinks.cpp: connections read by idle loopers and
// their budgets; AppRegistry.cpp: publication and lookup by signature).
#ifndef _MESSAGE_ROUTER_IMPL_H
#define _MESSAGE_ROUTER_IMPL_H

#include "MessageRouter.h"

#include "Connection.h"
#include "InboundBudget.h"

#include <Message.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class BLooper;

namespace BPrivate {

class LooperQueue;

// A one-shot mailbox that a synchronous sender waits on.
struct ReplySlot {
	std::mutex lock;
	std::condition_variable done;
	BMessage* reply = NULL;
	status_t status = B_OK;
	bool finished = false;
	team_id peer = -1;

	void Finish(BMessage* message, status_t result)
	{
		{
			std::lock_guard<std::mutex> guard(lock);
			if (finished) {
				delete message;
				return;
			}
			reply = message;
			status = result;
			finished = true;
		}
		done.notify_all();
	}
};

// A connection to another team and what its readers share.
//
// Who reads it. `reader` is the looper that last answered over it. While
// that looper has nothing queued it may own the link (`owner`) and read it
// itself, in an epoll set of its own; it keeps it while it dispatches what
// came, so a conversation with one looper costs no hand-off and no change to
// the epoll set. Otherwise (`owner` -1) the I/O thread reads it, through its
// entry in the I/O thread's epoll set (EPOLLONESHOT).
//
// The invariant that keeps a frame from waiting for ever:
// - Under `control`, the I/O thread's entry asks for reading exactly while
//   nobody owns the link and its budget does not throttle it. Every change
//   of `owner` is made under `control` together with arming the entry from
//   the new state (Acquire, Release), and so is every re-arming after an
//   event, a resumed budget or a send that left bytes queued (Rearm). So a
//   link nobody owns is always watched by the I/O thread, and never armed
//   or disarmed from a state that has changed since.
// - A link a looper owns is read by that looper while it waits in its
//   queue. While the owner is away from its queue (a long or blocking
//   handler, a loop that ended) the I/O thread ticks and takes back a link
//   whose owner has not been idle since the last tick; it stops ticking
//   only after a look, made once ticking is cleared, found every owner
//   waiting (an owner that stops waiting later finds ticking cleared and
//   wakes it: LeavePolling).
// - A looper owns at most one link, the one it favours: it gives any other
//   back as soon as it favours another, before it waits for a reply, and at
//   the end of its loop.
// - A throttled link is read by nobody; the release that drains its budget
//   has the I/O thread route what waits in the buffer and arm it again.
//
// Writing. The I/O thread also flushes what the socket did not take
// (EPOLLOUT in the same entry, while the connection wants it), so no sender
// on a looper's thread or on the I/O thread ever waits for a peer: a peer
// that leaves its bounded queue full is cut off instead.
struct TeamLink {
	explicit TeamLink(Connection* connection) : connection(connection) {}

	std::unique_ptr<Connection> connection;
	std::shared_ptr<InboundBudget> budget;
	// Held by whoever is inside a read of the connection.
	std::mutex reading;
	// Guards changes of `owner`, `added`, `hungUp`, `closed` and the I/O
	// thread's epoll entry.
	std::mutex control;
	std::atomic<port_id> reader{-1};
	std::atomic<port_id> owner{-1};
	// In the I/O thread's epoll set.
	bool added = false;
	// The I/O thread saw the socket hang up: its entry is left disarmed
	// while nobody is to read it, or the hang-up would fire again and again.
	bool hungUp = false;
	// The owner is waiting on it; idlePeriods counts those waits.
	std::atomic<bool> polling{false};
	std::atomic<uint32> idlePeriods{0};
	// The I/O thread's last look at idlePeriods.
	uint32 seenIdlePeriods = 0;
	// Set once it is closed: nobody reads or arms it any more.
	std::atomic<bool> closed{false};
};

class MessageRouter::Impl {
public:
	struct LooperEntry {
		BLooper* looper;
		// Shared, so that a sender can queue without holding the lock.
		std::shared_ptr<LooperQueue> queue;
	};

	std::mutex lock;
	int32 nextToken = 1;
	port_id nextPort = 1;
	std::unordered_map<int32, BHandler*> handlers;
	std::unordered_map<int32, BLooper*> handlerLoopers;
	std::unordered_map<port_id, LooperEntry> loopers;
	std::unordered_map<port_id, std::shared_ptr<ReplySlot>> slots;
	std::unordered_map<team_id, std::shared_ptr<TeamLink>> connections;

	std::mutex connectLock;

	// Reading without the I/O thread: one thread at a time.
	std::mutex directReader;

	// The I/O thread. It ticks (see TeamLink) while `ticking`.
	// Set with both directReader and lock held; read with either.
	std::atomic<bool> ioRunning{false};
	std::atomic<bool> ticking{false};
	int epollFD = -1;
	int wakeFD = -1;
	int listenFD = -1;
	std::map<int, std::shared_ptr<TeamLink>> watched;
	std::vector<std::shared_ptr<TeamLink>> pendingWatch;
	std::vector<std::shared_ptr<TeamLink>> pendingResume;
	bool listenPending = false;

	// Publication.
	std::string entryPath;
	std::string socketPath;

	// A link for a new connection, with its budget.
	std::shared_ptr<TeamLink> NewLink(Connection* connection);
	std::shared_ptr<TeamLink> LinkFor(team_id team);
	void DropLink(const std::shared_ptr<TeamLink>& link);
	// Closes the connection (both ways), takes it out of the epoll set and
	// drops it: every sender waiting on that team ends at once. With a
	// reason, says so on standard error; cutOff drops the messages it sent
	// that still wait.
	void CloseLink(const std::shared_ptr<TeamLink>& link, const char* reason, bool cutOff);
	// Sends a frame of the message, with address in its header, over the
	// link. On a looper's or the I/O thread's thread it never waits for
	// room: a peer whose queue is full is cut off.
	status_t SendOver(const std::shared_ptr<TeamLink>& link, const BMessage& message,
		const BMessage::Private::Address& address, int32 port, bigtime_t timeout);
	void Route(BMessage* message, int32 port, InboundCharge charge = InboundCharge());
	// Removes a reply slot before anybody finished it: true when it was
	// still there, and then the caller alone answers its waiter.
	bool TakeSlot(port_id port);
	// The steps of MessageRouter::SendAndWait. A new reply slot for a
	// request to peer, and its port.
	port_id OpenSlot(team_id peer, std::shared_ptr<ReplySlot>* slot);
	// Sends the request with the slot as its return address; *link
	// receives the link of a remote target.
	status_t SendRequest(const BMessenger& target, const BMessage& message, port_id slotPort,
		bool isReply, bigtime_t timeout, std::shared_ptr<TeamLink>* link);
	// Reads the link on the waiting thread while the team has no I/O
	// thread: B_OK with *answer when the reply came, or with none when the
	// slot is to be waited on (finished, the I/O thread runs, or the link
	// closed); B_TIMED_OUT, or the failure a peer reported.
	status_t ReadOwnReply(const std::shared_ptr<TeamLink>& link, port_id slotPort,
		ReplySlot& slot, bigtime_t deadline, BMessage** answer);
	// Waits until the slot is finished or the deadline passes.
	status_t WaitInSlot(port_id slotPort, ReplySlot& slot, bigtime_t deadline,
		BMessage** answer);
	void FailSlotsOf(team_id team);
	status_t DeliverLocal(BMessage* message, port_id port,
		InboundCharge charge = InboundCharge());
	// Makes the looper on the calling thread, if any, the link's reader.
	void FavourCurrentLooper(const std::shared_ptr<TeamLink>& link);
	void KickLooper(port_id port, const TeamLink* link);
	// Whether the calling thread serves others (a looper, the I/O thread)
	// and so must never wait for a peer.
	static bool MustNotBlock();

	// Starts the I/O thread if it does not run; without wait, only if no
	// thread reads a connection itself at the moment.
	void StartIOThread(bool wait);
	void Watch(const std::shared_ptr<TeamLink>& link);
	void IOLoop();
	// The steps of IOLoop. While ticking, calls CheckOwners when the tick
	// is due; the epoll timeout until the next one (-1 when not ticking).
	int Tick(bigtime_t* nextTick);
	// The wake-up descriptor: links to watch, throttled links to read again,
	// the listening socket to add.
	void TakeHandedWork();
	// Accepts every peer waiting on the listening socket.
	void AcceptPeers();
	std::shared_ptr<TeamLink> WatchedLink(int fd);
	void AddToEpoll(const std::shared_ptr<TeamLink>& link);
	void HandleEvent(const std::shared_ptr<TeamLink>& link, uint32 events);
	// Routes what the connection holds, as far as its budget admits, reads
	// one turn and routes again; false once it is closed (then out of the
	// epoll set and dropped). Holder of `reading`.
	bool ReadLink(const std::shared_ptr<TeamLink>& link);
	// Under `control`: sets the I/O thread's entry from the link's state
	// (see TeamLink).
	void ArmLocked(TeamLink& link, int operation);
	void Rearm(TeamLink& link);
	// Ownership changes (see TeamLink). Acquire: false when the link is
	// owned, closed or throttled. Release: false when owner did not own it.
	bool Acquire(TeamLink& link, port_id owner);
	bool Release(TeamLink& link, port_id owner);
	void Unwatch(const std::shared_ptr<TeamLink>& link);
	// A throttled link's budget drained: the I/O thread reads it again.
	void ScheduleResume(const std::shared_ptr<TeamLink>& link);
	// The owner stops waiting on its link: makes sure the I/O thread ticks.
	void LeavePolling(TeamLink& link);
	// A tick: takes back links whose owners stayed busy; stops ticking when
	// every owner waits on its link and none was busy since the last tick.
	void CheckOwners();
	std::vector<std::shared_ptr<TeamLink>> OwnedLinks();
	static int32 IOThreadEntry(void* impl);
};

}  // namespace BPrivate

#endif  // _MESSAGE_ROUTER_IMPL_H

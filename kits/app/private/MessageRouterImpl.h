// The inside of the team's messaging core, shared by its source files
// (MessageRouter.cpp: registry and delivery; MessageRouterIO.cpp: the I/O
// thread; MessageRouterLinks.cpp: connections read by idle loopers;
// AppRegistry.cpp: publication and lookup by signature).
#ifndef _MESSAGE_ROUTER_IMPL_H
#define _MESSAGE_ROUTER_IMPL_H

#include "MessageRouter.h"

#include "Connection.h"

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
// `reader` is the looper that last answered over it. While that looper has
// nothing queued it owns the link (`owner`) and reads it itself; it keeps it
// while it dispatches what came, so a conversation with one looper costs no
// hand-off and no change to the epoll set. Otherwise (`owner` -1) the I/O
// thread watches it in its epoll set with EPOLLONESHOT and arms it again
// after each read.
//
// An owner that stays away from its queue (a long or blocking handler, a
// loop that ended) must not hold up frames for others: while some link is
// owned and its owner is busy, the I/O thread wakes every tick and takes
// back a link whose owner has not been idle since the last tick.
// `reading` is held by whoever is inside a read of the connection.
struct TeamLink {
	explicit TeamLink(Connection* connection) : connection(connection) {}

	std::unique_ptr<Connection> connection;
	std::mutex reading;
	std::atomic<port_id> reader{-1};
	std::atomic<port_id> owner{-1};
	// The owner is waiting on it; idlePeriods counts those waits.
	std::atomic<bool> polling{false};
	std::atomic<uint32> idlePeriods{0};
	// The I/O thread's last look at idlePeriods.
	uint32 seenIdlePeriods = 0;
	// Set once it is closed or out of the epoll set: nobody owns it.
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
	bool listenPending = false;

	// Publication.
	std::string entryPath;
	std::string socketPath;

	std::shared_ptr<TeamLink> LinkFor(team_id team);
	void DropLink(const std::shared_ptr<TeamLink>& link);
	void Route(BMessage* message, int32 port);
	// Removes a reply slot before anybody finished it: true when it was
	// still there, and then the caller alone answers its waiter.
	bool TakeSlot(port_id port);
	void FailSlotsOf(team_id team);
	status_t DeliverLocal(BMessage* message, port_id port);
	// Makes the looper on the calling thread, if any, the link's reader.
	void FavourCurrentLooper(const std::shared_ptr<TeamLink>& link);
	void KickLooper(port_id port, const TeamLink* link);

	void Watch(const std::shared_ptr<TeamLink>& link);
	void IOLoop();
	void HandleReadable(const std::shared_ptr<TeamLink>& link);
	// Reads what the link holds and routes its frames; false once it is
	// closed (then out of the epoll set and dropped). Holder of `reading`.
	bool ReadLink(const std::shared_ptr<TeamLink>& link);
	// Arms the link in the epoll set for reading, or keeps it quiet.
	void Arm(const TeamLink& link, bool readable);
	void Unwatch(const std::shared_ptr<TeamLink>& link);
	// Hands a link owned by that looper back to the I/O thread.
	void ReleaseLink(const std::shared_ptr<TeamLink>& link, port_id owner);
	// The owner stops waiting on its link: makes sure the I/O thread ticks.
	void LeavePolling(TeamLink& link);
	// A tick: takes back links whose owners stayed busy; stops ticking when
	// every owner waits on its link and none was busy since the last tick.
	void CheckOwners();
	static int32 IOThreadEntry(void* impl);
};

}  // namespace BPrivate

#endif  // _MESSAGE_ROUTER_IMPL_H

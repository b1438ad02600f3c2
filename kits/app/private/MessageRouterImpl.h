// The inside of the team's messaging core, shared by its source files
// (MessageRouter.cpp: registry and delivery; MessageRouterIO.cpp: the I/O
// thread; AppRegistry.cpp: publication and lookup by signature).
#ifndef _MESSAGE_ROUTER_IMPL_H
#define _MESSAGE_ROUTER_IMPL_H

#include "MessageRouter.h"

#include "Connection.h"

#include <Message.h>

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

class MessageRouter::Impl {
public:
	struct LooperEntry {
		BLooper* looper;
		LooperQueue* queue;
	};

	std::mutex lock;
	int32 nextToken = 1;
	port_id nextPort = 1;
	std::unordered_map<int32, BHandler*> handlers;
	std::unordered_map<int32, BLooper*> handlerLoopers;
	std::unordered_map<port_id, LooperEntry> loopers;
	std::unordered_map<port_id, std::shared_ptr<ReplySlot>> slots;
	std::unordered_map<team_id, std::shared_ptr<Connection>> connections;

	std::mutex connectLock;

	// Reading without the I/O thread: one thread at a time.
	std::mutex directReader;

	// The I/O thread.
	bool ioRunning = false;
	int epollFD = -1;
	int wakeFD = -1;
	int listenFD = -1;
	std::map<int, std::shared_ptr<Connection>> watched;
	std::vector<std::shared_ptr<Connection>> pendingWatch;
	bool listenPending = false;

	// Publication.
	std::string entryPath;
	std::string socketPath;

	port_id NewPort()
	{
		std::lock_guard<std::mutex> guard(lock);
		return nextPort++;
	}

	std::shared_ptr<Connection> ConnectionFor(team_id team);
	void DropConnection(const std::shared_ptr<Connection>& connection);
	void Route(BMessage* message, int32 port);
	void FailSlotsOf(team_id team);
	status_t DeliverLocal(BMessage* message, port_id port);
	void Watch(const std::shared_ptr<Connection>& connection);
	void IOLoop();
	void HandleReadable(const std::shared_ptr<Connection>& connection);
	static int32 IOThreadEntry(void* impl);
};

}  // namespace BPrivate

#endif  // _MESSAGE_ROUTER_IMPL_H

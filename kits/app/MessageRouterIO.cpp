// The team's I/O thread: reads every connection and routes its frames.

#include "MessageRouterImpl.h"

#include "Connection.h"
#include "RuntimeDirectory.h"

#include <OS.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

// #pragma mark - I/O thread

void MessageRouter::StartIOThread()
{
	std::lock_guard<std::mutex> reading(fImpl->directReader);
	std::vector<std::shared_ptr<Connection>> existing;
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		if (fImpl->ioRunning)
			return;
		fImpl->epollFD = epoll_create1(EPOLL_CLOEXEC);
		fImpl->wakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (fImpl->epollFD < 0 || fImpl->wakeFD < 0)
			return;
		struct epoll_event event = {};
		event.events = EPOLLIN;
		event.data.fd = fImpl->wakeFD;
		epoll_ctl(fImpl->epollFD, EPOLL_CTL_ADD, fImpl->wakeFD, &event);
		for (auto& entry : fImpl->connections)
			existing.push_back(entry.second);
		fImpl->ioRunning = true;
	}
	for (auto& connection : existing)
		fImpl->Watch(connection);
	thread_id thread = spawn_thread(Impl::IOThreadEntry, "messaging i/o",
		B_URGENT_DISPLAY_PRIORITY, fImpl);
	resume_thread(thread);
}

void MessageRouter::Impl::Watch(const std::shared_ptr<Connection>& connection)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		pendingWatch.push_back(connection);
	}
	uint64_t one = 1;
	ssize_t written = write(wakeFD, &one, sizeof(one));
	(void)written;
}

int32 MessageRouter::Impl::IOThreadEntry(void* impl)
{
	static_cast<Impl*>(impl)->IOLoop();
	return 0;
}

void MessageRouter::Impl::HandleReadable(const std::shared_ptr<Connection>& connection)
{
	status_t readStatus = connection->ReadAvailable();
	while (true) {
		BMessage* message = new BMessage();
		int32 port = -1;
		status_t status = connection->NextFrame(message, &port, NULL);
		if (status == B_OK) {
			Route(message, port);
			continue;
		}
		delete message;
		if (status == B_BAD_DATA) {
			fprintf(stderr, "messaging: closing the connection to team %d: bad frame\n",
				(int)connection->PeerPID());
			readStatus = B_BAD_DATA;
		}
		break;
	}
	if (readStatus != B_OK) {
		epoll_ctl(epollFD, EPOLL_CTL_DEL, connection->FD(), NULL);
		{
			std::lock_guard<std::mutex> guard(lock);
			watched.erase(connection->FD());
		}
		DropConnection(connection);
	}
}

void MessageRouter::Impl::IOLoop()
{
	struct epoll_event events[32];
	while (true) {
		int count = epoll_wait(epollFD, events, 32, -1);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			fprintf(stderr, "messaging: epoll_wait failed: %s\n", strerror(errno));
			return;
		}
		for (int i = 0; i < count; i++) {
			int fd = events[i].data.fd;
			if (fd == wakeFD) {
				uint64_t value;
				ssize_t got = read(wakeFD, &value, sizeof(value));
				(void)got;
				std::vector<std::shared_ptr<Connection>> added;
				bool addListener = false;
				{
					std::lock_guard<std::mutex> guard(lock);
					added.swap(pendingWatch);
					addListener = listenPending;
					listenPending = false;
				}
				for (auto& connection : added) {
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP;
					event.data.fd = connection->FD();
					if (epoll_ctl(epollFD, EPOLL_CTL_ADD, connection->FD(), &event) == 0) {
						std::lock_guard<std::mutex> guard(lock);
						watched[connection->FD()] = connection;
					}
				}
				if (addListener && listenFD >= 0) {
					struct epoll_event event = {};
					event.events = EPOLLIN;
					event.data.fd = listenFD;
					epoll_ctl(epollFD, EPOLL_CTL_ADD, listenFD, &event);
				}
				continue;
			}
			if (fd == listenFD) {
				while (true) {
					int peer = -1;
					status_t accepted = AcceptPeer(listenFD, &peer);
					if (accepted == B_WOULD_BLOCK)
						break;
					if (accepted != B_OK) {
						if (accepted != B_PERMISSION_DENIED)
							break;
						continue;
					}
					auto connection = std::make_shared<Connection>(peer);
					{
						std::lock_guard<std::mutex> guard(lock);
						if (connections.find(connection->PeerPID()) == connections.end())
							connections[connection->PeerPID()] = connection;
						watched[connection->FD()] = connection;
					}
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP;
					event.data.fd = connection->FD();
					epoll_ctl(epollFD, EPOLL_CTL_ADD, connection->FD(), &event);
				}
				continue;
			}
			std::shared_ptr<Connection> connection;
			{
				std::lock_guard<std::mutex> guard(lock);
				auto found = watched.find(fd);
				if (found != watched.end())
					connection = found->second;
			}
			if (connection != NULL)
				HandleReadable(connection);
		}
	}
}

}  // namespace BPrivate

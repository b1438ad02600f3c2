// The team's I/O thread: accepts connections, reads every connection that no
// idle looper owns and routes its frames, and ticks while an owner is busy.

#include "MessageRouterImpl.h"

#include "Connection.h"
#include "LooperQueue.h"
#include "RuntimeDirectory.h"

#include <OS.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// How long a looper may keep a link it owns away from its queue before the
// I/O thread takes the link back.
const bigtime_t kOwnerTick = 10000;

}  // namespace

// #pragma mark - I/O thread

void MessageRouter::StartIOThread()
{
	std::lock_guard<std::mutex> reading(fImpl->directReader);
	std::vector<std::shared_ptr<TeamLink>> existing;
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
	for (auto& link : existing)
		fImpl->Watch(link);
	thread_id thread = spawn_thread(Impl::IOThreadEntry, "messaging i/o",
		B_URGENT_DISPLAY_PRIORITY, fImpl);
	resume_thread(thread);
}

void MessageRouter::Impl::Watch(const std::shared_ptr<TeamLink>& link)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		pendingWatch.push_back(link);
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

void MessageRouter::Impl::Arm(const TeamLink& link, bool readable)
{
	struct epoll_event event = {};
	event.events = (readable ? EPOLLIN | EPOLLRDHUP : 0) | EPOLLONESHOT;
	event.data.fd = link.connection->FD();
	// Fails with ENOENT while the I/O thread has not added it yet; adding
	// arms it.
	epoll_ctl(epollFD, EPOLL_CTL_MOD, link.connection->FD(), &event);
}

void MessageRouter::Impl::Unwatch(const std::shared_ptr<TeamLink>& link)
{
	link->closed = true;
	epoll_ctl(epollFD, EPOLL_CTL_DEL, link->connection->FD(), NULL);
	std::lock_guard<std::mutex> guard(lock);
	auto found = watched.find(link->connection->FD());
	if (found != watched.end() && found->second == link)
		watched.erase(found);
}

bool MessageRouter::Impl::ReadLink(const std::shared_ptr<TeamLink>& link)
{
	Connection& connection = *link->connection;
	status_t readStatus = connection.ReadAvailable();
	while (connection.HasFrame()) {
		BMessage* message = new BMessage();
		int32 port = -1;
		status_t status = connection.NextFrame(message, &port, NULL);
		if (status == B_OK) {
			Route(message, port);
			continue;
		}
		delete message;
		if (status == B_BAD_DATA) {
			fprintf(stderr, "%s: messaging: closing the connection to team %d: bad frame\n",
				program_invocation_short_name, (int)connection.PeerPID());
			readStatus = B_BAD_DATA;
		}
		break;
	}
	if (readStatus == B_OK)
		return true;
	Unwatch(link);
	DropLink(link);
	return false;
}

void MessageRouter::Impl::HandleReadable(const std::shared_ptr<TeamLink>& link)
{
	bool open;
	{
		std::lock_guard<std::mutex> reading(link->reading);
		open = ReadLink(link);
	}
	// A looper that took it meanwhile reads it from now on.
	if (!open || link->owner != -1)
		return;
	Arm(*link, true);
	// Its favoured looper may have found it busy when it went idle.
	port_id reader = link->reader;
	if (reader >= 0)
		KickLooper(reader, link.get());
}

void MessageRouter::Impl::IOLoop()
{
	struct epoll_event events[32];
	bigtime_t nextTick = 0;
	while (true) {
		int timeout = -1;
		if (ticking) {
			bigtime_t now = system_time();
			if (nextTick == 0)
				nextTick = now + kOwnerTick;
			if (now >= nextTick) {
				CheckOwners();
				nextTick = now + kOwnerTick;
			}
			if (ticking)
				timeout = (int)((nextTick - now + 999) / 1000);
			else
				nextTick = 0;
		}
		int count = epoll_wait(epollFD, events, 32, timeout);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			fprintf(stderr, "%s: messaging: epoll_wait failed: %s\n",
				program_invocation_short_name, strerror(errno));
			return;
		}
		for (int i = 0; i < count; i++) {
			int fd = events[i].data.fd;
			if (fd == wakeFD) {
				uint64_t value;
				ssize_t got = read(wakeFD, &value, sizeof(value));
				(void)got;
				std::vector<std::shared_ptr<TeamLink>> added;
				bool addListener = false;
				{
					std::lock_guard<std::mutex> guard(lock);
					added.swap(pendingWatch);
					addListener = listenPending;
					listenPending = false;
				}
				for (auto& link : added) {
					int linkFD = link->connection->FD();
					{
						std::lock_guard<std::mutex> guard(lock);
						watched[linkFD] = link;
					}
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
					event.data.fd = linkFD;
					if (epoll_ctl(epollFD, EPOLL_CTL_ADD, linkFD, &event) != 0) {
						std::lock_guard<std::mutex> guard(lock);
						watched.erase(linkFD);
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
					auto link = std::make_shared<TeamLink>(new Connection(peer));
					team_id team = link->connection->PeerPID();
					{
						std::lock_guard<std::mutex> guard(lock);
						if (connections.find(team) == connections.end())
							connections[team] = link;
						watched[peer] = link;
					}
					// A peer connects to send: its first frame is usually
					// there already. Adding the socket afterwards reports
					// what comes later.
					bool open;
					{
						std::lock_guard<std::mutex> reading(link->reading);
						open = ReadLink(link);
					}
					if (!open)
						continue;
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
					event.data.fd = peer;
					epoll_ctl(epollFD, EPOLL_CTL_ADD, peer, &event);
				}
				continue;
			}
			std::shared_ptr<TeamLink> link;
			{
				std::lock_guard<std::mutex> guard(lock);
				auto found = watched.find(fd);
				if (found != watched.end())
					link = found->second;
			}
			if (link != NULL)
				HandleReadable(link);
		}
	}
}

}  // namespace BPrivate

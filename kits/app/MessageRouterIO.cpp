// The team's I/O thread: accepts connections, reads every connection that no
// idle looper owns and routes its frames, flushes what sockets did not take,
// resumes throttled connections, and ticks while an owner is busy (see
// TeamLink in MessageRouterImpl.h).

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

thread_local bool tIsIOThread = false;

}  // namespace

bool MessageRouter::Impl::MustNotBlock()
{
	return tIsIOThread || LooperQueue::Current() != NULL;
}

// #pragma mark - I/O thread

void MessageRouter::StartIOThread()
{
	fImpl->StartIOThread(true);
}

void MessageRouter::Impl::StartIOThread(bool wait)
{
	if (ioRunning)
		return;
	// A thread reading a connection without the I/O thread holds
	// directReader until its frame comes; one that may not wait for that
	// leaves the start to a later send.
	std::unique_lock<std::mutex> reading(directReader, std::defer_lock);
	if (wait)
		reading.lock();
	else if (!reading.try_lock())
		return;
	std::vector<std::shared_ptr<TeamLink>> existing;
	{
		std::lock_guard<std::mutex> guard(lock);
		if (ioRunning)
			return;
		epollFD = epoll_create1(EPOLL_CLOEXEC);
		wakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (epollFD < 0 || wakeFD < 0)
			return;
		struct epoll_event event = {};
		event.events = EPOLLIN;
		event.data.fd = wakeFD;
		epoll_ctl(epollFD, EPOLL_CTL_ADD, wakeFD, &event);
		for (auto& entry : connections)
			existing.push_back(entry.second);
		ioRunning = true;
	}
	for (auto& link : existing)
		Watch(link);
	thread_id thread = spawn_thread(Impl::IOThreadEntry, "messaging i/o",
		B_URGENT_DISPLAY_PRIORITY, this);
	resume_thread(thread);
}

void MessageRouter::Impl::Watch(const std::shared_ptr<TeamLink>& link)
{
	// From now on the I/O thread flushes what the socket does not take.
	link->connection->SetHasFlusher(true);
	{
		std::lock_guard<std::mutex> guard(lock);
		pendingWatch.push_back(link);
	}
	uint64_t one = 1;
	ssize_t written = write(wakeFD, &one, sizeof(one));
	(void)written;
}

void MessageRouter::Impl::ScheduleResume(const std::shared_ptr<TeamLink>& link)
{
	if (link == NULL || link->closed)
		return;
	{
		std::lock_guard<std::mutex> guard(lock);
		pendingResume.push_back(link);
	}
	uint64_t one = 1;
	ssize_t written = write(wakeFD, &one, sizeof(one));
	(void)written;
}

int32 MessageRouter::Impl::IOThreadEntry(void* impl)
{
	tIsIOThread = true;
	static_cast<Impl*>(impl)->IOLoop();
	return 0;
}

void MessageRouter::Impl::ArmLocked(TeamLink& link, int operation)
{
	if (link.closed || (operation == EPOLL_CTL_MOD && !link.added))
		return;
	bool readable = link.owner == -1 && !link.budget->IsThrottled();
	bool writable = link.connection->WantsWrite();
	// After a hang-up the entry stays disarmed until someone is to read
	// the end (or to find the writes failing).
	if (link.hungUp && !readable && !writable)
		return;
	struct epoll_event event = {};
	event.events = EPOLLONESHOT | (readable ? (uint32_t)(EPOLLIN | EPOLLRDHUP) : 0u)
		| (writable ? (uint32_t)EPOLLOUT : 0u);
	event.data.fd = link.connection->FD();
	epoll_ctl(epollFD, operation, link.connection->FD(), &event);
}

void MessageRouter::Impl::Rearm(TeamLink& link)
{
	if (!ioRunning)
		return;
	std::lock_guard<std::mutex> guard(link.control);
	ArmLocked(link, EPOLL_CTL_MOD);
}

void MessageRouter::Impl::Unwatch(const std::shared_ptr<TeamLink>& link)
{
	{
		std::lock_guard<std::mutex> guard(link->control);
		link->closed = true;
		if (link->added)
			epoll_ctl(epollFD, EPOLL_CTL_DEL, link->connection->FD(), NULL);
		link->added = false;
		link->owner = -1;
	}
	std::lock_guard<std::mutex> guard(lock);
	auto found = watched.find(link->connection->FD());
	if (found != watched.end() && found->second == link)
		watched.erase(found);
}

void MessageRouter::Impl::AddToEpoll(const std::shared_ptr<TeamLink>& link)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		if (link->closed)
			return;
		watched[link->connection->FD()] = link;
	}
	std::lock_guard<std::mutex> guard(link->control);
	// Closed meanwhile: Unwatch took it out of `watched` already.
	if (link->closed)
		return;
	link->added = true;
	ArmLocked(*link, EPOLL_CTL_ADD);
	// A looper took it before it was added: its owner may be busy.
	if (link->owner != -1)
		ticking = true;
}

bool MessageRouter::Impl::ReadLink(const std::shared_ptr<TeamLink>& link)
{
	Connection& connection = *link->connection;
	InboundBudget& budget = *link->budget;
	status_t readStatus = B_OK;
	for (bool read = false;; read = true) {
		// (A send while routing may have cut the peer off.)
		if (link->closed)
			return false;
		while (connection.HasFrame() && !link->closed) {
			size_t length = connection.NextFrameLength();
			// Over the budget nobody reads the connection until its
			// messages drain (see InboundBudget).
			if (!budget.Admits(length) && budget.Throttle(length))
				return true;
			BMessage* message = new BMessage();
			int32 port = -1;
			if (connection.NextFrame(message, &port, NULL) != B_OK) {
				delete message;
				CloseLink(link, "bad frame", false);
				return false;
			}
			Route(message, port, InboundCharge(link->budget, length));
		}
		if (read)
			break;
		readStatus = connection.ReadAvailable();
		if (readStatus != B_OK && readStatus != B_BUSTED_PIPE) {
			// A failed socket, or descriptors that do not fit a frame.
			CloseLink(link, readStatus == B_BAD_DATA ? "bad frame" : NULL, false);
			return false;
		}
	}
	if (link->closed)
		return false;
	if (readStatus == B_OK)
		return true;
	// The peer closed it, and everything it sent before has been routed.
	CloseLink(link, NULL, false);
	return false;
}

void MessageRouter::Impl::HandleEvent(const std::shared_ptr<TeamLink>& link, uint32 events)
{
	Connection& connection = *link->connection;
	bool hangUp = (events & (EPOLLHUP | EPOLLERR)) != 0;
	if (((events & EPOLLOUT) != 0 || (hangUp && connection.WantsWrite()))
		&& connection.Flush() != B_OK) {
		// The peer is gone: whoever waits on it learns it now.
		CloseLink(link, NULL, false);
		return;
	}
	bool read = false;
	if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0 && link->owner == -1
		&& !link->budget->IsThrottled()) {
		std::lock_guard<std::mutex> reading(link->reading);
		if (!ReadLink(link))
			return;
		read = true;
	}
	{
		std::lock_guard<std::mutex> guard(link->control);
		if (hangUp && !read)
			link->hungUp = true;
		ArmLocked(*link, EPOLL_CTL_MOD);
	}
	// Its favoured looper may have found it owned or throttled when it went
	// idle: it looks again.
	port_id reader = link->reader;
	if (read && reader >= 0 && link->owner == -1)
		KickLooper(reader, link.get());
}

// The I/O thread's loop: wait (with the owners' tick as a deadline while
// it ticks), then handle each event: the wake-up descriptor (work other
// threads handed over), the listening socket (new peers), or a link.
void MessageRouter::Impl::IOLoop()
{
	struct epoll_event events[32];
	bigtime_t nextTick = 0;
	while (true) {
		int timeout = Tick(&nextTick);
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
			if (fd == wakeFD)
				TakeHandedWork();
			else if (fd == listenFD)
				AcceptPeers();
			else if (std::shared_ptr<TeamLink> link = WatchedLink(fd))
				HandleEvent(link, events[i].events);
		}
	}
}

int MessageRouter::Impl::Tick(bigtime_t* nextTick)
{
	if (!ticking)
		return -1;
	bigtime_t now = system_time();
	if (*nextTick == 0)
		*nextTick = now + kOwnerTick;
	if (now >= *nextTick) {
		CheckOwners();
		*nextTick = now + kOwnerTick;
	}
	if (!ticking) {
		*nextTick = 0;
		return -1;
	}
	return (int)((*nextTick - now + 999) / 1000);
}

void MessageRouter::Impl::TakeHandedWork()
{
	uint64_t value;
	ssize_t got = read(wakeFD, &value, sizeof(value));
	(void)got;
	std::vector<std::shared_ptr<TeamLink>> added;
	std::vector<std::shared_ptr<TeamLink>> resumed;
	bool addListener = false;
	{
		std::lock_guard<std::mutex> guard(lock);
		added.swap(pendingWatch);
		resumed.swap(pendingResume);
		addListener = listenPending;
		listenPending = false;
	}
	for (auto& link : added)
		AddToEpoll(link);
	for (auto& link : resumed) {
		// What waits in its buffer first; the socket is watched again after.
		if (link->closed)
			continue;
		{
			std::lock_guard<std::mutex> reading(link->reading);
			if (!ReadLink(link))
				continue;
		}
		Rearm(*link);
		port_id reader = link->reader;
		if (reader >= 0)
			KickLooper(reader, link.get());
	}
	if (addListener && listenFD >= 0) {
		struct epoll_event event = {};
		event.events = EPOLLIN;
		event.data.fd = listenFD;
		epoll_ctl(epollFD, EPOLL_CTL_ADD, listenFD, &event);
	}
}

void MessageRouter::Impl::AcceptPeers()
{
	while (true) {
		int peer = -1;
		status_t accepted = AcceptPeer(listenFD, &peer);
		if (accepted == B_WOULD_BLOCK)
			return;
		if (accepted != B_OK) {
			if (accepted != B_PERMISSION_DENIED)
				return;
			continue;
		}
		std::shared_ptr<TeamLink> link = NewLink(new Connection(peer));
		link->connection->SetHasFlusher(true);
		team_id team = link->connection->PeerPID();
		{
			std::lock_guard<std::mutex> guard(lock);
			if (connections.find(team) == connections.end())
				connections[team] = link;
		}
		// A peer connects to send: its first frame is usually there
		// already. Adding the socket afterwards reports what comes later.
		{
			std::lock_guard<std::mutex> reading(link->reading);
			if (!ReadLink(link))
				continue;
		}
		AddToEpoll(link);
	}
}

std::shared_ptr<TeamLink> MessageRouter::Impl::WatchedLink(int fd)
{
	std::lock_guard<std::mutex> guard(lock);
	auto found = watched.find(fd);
	return found != watched.end() ? found->second : NULL;
}

}  // namespace BPrivate

// Connections read by idle loopers: which looper owns a connection, how it
// reads it while its queue is empty, and how the I/O thread takes it back
// from an owner that stays busy (see TeamLink in MessageRouterImpl.h).

#include "MessageRouterImpl.h"

#include "Connection.h"
#include "LooperQueue.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace BPrivate {

// #pragma mark - ownership

bool MessageRouter::Impl::Acquire(TeamLink& link, port_id owner)
{
	std::lock_guard<std::mutex> guard(link.control);
	if (link.closed || link.owner != -1 || link.budget->IsThrottled())
		return false;
	link.owner = owner;
	ArmLocked(link, EPOLL_CTL_MOD);
	return true;
}

bool MessageRouter::Impl::Release(TeamLink& link, port_id owner)
{
	std::lock_guard<std::mutex> guard(link.control);
	if (link.owner != owner)
		return false;
	link.owner = -1;
	ArmLocked(link, EPOLL_CTL_MOD);
	return true;
}

void MessageRouter::Impl::FavourCurrentLooper(const std::shared_ptr<TeamLink>& link)
{
	LooperQueue* own = LooperQueue::Current();
	if (own == NULL)
		return;
	port_id port = own->Port();
	own->SetFavouredLink(link);
	// A looper owns at most the link it favours: the one it read until now
	// goes back to the I/O thread.
	std::shared_ptr<TeamLink> owned = own->OwnedLink();
	if (owned != NULL && owned != link) {
		Release(*owned, port);
		own->SetOwnedLink(NULL);
	}
	port_id previous = link->reader.exchange(port);
	// The looper that read it until now lets it go.
	if (previous >= 0 && previous != port)
		KickLooper(previous, NULL);
}

void MessageRouter::Impl::KickLooper(port_id port, const TeamLink* link)
{
	std::shared_ptr<LooperQueue> queue;
	{
		std::lock_guard<std::mutex> guard(lock);
		auto found = loopers.find(port);
		if (found == loopers.end())
			return;
		queue = found->second.queue;
	}
	if (link == NULL || queue->IsFavouredLink(link))
		queue->Kick();
}

void MessageRouter::Impl::LeavePolling(TeamLink& link)
{
	link.polling = false;
	if (!ticking.exchange(true)) {
		uint64_t one = 1;
		ssize_t written = write(wakeFD, &one, sizeof(one));
		(void)written;
	}
}

std::vector<std::shared_ptr<TeamLink>> MessageRouter::Impl::OwnedLinks()
{
	std::vector<std::shared_ptr<TeamLink>> owned;
	std::lock_guard<std::mutex> guard(lock);
	for (auto& entry : watched) {
		if (entry.second->owner != -1)
			owned.push_back(entry.second);
	}
	return owned;
}

void MessageRouter::Impl::CheckOwners()
{
	bool active = false;
	for (auto& link : OwnedLinks()) {
		uint32 idle = link->idlePeriods;
		bool waiting = link->polling;
		if (!waiting && idle == link->seenIdlePeriods) {
			// Busy for a whole tick: others' frames must not wait for it.
			port_id owner = link->owner;
			if (owner != -1)
				Release(*link, owner);
		} else if (!waiting || idle != link->seenIdlePeriods)
			active = true;
		link->seenIdlePeriods = idle;
	}
	if (active)
		return;
	ticking = false;
	// An owner that stops waiting from now on finds ticking cleared and
	// wakes us; one that stopped before is seen here. Every link is looked
	// at again, not only those owned above: one may have been taken since.
	for (auto& link : OwnedLinks()) {
		if (!link->polling) {
			ticking = true;
			return;
		}
	}
}

// #pragma mark - reading while idle

bool MessageRouter::ReadWhileIdle(LooperQueue* queue)
{
	std::shared_ptr<TeamLink> link = queue->FavouredLink();
	port_id port = queue->Port();
	// A looper owns at most the link it favours.
	std::shared_ptr<TeamLink> owned = queue->OwnedLink();
	if (owned != NULL && owned != link) {
		fImpl->Release(*owned, port);
		queue->SetOwnedLink(NULL);
	}
	if (link == NULL || link->closed || !fImpl->ioRunning || !queue->CanPoll())
		return false;
	if (link->owner != port) {
		if (link->reader != port)
			return false;
		// Counted before it is taken, so that a tick does not take it
		// straight back as if its owner had been busy.
		link->idlePeriods++;
		if (!fImpl->Acquire(*link, port))
			return false;
		if (queue->WatchConnection(link->connection->FD(), link) != B_OK) {
			fImpl->Release(*link, port);
			return false;
		}
		queue->SetOwnedLink(link);
	}

	bool open = true;
	bool failed = false;
	link->idlePeriods++;
	link->polling = true;
	{
		// Frames that a throttled read left in the connection's buffer: the
		// socket may have nothing more to say about them.
		std::lock_guard<std::mutex> reading(link->reading);
		if (link->connection->HasFrame())
			open = fImpl->ReadLink(link);
	}
	while (open && link->owner == port && link->reader == port && !link->budget->IsThrottled()
		&& queue->BeginPolling()) {
		bool woken, readable;
		status_t status = queue->Wait(&woken, &readable);
		queue->EndPolling(woken);
		if (status == B_INTERRUPTED)
			continue;
		if (status != B_OK) {
			failed = true;
			break;
		}
		if (readable) {
			std::lock_guard<std::mutex> reading(link->reading);
			open = fImpl->ReadLink(link);
		}
	}
	fImpl->LeavePolling(*link);
	if (!open) {
		queue->SetOwnedLink(NULL);
		return true;
	}
	if (failed) {
		// Waits as usual from now on, leaving the link to the I/O thread.
		fImpl->Release(*link, port);
		queue->SetOwnedLink(NULL);
		return false;
	}
	if (link->owner == port && (link->reader != port || link->budget->IsThrottled())) {
		// Another looper answered over it meanwhile (that one reads it
		// now), or its budget stops the reading until its messages drain
		// (the I/O thread resumes it).
		fImpl->Release(*link, port);
		queue->SetOwnedLink(NULL);
		port_id reader = link->reader;
		if (reader >= 0 && reader != port)
			fImpl->KickLooper(reader, link.get());
	}
	return true;
}

void MessageRouter::ReleaseCurrentLink()
{
	LooperQueue* own = LooperQueue::Current();
	if (own == NULL)
		return;
	std::shared_ptr<TeamLink> link = own->OwnedLink();
	if (link != NULL) {
		fImpl->Release(*link, own->Port());
		own->SetOwnedLink(NULL);
	}
}

}  // namespace BPrivate

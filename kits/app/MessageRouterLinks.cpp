// Connections read by idle loopers: which looper owns a connection, how it
// reads it while its queue is empty, and how the I/O thread takes it back
// from an owner that stays busy (see TeamLink in MessageRouterImpl.h).

#include "MessageRouterImpl.h"

#include "Connection.h"
#include "LooperQueue.h"

#include <unistd.h>

namespace BPrivate {

void MessageRouter::Impl::FavourCurrentLooper(const std::shared_ptr<TeamLink>& link)
{
	LooperQueue* own = LooperQueue::Current();
	if (own == NULL)
		return;
	port_id port = own->Port();
	own->SetFavouredLink(link);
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

void MessageRouter::Impl::ReleaseLink(const std::shared_ptr<TeamLink>& link, port_id owner)
{
	if (link->owner.compare_exchange_strong(owner, -1) && !link->closed)
		Arm(*link, true);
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

void MessageRouter::Impl::CheckOwners()
{
	std::vector<std::shared_ptr<TeamLink>> owned;
	{
		std::lock_guard<std::mutex> guard(lock);
		for (auto& entry : watched) {
			if (entry.second->owner != -1)
				owned.push_back(entry.second);
		}
	}
	bool active = false;
	for (auto& link : owned) {
		uint32 idle = link->idlePeriods;
		bool waiting = link->polling;
		if (!waiting && idle == link->seenIdlePeriods) {
			// Busy for a whole tick: others' frames must not wait for it.
			port_id owner = link->owner;
			if (owner != -1)
				ReleaseLink(link, owner);
		} else if (!waiting || idle != link->seenIdlePeriods)
			active = true;
		link->seenIdlePeriods = idle;
	}
	if (active)
		return;
	ticking = false;
	// An owner that left its link just now saw ticking still set.
	for (auto& link : owned) {
		if (link->owner != -1 && !link->polling) {
			ticking = true;
			return;
		}
	}
}

bool MessageRouter::ReadWhileIdle(LooperQueue* queue)
{
	std::shared_ptr<TeamLink> link = queue->FavouredLink();
	port_id port = queue->Port();
	if (link == NULL || link->closed || !queue->CanPoll())
		return false;
	if (link->owner != port) {
		if (link->reader != port)
			return false;
		if (!fImpl->ioRunning)
			return false;
		port_id none = -1;
		if (!link->owner.compare_exchange_strong(none, port))
			return false;
		if (queue->WatchConnection(link->connection->FD(), link) != B_OK) {
			fImpl->ReleaseLink(link, port);
			return false;
		}
		fImpl->Arm(*link, false);
	}

	bool open = true;
	bool failed = false;
	link->idlePeriods++;
	link->polling = true;
	while (link->owner == port && link->reader == port && queue->BeginPolling()) {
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
			if (!open)
				break;
		}
	}
	fImpl->LeavePolling(*link);
	if (failed) {
		// Waits as usual from now on, leaving the link to the I/O thread.
		fImpl->ReleaseLink(link, port);
		return false;
	}
	if (open && link->owner == port && link->reader != port) {
		// Another looper answered over it meanwhile: that one reads it now.
		fImpl->ReleaseLink(link, port);
		port_id reader = link->reader;
		if (reader >= 0)
			fImpl->KickLooper(reader, link.get());
	}
	return true;
}

void MessageRouter::ReleaseCurrentLink()
{
	LooperQueue* own = LooperQueue::Current();
	if (own == NULL)
		return;
	std::shared_ptr<TeamLink> link = own->FavouredLink();
	if (link != NULL && link->owner == own->Port())
		fImpl->ReleaseLink(link, own->Port());
}

}  // namespace BPrivate

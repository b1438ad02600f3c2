/*
 * Queues messages for one looper thread, each paired with its InboundCharge, and puts that thread
 * to sleep until there is work. Push(), Close(), Interrupt() and Kick() change state under fLock,
 * let _NeedsWakeLocked() decide whether a poll must be broken, then wake outside the lock. The
 * looper sleeps on fAvailable in PopOrReadWhileIdle(), or in epoll through Wait(), which belongs
 * between a successful BeginPolling() and EndPolling(). CanPoll() must succeed before
 * WatchConnection() or Wait(), as it makes their descriptors.
 */
#include "LooperQueue.h"

#include "MessagePrivate.h"
#include "MessageRouter.h"

#include <errno.h>
#include <stdint.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

thread_local LooperQueue* tCurrentQueue = NULL;

}  // namespace

LooperQueue::~LooperQueue()
{
	for (BMessage* message : Close())
		delete message;
	if (fWakeFD >= 0)
		close(fWakeFD);
	if (fWaitFD >= 0)
		close(fWaitFD);
}

LooperQueue* LooperQueue::Current()
{
	return tCurrentQueue;
}

void LooperQueue::SetCurrent(LooperQueue* queue)
{
	tCurrentQueue = queue;
}

bool LooperQueue::_NeedsWakeLocked()
{
	// One write ends a poll, so three pushes during the same poll write to the eventfd once; the
	// mark is cleared in EndPolling().
	if (!fPolling || fWakeWritten)
		return false;
	fWakeWritten = true;
	return true;
}

void LooperQueue::_Wake(bool writeEvent)
{
	if (writeEvent) {
		uint64_t one = 1;
		ssize_t written = write(fWakeFD, &one, sizeof(one));
		(void)written;
	}
	fAvailable.notify_all();
}

// On false the queue has closed and the message still belongs to the caller; on true the queue
// owns it.
bool LooperQueue::Push(BMessage* message, InboundCharge charge)
{
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fClosed)
			return false;
		fMessages.push_back({message, std::move(charge)});
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
	return true;
}

BMessage* LooperQueue::PopOrReadWhileIdle()
{
	FinishCurrent();
	std::unique_lock<std::mutex> guard(fLock);
	while (true) {
		if (!fMessages.empty()) {
			Entry entry = std::move(fMessages.front());
			fMessages.pop_front();
			if (entry.charge.IsCutOff()) {
				// Its sender was cut off: nobody is answered, no work is
				// done for it.
				guard.unlock();
				// With no reply required, the message's destructor skips its B_NO_REPLY.
				BMessage::Private(entry.message).SetReplyRequired(false);
				delete entry.message;
				entry.charge.Release();
				guard.lock();
				continue;
			}
			fCurrent = entry.message;
			fCurrentCharge = std::move(entry.charge);
			return entry.message;
		}
		// Tested after the messages, so an interrupt waits until the queue is drained. It is used
		// up by one NULL, while a closed queue returns NULL on every later call.
		if (fClosed || fInterrupted) {
			fInterrupted = false;
			return NULL;
		}
		// Cleared before the unlocked read: a kick that arrives during ReadWhileIdle() stays set
		// and makes the wait below return at once.
		fKicked = false;
		guard.unlock();
		bool served = MessageRouter::Default().ReadWhileIdle(this);
		guard.lock();
		if (served)
			continue;
		fAvailable.wait(guard,
			[this] { return !fMessages.empty() || fClosed || fInterrupted || fKicked; });
	}
}

void LooperQueue::FinishCurrent()
{
	fCurrent = NULL;
	fCurrentCharge.Release();
}

// Hands over the charge only for the message popped last, compared by address. Clearing fCurrent
// makes a second call for it return an empty charge.
InboundCharge LooperQueue::TakeCharge(const BMessage* message)
{
	if (message == NULL || message != fCurrent)
		return InboundCharge();
	fCurrent = NULL;
	return std::move(fCurrentCharge);
}

bool LooperQueue::IsEmpty() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fMessages.empty();
}

std::deque<BMessage*> LooperQueue::Close()
{
	std::deque<Entry> entries;
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fClosed = true;
		entries.swap(fMessages);
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
	std::deque<BMessage*> left;
	for (Entry& entry : entries)
		left.push_back(entry.message);
	return left;
}

void LooperQueue::Interrupt()
{
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fInterrupted = true;
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
}

void LooperQueue::Kick()
{
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fKicked = true;
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
}

void LooperQueue::SetFavouredLink(const std::shared_ptr<TeamLink>& link)
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fFavoured.lock() != link)
		fFavoured = link;
}

std::shared_ptr<TeamLink> LooperQueue::FavouredLink() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fFavoured.lock();
}

bool LooperQueue::IsFavouredLink(const TeamLink* link) const
{
	std::lock_guard<std::mutex> guard(fLock);
	// An unset or expired favourite locks to NULL, so a NULL link matches then.
	return fFavoured.lock().get() == link;
}

bool LooperQueue::CanPoll()
{
	// Pairs with the release store below: a thread that sees true also sees the finished
	// descriptors without taking the lock.
	if (fCanPoll.load(std::memory_order_acquire))
		return true;
	std::lock_guard<std::mutex> guard(fLock);
	if (fWaitFD >= 0)
		return true;
	if (fWakeFD < 0)
		fWakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (fWakeFD < 0)
		return false;
	int waitFD = epoll_create1(EPOLL_CLOEXEC);
	struct epoll_event event = {};
	event.events = EPOLLIN;
	event.data.u32 = 0;
	if (waitFD < 0 || epoll_ctl(waitFD, EPOLL_CTL_ADD, fWakeFD, &event) != 0) {
		if (waitFD >= 0)
			close(waitFD);
		return false;
	}
	fWaitFD = waitFD;
	fCanPoll.store(true, std::memory_order_release);
	return true;
}

status_t LooperQueue::WatchConnection(int fd, const std::shared_ptr<TeamLink>& link)
{
	// Looper thread only, as Wait: no lock needed for the set itself.
	// The socket watched before is taken out only while its link, which
	// keeps it open, is held: once the link is gone its socket was closed,
	// which took it out of the set, and its number may be another file's.
	if (std::shared_ptr<TeamLink> watched = fWatchedLink.lock())
		epoll_ctl(fWaitFD, EPOLL_CTL_DEL, fWatchedFD, NULL);
	fWatchedFD = -1;
	fWatchedLink.reset();
	struct epoll_event event = {};
	event.events = EPOLLIN | EPOLLRDHUP;
	event.data.u32 = 1;
	if (epoll_ctl(fWaitFD, EPOLL_CTL_ADD, fd, &event) != 0
		&& (errno != EEXIST || epoll_ctl(fWaitFD, EPOLL_CTL_MOD, fd, &event) != 0))
		return status_from_errno(errno);
	fWatchedFD = fd;
	fWatchedLink = link;
	return B_OK;
}

status_t LooperQueue::Wait(bool* wakeReadable, bool* connectionReadable)
{
	*wakeReadable = false;
	*connectionReadable = false;
	struct epoll_event events[2];
	// Two slots suffice: the set holds the eventfd, tagged 0, and at most one watched socket,
	// tagged 1. Errors and hang-ups are reported too and count as readable.
	int count = epoll_wait(fWaitFD, events, 2, -1);
	if (count < 0)
		return errno == EINTR ? (status_t)B_INTERRUPTED : status_from_errno(errno);
	for (int i = 0; i < count; i++) {
		if (events[i].data.u32 == 0)
			*wakeReadable = true;
		else
			*connectionReadable = true;
	}
	return B_OK;
}

bool LooperQueue::BeginPolling()
{
	std::lock_guard<std::mutex> guard(fLock);
	// Checked under the lock that wakers take: either their change is seen here and no poll
	// starts, or they see fPolling and write to the eventfd.
	if (!fMessages.empty() || fClosed || fInterrupted || fKicked || fWaitFD < 0)
		return false;
	fPolling = true;
	return true;
}

void LooperQueue::EndPolling(bool wakeReadable)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fPolling = false;
		fWakeWritten = false;
	}
	if (wakeReadable) {
		// A waker that set the mark but had not written yet makes the next
		// poll return at once; that poll drains it.
		uint64_t value;
		ssize_t got = read(fWakeFD, &value, sizeof(value));
		(void)got;
	}
}

}  // namespace BPrivate

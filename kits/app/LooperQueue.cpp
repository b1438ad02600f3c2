#include "LooperQueue.h"

#include "MessageRouter.h"

#include <stdint.h>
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

bool LooperQueue::Push(BMessage* message)
{
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fClosed)
			return false;
		fMessages.push_back(message);
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
	return true;
}

BMessage* LooperQueue::Pop()
{
	std::unique_lock<std::mutex> guard(fLock);
	while (true) {
		if (!fMessages.empty()) {
			BMessage* message = fMessages.front();
			fMessages.pop_front();
			return message;
		}
		if (fClosed || fInterrupted) {
			fInterrupted = false;
			return NULL;
		}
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

bool LooperQueue::IsEmpty() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fMessages.empty();
}

std::deque<BMessage*> LooperQueue::Close()
{
	std::deque<BMessage*> left;
	bool writeEvent;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fClosed = true;
		left.swap(fMessages);
		writeEvent = _NeedsWakeLocked();
	}
	_Wake(writeEvent);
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
	if (fFavouredRaw == link.get() && !fFavoured.expired())
		return;
	fFavoured = link;
	fFavouredRaw = link.get();
}

std::shared_ptr<TeamLink> LooperQueue::FavouredLink() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fFavoured.lock();
}

bool LooperQueue::IsFavouredLink(const TeamLink* link) const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fFavouredRaw == link && !fFavoured.expired();
}

bool LooperQueue::CanPoll()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (fWakeFD < 0)
		fWakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	return fWakeFD >= 0;
}

bool LooperQueue::BeginPolling()
{
	std::lock_guard<std::mutex> guard(fLock);
	if (!fMessages.empty() || fClosed || fInterrupted || fKicked || fWakeFD < 0)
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

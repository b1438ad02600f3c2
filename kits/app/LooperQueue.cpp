#include "LooperQueue.h"

namespace BPrivate {

LooperQueue::~LooperQueue()
{
	for (BMessage* message : Close())
		delete message;
}

bool LooperQueue::Push(BMessage* message)
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fClosed)
			return false;
		fMessages.push_back(message);
	}
	fAvailable.notify_one();
	return true;
}

BMessage* LooperQueue::Pop()
{
	std::unique_lock<std::mutex> guard(fLock);
	fAvailable.wait(guard, [this] { return !fMessages.empty() || fClosed || fInterrupted; });
	fInterrupted = false;
	if (fMessages.empty())
		return NULL;
	BMessage* message = fMessages.front();
	fMessages.pop_front();
	return message;
}

bool LooperQueue::IsEmpty() const
{
	std::lock_guard<std::mutex> guard(fLock);
	return fMessages.empty();
}

std::deque<BMessage*> LooperQueue::Close()
{
	std::deque<BMessage*> left;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fClosed = true;
		left.swap(fMessages);
	}
	fAvailable.notify_all();
	return left;
}

void LooperQueue::Interrupt()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fInterrupted = true;
	}
	fAvailable.notify_all();
}

}  // namespace BPrivate

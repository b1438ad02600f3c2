// The message queue of a looper: filled by any thread, emptied by the
// looper's thread. Owns the messages it holds.
#ifndef _LOOPER_QUEUE_H
#define _LOOPER_QUEUE_H

#include <Message.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace BPrivate {

class LooperQueue {
public:
	~LooperQueue();

	// Takes ownership. False (and the message not taken) once closed.
	bool Push(BMessage* message);
	// Blocks until a message comes or the queue closes (NULL then).
	BMessage* Pop();
	bool IsEmpty() const;
	// Wakes the reader and refuses new messages; returns what was queued,
	// for the caller to delete.
	std::deque<BMessage*> Close();
	// Wakes a reader blocked in Pop without a message (it returns NULL).
	void Interrupt();

private:
	mutable std::mutex fLock;
	std::condition_variable fAvailable;
	std::deque<BMessage*> fMessages;
	bool fClosed = false;
	bool fInterrupted = false;
};

}  // namespace BPrivate

#endif  // _LOOPER_QUEUE_H

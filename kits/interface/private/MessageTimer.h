// MessageTimer: posts a message to a target at a fixed interval, from a
// thread of its own that sleeps (blocks) between posts, for as long as the
// timer runs. What a caret blinks by.
//
// One message at a time: after a post the timer posts no other until the
// target calls Acknowledge() (as it handles the message), so a busy or
// blocked window never finds a pile of them in its queue. The post never
// blocks; a target that is gone stops the timer.
//
// Threading: the object is used by one thread at a time (the target's
// window thread, for a caret); the posting thread shares nothing else with
// it. A message posted just before Stop() may still arrive afterwards; the
// target ignores what it no longer expects.
#ifndef _MESSAGE_TIMER_H
#define _MESSAGE_TIMER_H

#include <Messenger.h>
#include <SupportDefs.h>

#include <memory>

namespace BPrivate {

class MessageTimer {
public:
	MessageTimer();
	// Stops the timer.
	~MessageTimer();

	MessageTimer(const MessageTimer&) = delete;
	MessageTimer& operator=(const MessageTimer&) = delete;

	// Starts posting messages with what to target every interval
	// microseconds, the first one interval from now (restarting a running
	// timer). B_BAD_VALUE for an interval under 1 ms or an invalid target,
	// B_NO_MORE_THREADS when no thread can be made.
	status_t Start(const BMessenger& target, uint32 what, bigtime_t interval);
	// Ends the posting; the thread ends by itself at once.
	void Stop();
	// Started and not stopped since.
	bool IsRunning() const { return fState != nullptr; }
	// The target has the last message: the next one may be posted.
	void Acknowledge();

	// Shared with the posting thread.
	struct State;

private:
	std::shared_ptr<State> fState;
};

}  // namespace BPrivate

#endif  // _MESSAGE_TIMER_H

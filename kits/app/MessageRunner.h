// BMessageRunner: sends a message to a target again and again, at an
// interval, a number of times or for as long as the runner lives.
//
// The first message goes one interval after the runner is made; a count of
// -1 sends for ever, a count of n stops after n messages (the runner stays,
// inactive). Messages are sent without waiting: one that the target's
// queue cannot take at once is dropped, and a target that no longer exists
// ends the runner. Replies go to replyTo (be_app_messenger by default).
//
// One thread of the team, "message runner", sends for every runner; it
// sleeps until the next message is due, and without an active runner it
// waits with no deadline, so runners cost no CPU between messages.
//
// Threading: a runner may be made, changed and deleted from any thread;
// once the destructor has returned, nothing more is sent for it.
#ifndef _MESSAGE_RUNNER_H
#define _MESSAGE_RUNNER_H

#include <Messenger.h>
#include <SupportDefs.h>

class BMessage;

class _EXPORT BMessageRunner {
public:
	// interval: microseconds, more than 0. The message is copied.
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
		int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
		BMessenger replyTo);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
		int32 count = -1);
	virtual ~BMessageRunner();

	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

	// B_OK; B_BAD_VALUE for no message, an interval of 0 or less, or a
	// count of 0 or below -1; B_NO_MORE_THREADS when the sending thread
	// could not be started.
	status_t InitCheck() const;

	// The next message goes one new interval from now. B_BAD_VALUE,
	// B_NO_INIT.
	status_t SetInterval(bigtime_t interval);
	// The messages still to send from now (-1: for ever); an inactive
	// runner starts again. B_BAD_VALUE, B_NO_INIT.
	status_t SetCount(int32 count);
	// The interval, and the messages still to send (0 once done). Either
	// may be NULL. B_NO_INIT.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	// Sends without a runner to keep: as a runner that nobody deletes,
	// which ends after count messages (count must not be -1).
	static status_t StartSending(BMessenger target, const BMessage* message, bigtime_t interval,
		int32 count);

private:
	void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count,
		BMessenger replyTo);

	int32 fToken;
	status_t fInitStatus;
};

#endif  // _MESSAGE_RUNNER_H

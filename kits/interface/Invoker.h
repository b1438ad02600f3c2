// BInvoker: a message and a target to send copies of it to.
//
// Controls and menu items are invokers: when the user acts on one, it sends
// (Invoke) a copy of its message to its target, with "when" (int64,
// system_time() of the invocation) and "source" (pointer: the invoking
// object) added, the platform's fields of an invocation.
//
// Ownership: the invoker owns its message from SetMessage (or the
// constructor) on and deletes it when it gets another one or is destroyed.
// The target is an address (a BMessenger), never owned: a target that is
// gone makes Invoke fail, never crash.
//
// Threading: an invoker is used by one thread at a time; in a control or a
// menu item, the window's.
#ifndef _INVOKER_H
#define _INVOKER_H

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class _EXPORT BInvoker {
public:
	BInvoker();
	// message: owned from here on; may be NULL. The target as SetTarget()
	// takes it.
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	// Replaces (and deletes) the present message; NULL leaves none. B_OK.
	virtual status_t SetMessage(BMessage* message);
	// The invoker's own message (owned by it); NULL when it has none.
	BMessage* Message() const { return fMessage; }
	// The message's what, 0 without one.
	uint32 Command() const;

	// A local target: the handler, which must be in a looper (looper, when
	// given, must be that one), or the looper's preferred handler when
	// handler is NULL. Both NULL clears the target. B_BAD_VALUE when the
	// handler belongs to another looper than looper, B_BAD_HANDLER for a
	// handler in no looper; the target is then cleared.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
	// Any target, local or in another team. B_OK.
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const { return fTarget.IsTargetLocal(); }
	// The local target handler and its looper; NULL for none or a remote
	// one.
	BHandler* Target(BLooper** looper = NULL) const;
	BMessenger Messenger() const { return fTarget; }

	// How long Invoke waits for room in a full target queue; infinite by
	// default.
	status_t SetTimeout(bigtime_t timeout);
	bigtime_t Timeout() const { return fTimeout; }
	// Where the target's replies go; NULL: the application.
	status_t SetHandlerForReply(BHandler* handler);
	BHandler* HandlerForReply() const { return fReplyTo; }

	// Sends a copy of message (not owned; NULL: the invoker's own message)
	// with "when" and "source" added, asynchronously. B_BAD_VALUE without a
	// message, B_BAD_PORT_ID (or the send's error) when the target is
	// invalid or gone.
	virtual status_t Invoke(BMessage* message = NULL);

protected:
	// Invoke's work, with the pointer given as "source".
	status_t InvokeWithSource(BMessage* message, const void* source);

private:
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	BMessage* fMessage;
	BMessenger fTarget;
	BHandler* fReplyTo;
	bigtime_t fTimeout;
};

#endif  // _INVOKER_H

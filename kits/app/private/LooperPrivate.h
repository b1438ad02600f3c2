// What the kits need of a looper beyond its public API.
#ifndef _LOOPER_PRIVATE_H
#define _LOOPER_PRIVATE_H

#include <Looper.h>

class BLooper::Private {
public:
	explicit Private(BLooper* looper) : fLooper(looper) {}

	port_id Port() const;
	// Runs the message through a handler's filter list as dispatching does
	// (BWindow uses it for the views it routes input to). The target to
	// dispatch to, or NULL when a filter consumed the message.
	BHandler* ApplyFilters(BList* filters, BMessage* message, BHandler* target);

	// Locks the looper of that port, if it still exists: the looper, locked,
	// or NULL with *result saying why (B_BAD_PORT_ID: gone; B_TIMED_OUT;
	// B_BAD_VALUE: destroyed while waiting). The safe way to lock a looper
	// that another thread may be deleting.
	static BLooper* LockLooperOfPort(port_id port, bigtime_t timeout, status_t* result = NULL);

	// Queues a message that the caller owns, as it is (its reply address
	// stays), for the looper of that port itself. The looper takes ownership
	// on B_OK; B_BAD_PORT_ID when it no longer exists.
	static status_t ForwardToPort(port_id port, BMessage* message);

	static int32 HandlerToken(const BHandler* handler);

private:
	BLooper* fLooper;
};

#endif  // _LOOPER_PRIVATE_H

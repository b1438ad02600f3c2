// What the kits need of a looper beyond its public API.
#ifndef _LOOPER_PRIVATE_H
#define _LOOPER_PRIVATE_H

#include <Looper.h>

class BLooper::Private {
public:
	explicit Private(BLooper* looper) : fLooper(looper) {}

	port_id Port() const;
	// Queues a message that the caller owns, as it is (its reply address
	// stays), for target (the looper itself when NULL). The looper takes
	// ownership on B_OK.
	status_t Forward(BMessage* message, BHandler* target);
	// Runs the message through a handler's filter list as dispatching does
	// (BWindow uses it for the views it routes input to). The target to
	// dispatch to, or NULL when a filter consumed the message.
	BHandler* ApplyFilters(BList* filters, BMessage* message, BHandler* target);

	static int32 HandlerToken(const BHandler* handler);

private:
	BLooper* fLooper;
};

#endif  // _LOOPER_PRIVATE_H

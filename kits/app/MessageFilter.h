// BMessageFilter: a test that a looper applies to a message before handing it
// to its target. A filter can let the message pass (B_DISPATCH_MESSAGE),
// consume it (B_SKIP_MESSAGE) or change its target.
//
// A filter belongs to the looper or handler it is added to, from AddFilter or
// AddCommonFilter until RemoveFilter / RemoveCommonFilter; its owner deletes
// it when the owner is destroyed.
#ifndef _MESSAGE_FILTER_H
#define _MESSAGE_FILTER_H

#include <AppDefs.h>
#include <Handler.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;
class BMessageFilter;

enum filter_result {
	B_SKIP_MESSAGE,
	B_DISPATCH_MESSAGE
};

typedef filter_result (
	*filter_hook)(BMessage* message, BHandler** target, BMessageFilter* filter);

enum message_delivery {
	B_ANY_DELIVERY,
	B_DROPPED_DELIVERY,
	B_PROGRAMMED_DELIVERY
};

enum message_source {
	B_ANY_SOURCE,
	B_REMOTE_SOURCE,
	B_LOCAL_SOURCE
};
static_assert(B_SKIP_MESSAGE == 0 && B_DISPATCH_MESSAGE == 1 && B_ANY_DELIVERY == 0
		&& B_DROPPED_DELIVERY == 1 && B_PROGRAMMED_DELIVERY == 2 && B_ANY_SOURCE == 0
		&& B_REMOTE_SOURCE == 1 && B_LOCAL_SOURCE == 2,
	"the platform's filter values");

class _EXPORT BMessageFilter {
public:
	// Only messages with that command; any delivery, any source.
	BMessageFilter(uint32 what, filter_hook func = NULL);
	// Any command.
	BMessageFilter(message_delivery delivery, message_source source, filter_hook func = NULL);
	BMessageFilter(message_delivery delivery, message_source source, uint32 what,
		filter_hook func = NULL);
	BMessageFilter(const BMessageFilter& filter);
	virtual ~BMessageFilter();

	BMessageFilter& operator=(const BMessageFilter& from);

	// Called for messages that pass the command, delivery and source tests.
	// The default calls the hook, or lets the message pass without one.
	virtual filter_result Filter(BMessage* message, BHandler** target);

	message_delivery MessageDelivery() const { return fDelivery; }
	message_source MessageSource() const { return fSource; }
	uint32 Command() const { return fCommand; }
	bool FiltersAnyCommand() const { return fFiltersAny; }
	// The looper of the handler the filter is added to; NULL before.
	BLooper* Looper() const { return fLooper; }

	class Private;

private:
	friend class Private;
	friend class BLooper;
	friend class BHandler;

	uint32 fCommand;
	bool fFiltersAny;
	message_delivery fDelivery;
	message_source fSource;
	BLooper* fLooper;
	filter_hook fFilterFunction;
};

#endif  // _MESSAGE_FILTER_H

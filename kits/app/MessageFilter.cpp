#include <MessageFilter.h>

BMessageFilter::BMessageFilter(uint32 what, filter_hook func) :
	fCommand(what),
	fFiltersAny(false),
	fDelivery(B_ANY_DELIVERY),
	fSource(B_ANY_SOURCE),
	fLooper(NULL),
	fFilterFunction(func)
{
}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source,
	filter_hook func) :
	fCommand(0),
	fFiltersAny(true),
	fDelivery(delivery),
	fSource(source),
	fLooper(NULL),
	fFilterFunction(func)
{
}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, uint32 what,
	filter_hook func) :
	fCommand(what),
	fFiltersAny(false),
	fDelivery(delivery),
	fSource(source),
	fLooper(NULL),
	fFilterFunction(func)
{
}

BMessageFilter::BMessageFilter(const BMessageFilter& filter) :
	fCommand(filter.fCommand),
	fFiltersAny(filter.fFiltersAny),
	fDelivery(filter.fDelivery),
	fSource(filter.fSource),
	fLooper(NULL),
	fFilterFunction(filter.fFilterFunction)
{
}

BMessageFilter::~BMessageFilter()
{
}

BMessageFilter& BMessageFilter::operator=(const BMessageFilter& from)
{
	fCommand = from.fCommand;
	fFiltersAny = from.fFiltersAny;
	fDelivery = from.fDelivery;
	fSource = from.fSource;
	fFilterFunction = from.fFilterFunction;
	return *this;
}

filter_result BMessageFilter::Filter(BMessage* message, BHandler** target)
{
	if (fFilterFunction != NULL)
		return fFilterFunction(message, target, this);
	return B_DISPATCH_MESSAGE;
}

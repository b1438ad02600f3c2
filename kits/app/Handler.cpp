// BHandler: names, tokens and filters. The scripting properties that every
// handler answers are in HandlerScripting.cpp.

#include <Handler.h>

#include <AppDefs.h>
#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "MessageRouter.h"

#include <string.h>

using BPrivate::MessageRouter;

BHandler::BHandler(const char* name)
{
	_Init(name);
}

BHandler::BHandler(BMessage* data) : BArchivable(data)
{
	const char* name = NULL;
	// With no archive, or one without "_name", the pointer stays NULL and the handler comes back
	// nameless.
	if (data != NULL)
		data->FindString("_name", &name);
	_Init(name);
}

void BHandler::_Init(const char* name)
{
	fName.SetTo(name);
	// BString holds the same empty text for NULL and for "", so the flag keeps the two apart for
	// Name() and Archive().
	fHasName = name != NULL;
	fLooper = NULL;
	fNextHandler = NULL;
	fFilters = NULL;
	// Registered last: from here the router can look this handler up by its token, so its fields
	// must already be set.
	fToken = MessageRouter::Default().RegisterHandler(this);
}

BHandler::~BHandler()
{
	MessageRouter::Default().UnregisterHandler(fToken);
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fFilters->ItemAt(i));
		delete fFilters;
	}
}

BArchivable* BHandler::Instantiate(BMessage* data)
{
	if (!validate_instantiation(data, "BHandler"))
		return NULL;
	return new BHandler(data);
}

status_t BHandler::Archive(BMessage* data, bool deep) const
{
	status_t status = BArchivable::Archive(data, deep);
	// A nameless handler adds no field, so the archive constructor restores NULL and not "".
	if (status == B_OK && fHasName)
		status = data->AddString("_name", fName.String());
	return status;
}

void BHandler::SetName(const char* name)
{
	fName.SetTo(name);
	fHasName = name != NULL;
}

const char* BHandler::Name() const
{
	return fHasName ? fName.String() : NULL;
}

void BHandler::SetNextHandler(BHandler* handler)
{
	// A handler that was its own next would make MessageReceived call itself without end.
	if (handler == this)
		return;
	fNextHandler = handler;
}

void BHandler::AddFilter(BMessageFilter* filter)
{
	if (filter == NULL)
		return;
	if (fFilters == NULL)
		fFilters = new BList();
	// NULL while the handler has no looper; BLooper::AddHandler sets it on the filters later.
	filter->fLooper = fLooper;
	fFilters->AddItem(filter);
}

bool BHandler::RemoveFilter(BMessageFilter* filter)
{
	if (fFilters == NULL || !fFilters->RemoveItem(filter))
		return false;
	// The filter is only unhooked, not deleted: the caller owns it again.
	filter->fLooper = NULL;
	return true;
}

void BHandler::SetFilterList(BList* filters)
{
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fFilters->ItemAt(i));
		delete fFilters;
	}
	fFilters = filters;
	if (fFilters != NULL) {
		for (int32 i = 0; i < fFilters->CountItems(); i++)
			static_cast<BMessageFilter*>(fFilters->ItemAt(i))->fLooper = fLooper;
	}
}

BList* BHandler::FilterList()
{
	return fFilters;
}

bool BHandler::LockLooper()
{
	BLooper* looper = fLooper;
	if (looper == NULL || !looper->Lock())
		return false;
	// The handler may have moved while this thread waited. If it went from looper A to B, the lock
	// just taken is A's and doesn't guard it, so it is given back.
	if (fLooper != looper) {
		looper->Unlock();
		return false;
	}
	return true;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper;
	if (looper == NULL)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	if (fLooper != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	// BLooper::Unlock does nothing when the calling thread doesn't own the lock.
	if (fLooper != NULL)
		fLooper->Unlock();
}

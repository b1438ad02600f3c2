// BLooper: the queue, the thread, the lock, and the dispatching of a message
// through filters and scripting specifiers to its handler.

#include <Looper.h>

#include <AppDefs.h>
#include <List.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "LooperPrivate.h"
#include "LooperQueue.h"
#include "MessagePrivate.h"
#include "MessageRouter.h"
#include "MessengerPrivate.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

using BPrivate::LooperQueue;
using BPrivate::MessageRouter;

struct BLooper::LockState {
	std::mutex mutex;
	std::condition_variable released;
	thread_id owner = -1;
	int32 count = 0;
	// Set when the looper is destroyed: nobody gets the lock any more.
	bool deleted = false;
};

namespace {

std::mutex sLoopersLock;
std::vector<BLooper*>& Loopers()
{
	static auto* loopers = new std::vector<BLooper*>;
	return *loopers;
}

// Guards against a specifier chain that never ends.
const int32 kMaxResolveSteps = 64;

}  // namespace

BLooper::BLooper(const char* name, int32 priority, int32 portCapacity) :
	BHandler(name),
	fQueue(std::make_shared<LooperQueue>()),
	fThread(-1),
	fPriority(priority),
	fCurrentMessage(NULL),
	fHandlers(new BList()),
	fCommonFilters(NULL),
	fPreferred(NULL),
	fOwnFiltersSeeAll(false),
	fRunCalled(false),
	fQuitting(false),
	fLoopOnCallerThread(false),
	fStopLooping(false),
	fLock(std::make_shared<LockState>())
{
	fPort = MessageRouter::Default().RegisterLooper(this, fQueue);
	AddHandler(this);
	std::lock_guard<std::mutex> guard(sLoopersLock);
	Loopers().push_back(this);
}

BLooper::~BLooper()
{
	MessageRouter::Default().UnregisterLooper(fPort);
	{
		std::lock_guard<std::mutex> guard(sLoopersLock);
		auto& loopers = Loopers();
		loopers.erase(std::remove(loopers.begin(), loopers.end(), this), loopers.end());
	}
	// Messages still queued are dropped; senders waiting for them get
	// B_NO_REPLY as the messages go.
	for (BMessage* message : fQueue->Close()) {
		// Delivered to this team, though never dispatched: its deletion
		// answers a sender that waits.
		BMessage::Private(message).SetWasDelivered(true);
		delete message;
	}
	delete fCurrentMessage;
	fCurrentMessage = NULL;

	_DeleteAll();

	{
		std::lock_guard<std::mutex> guard(fLock->mutex);
		fLock->deleted = true;
	}
	fLock->released.notify_all();
}

void BLooper::_DeleteAll()
{
	// Only for the destructor: the looper is unusable afterwards.
	if (fCommonFilters != NULL) {
		for (int32 i = 0; i < fCommonFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fCommonFilters->ItemAt(i));
		delete fCommonFilters;
		fCommonFilters = NULL;
	}
	for (int32 i = 0; i < fHandlers->CountItems(); i++) {
		BHandler* handler = static_cast<BHandler*>(fHandlers->ItemAt(i));
		handler->fLooper = NULL;
		if (handler->NextHandler() == this)
			handler->SetNextHandler(NULL);
	}
	delete fHandlers;
	fHandlers = NULL;
}

// #pragma mark - posting

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message, NULL, NULL);
}

status_t BLooper::PostMessage(BMessage* message)
{
	return PostMessage(message, NULL, NULL);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == NULL)
		return B_BAD_VALUE;
	if (handler != NULL && handler->Looper() != this)
		return B_BAD_HANDLER;
	BMessenger target(handler, this);
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	BMessenger reply;
	if (replyTo != NULL && replyTo->Looper() != NULL)
		reply = BMessenger(replyTo, replyTo->Looper());
	return MessageRouter::Default().Send(target, *message, reply, B_INFINITE_TIMEOUT, false);
}

// #pragma mark - dispatching

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		bool shouldQuit = QuitRequested();
		if (message->IsSourceWaiting()) {
			BMessage reply(B_REPLY);
			reply.AddBool("result", shouldQuit);
			message->SendReply(&reply);
		}
		if (shouldQuit)
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = NULL;
	return message;
}

bool BLooper::IsMessageWaiting() const
{
	return !fQueue->IsEmpty();
}

BHandler* BLooper::_TargetOf(BMessage* message)
{
	BMessage::Private p(message);
	int32 token = p.Target();
	if (p.UsePreferredTarget() || token == B_PREFERRED_TOKEN)
		return fPreferred != NULL ? fPreferred : this;
	if (token == B_NULL_TOKEN || token == fToken)
		return this;
	BLooper* owner = NULL;
	BHandler* handler = MessageRouter::Default().HandlerFor(token, &owner);
	if (handler == NULL || owner != this)
		return NULL;
	return handler;
}

BHandler* BLooper::_ApplyFilters(BList* filters, BMessage* message, BHandler* target)
{
	if (filters == NULL || target == NULL)
		return target;
	// A filter may remove itself (or others) while it runs.
	std::vector<BMessageFilter*> snapshot;
	for (int32 i = 0; i < filters->CountItems(); i++)
		snapshot.push_back(static_cast<BMessageFilter*>(filters->ItemAt(i)));

	for (size_t i = 0; i < snapshot.size(); i++) {
		// A list nobody changed keeps each filter in its place; only after a
		// change is it searched (a window may hold a filter per replicant).
		BMessageFilter* filter = snapshot[i];
		if (filters->ItemAt((int32)i) != filter && !filters->HasItem(filter))
			continue;
		if (!filter->FiltersAnyCommand() && filter->Command() != message->what)
			continue;
		message_delivery delivery = filter->MessageDelivery();
		if ((delivery == B_DROPPED_DELIVERY && !message->WasDropped())
			|| (delivery == B_PROGRAMMED_DELIVERY && message->WasDropped()))
			continue;
		message_source source = filter->MessageSource();
		if ((source == B_REMOTE_SOURCE && !message->IsSourceRemote())
			|| (source == B_LOCAL_SOURCE && message->IsSourceRemote()))
			continue;
		if (filter->Filter(message, &target) == B_SKIP_MESSAGE || target == NULL)
			return NULL;
		if (target->Looper() != this)
			return NULL;
	}
	return target;
}

void BLooper::_DispatchOne(BMessage* message)
{
	Lock();
	fCurrentMessage = message;
	BMessage::Private(message).SetWasDelivered(true);

	// Only the team itself may end a looper this way; another team asks
	// with B_QUIT_REQUESTED, which the looper may refuse.
	if (message->what == _QUIT_ && !message->IsSourceRemote()) {
		fQuitting = true;
	} else {
		BHandler* handler = _TargetOf(message);
		handler = _ApplyFilters(fCommonFilters, message, handler);

		for (int32 step = 0; handler != NULL && step < kMaxResolveSteps; step++) {
			int32 index, form;
			BMessage specifier;
			const char* property = NULL;
			if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK)
				break;
			BHandler* next = handler->ResolveSpecifier(message, index, &specifier, form,
				property);
			if (next == handler)
				break;
			if (next != NULL && next->Looper() != this) {
				BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
				reply.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
				reply.AddString("message", "The specifier chain left the looper");
				message->SendReply(&reply);
				next = NULL;
			}
			handler = next;
		}

		if (handler != NULL && fOwnFiltersSeeAll && handler != this)
			handler = _ApplyFilters(FilterList(), message, handler);
		if (handler != NULL)
			handler = _ApplyFilters(handler->FilterList(), message, handler);
		if (handler != NULL)
			DispatchMessage(message, handler);
	}

	message = fCurrentMessage;
	fCurrentMessage = NULL;
	Unlock();
	delete message;
	// Handled: its connection may be read again (see InboundBudget.h).
	fQueue->FinishCurrent();
}

// #pragma mark - handlers

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == NULL || handler->fLooper == this)
		return;
	if (handler->fLooper != NULL)
		handler->fLooper->RemoveHandler(handler);
	handler->fLooper = this;
	if (BList* filters = handler->FilterList()) {
		for (int32 i = 0; i < filters->CountItems(); i++)
			static_cast<BMessageFilter*>(filters->ItemAt(i))->fLooper = this;
	}
	fHandlers->AddItem(handler);
	if (handler != this && handler->NextHandler() == NULL)
		handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == NULL || handler == this || handler->fLooper != this)
		return false;
	fHandlers->RemoveItem(handler);
	handler->fLooper = NULL;
	if (handler->NextHandler() == this)
		handler->SetNextHandler(NULL);
	if (BList* filters = handler->FilterList()) {
		for (int32 i = 0; i < filters->CountItems(); i++)
			static_cast<BMessageFilter*>(filters->ItemAt(i))->fLooper = NULL;
	}
	if (fPreferred == handler)
		fPreferred = NULL;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return fHandlers->CountItems();
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	return static_cast<BHandler*>(fHandlers->ItemAt(index));
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	return fHandlers->IndexOf(handler);
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	fPreferred = handler != NULL && handler->Looper() == this ? handler : NULL;
}

// #pragma mark - running and quitting

thread_id BLooper::Run()
{
	if (fRunCalled)
		return B_BAD_THREAD_STATE;
	fRunCalled = true;
	const char* name = Name() != NULL ? Name() : "looper";
	fThread = spawn_thread(_ThreadEntry, name, fPriority, this);
	if (fThread < 0)
		return fThread;
	resume_thread(fThread);
	return fThread;
}

int32 BLooper::_ThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	looper->Loop();
	// Whoever asked us to quit may still hold the lock; the looper goes
	// once they let it go.
	looper->Lock();
	delete looper;
	return 0;
}

void BLooper::Loop()
{
	LooperQueue::SetCurrent(fQueue.get());
	while (!fQuitting && !fStopLooping) {
		BMessage* message = fQueue->PopOrReadWhileIdle();
		if (message == NULL)
			continue;
		_DispatchOne(message);
	}
	// A connection this looper read while idle goes back to the I/O thread.
	MessageRouter::Default().ReleaseCurrentLink();
	LooperQueue::SetCurrent(NULL);
}

void BLooper::StopLooping()
{
	fStopLooping = true;
	fQueue->Interrupt();
}

void BLooper::Quit()
{
	if (!fRunCalled) {
		// Never ran: nothing but the caller uses it.
		delete this;
		return;
	}
	if (find_thread(NULL) == fThread) {
		// The loop ends after the current message; the thread deletes
		// the looper then.
		fQuitting = true;
		return;
	}

	// The looper's thread takes the lock before it deletes the looper, so
	// nothing goes while we hold it. Once our last lock is released the
	// looper may be gone: touch nothing of it after that.
	thread_id thread = fThread;
	int32 locks = LockingThread() == find_thread(NULL) ? CountLocks() : 0;
	fQuitting = true;
	fQueue->Interrupt();
	for (int32 i = 0; i < locks; i++)
		Unlock();
	status_t ignored;
	wait_for_thread(thread, &ignored);
}

bool BLooper::QuitRequested()
{
	return true;
}

// #pragma mark - locking

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return _Lock(fLock, timeout);
}

status_t BLooper::_Lock(const std::shared_ptr<LockState>& state, bigtime_t timeout)
{
	thread_id self = find_thread(NULL);
	std::unique_lock<std::mutex> guard(state->mutex);
	if (state->deleted)
		return B_BAD_VALUE;
	if (state->owner == self) {
		state->count++;
		return B_OK;
	}
	auto free = [&] { return state->owner < 0 || state->deleted; };
	if (timeout == B_INFINITE_TIMEOUT)
		state->released.wait(guard, free);
	else if (!state->released.wait_for(guard, std::chrono::microseconds(timeout), free))
		return B_TIMED_OUT;
	if (state->deleted)
		return B_BAD_VALUE;
	state->owner = self;
	state->count = 1;
	return B_OK;
}

void BLooper::Unlock()
{
	std::unique_lock<std::mutex> guard(fLock->mutex);
	if (fLock->owner != find_thread(NULL))
		return;
	if (--fLock->count == 0) {
		// Notified under the mutex: once it is released, the next owner
		// may delete the looper.
		fLock->owner = -1;
		fLock->released.notify_one();
	}
}

bool BLooper::IsLocked() const
{
	std::lock_guard<std::mutex> guard(fLock->mutex);
	return fLock->owner == find_thread(NULL);
}

thread_id BLooper::LockingThread() const
{
	std::lock_guard<std::mutex> guard(fLock->mutex);
	return fLock->owner;
}

int32 BLooper::CountLocks() const
{
	std::lock_guard<std::mutex> guard(fLock->mutex);
	return fLock->count;
}

team_id BLooper::Team() const
{
	return MessageRouter::CurrentTeam();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(sLoopersLock);
	for (BLooper* looper : Loopers()) {
		if (looper->fThread == thread)
			return looper;
	}
	return NULL;
}

// #pragma mark - filters and scripting

void BLooper::AddCommonFilter(BMessageFilter* filter)
{
	if (filter == NULL)
		return;
	if (fCommonFilters == NULL)
		fCommonFilters = new BList();
	filter->fLooper = this;
	fCommonFilters->AddItem(filter);
}

bool BLooper::RemoveCommonFilter(BMessageFilter* filter)
{
	if (fCommonFilters == NULL || !fCommonFilters->RemoveItem(filter))
		return false;
	filter->fLooper = NULL;
	return true;
}

void BLooper::SetCommonFilterList(BList* filters)
{
	if (fCommonFilters != NULL) {
		for (int32 i = 0; i < fCommonFilters->CountItems(); i++)
			delete static_cast<BMessageFilter*>(fCommonFilters->ItemAt(i));
		delete fCommonFilters;
	}
	fCommonFilters = filters;
	if (fCommonFilters != NULL) {
		for (int32 i = 0; i < fCommonFilters->CountItems(); i++)
			static_cast<BMessageFilter*>(fCommonFilters->ItemAt(i))->fLooper = this;
	}
}

// #pragma mark - private

port_id BLooper::Private::Port() const
{
	return fLooper->fPort;
}

BHandler* BLooper::Private::ApplyFilters(BList* filters, BMessage* message, BHandler* target)
{
	return fLooper->_ApplyFilters(filters, message, target);
}

BLooper* BLooper::Private::LockLooperOfPort(port_id port, bigtime_t timeout, status_t* result)
{
	BLooper* looper = NULL;
	std::shared_ptr<LockState> state;
	{
		std::lock_guard<std::mutex> guard(sLoopersLock);
		for (BLooper* candidate : Loopers()) {
			if (candidate->fPort == port) {
				looper = candidate;
				state = candidate->fLock;
				break;
			}
		}
	}
	status_t status = looper != NULL ? _Lock(state, timeout) : (status_t)B_BAD_PORT_ID;
	if (result != NULL)
		*result = status;
	// Holding the lock keeps the looper alive: it is only deleted by a
	// thread that holds it.
	return status == B_OK ? looper : NULL;
}

status_t BLooper::Private::ForwardToPort(port_id port, BMessage* message)
{
	BMessage::Private(message).SetTarget(B_NULL_TOKEN, false);
	return MessageRouter::Default().ForwardLocal(message, port);
}

int32 BLooper::Private::HandlerToken(const BHandler* handler)
{
	return handler->fToken;
}

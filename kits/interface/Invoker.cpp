// BInvoker: sending copies of a message to a target.

#include <Invoker.h>

#include <Errors.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

BInvoker::BInvoker() : fMessage(NULL), fReplyTo(NULL), fTimeout(B_INFINITE_TIMEOUT)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper) :
	fMessage(message),
	fReplyTo(NULL),
	fTimeout(B_INFINITE_TIMEOUT)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) :
	fMessage(message),
	fTarget(target),
	fReplyTo(NULL),
	fTimeout(B_INFINITE_TIMEOUT)
{
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	if (message != fMessage) {
		delete fMessage;
		fMessage = message;
	}
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage != NULL ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	fTarget = BMessenger();
	if (handler == NULL && looper == NULL)
		return B_OK;
	if (handler != NULL && handler->Looper() != NULL && looper != NULL
		&& handler->Looper() != looper)
		return B_BAD_VALUE;
	if (handler != NULL && handler->Looper() == NULL)
		return B_BAD_HANDLER;
	status_t status = B_OK;
	fTarget = BMessenger(handler, looper, &status);
	return status;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fTarget = messenger;
	return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return fTarget.Target(looper);
}

status_t BInvoker::SetTimeout(bigtime_t timeout)
{
	fTimeout = timeout;
	return B_OK;
}

status_t BInvoker::SetHandlerForReply(BHandler* handler)
{
	fReplyTo = handler;
	return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
	return InvokeWithSource(message, this);
}

status_t BInvoker::InvokeWithSource(BMessage* message, const void* source)
{
	if (message == NULL)
		message = fMessage;
	if (message == NULL)
		return B_BAD_VALUE;
	if (!fTarget.IsValid())
		return B_BAD_PORT_ID;

	BMessage copy(*message);
	copy.RemoveName("when");
	copy.AddInt64("when", system_time());
	copy.RemoveName("source");
	copy.AddPointer("source", source);
	return fTarget.SendMessage(&copy, fReplyTo, fTimeout);
}

// What a delivered message knows of its sender, and the replies to it.

#include <Message.h>

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>

#include "MessagePrivate.h"
#include "MessageRouter.h"
#include "MessengerPrivate.h"

using BPrivate::MessageRouter;

bool BMessage::WasDelivered() const
{
	return fWasDelivered;
}

bool BMessage::IsSourceWaiting() const
{
	return fWasDelivered && fReplyRequired && !fReplyDone;
}

bool BMessage::IsSourceRemote() const
{
	return fWasDelivered && fReplyTeam >= 0 && fReplyTeam != MessageRouter::CurrentTeam();
}

BMessenger BMessage::ReturnAddress() const
{
	BMessenger messenger;
	if (fWasDelivered && fReplyTeam >= 0 && fReplyPort >= 0)
		BMessenger::Private(messenger).SetTo(fReplyTeam, fReplyPort, fReplyTarget,
			fReplyPreferred);
	return messenger;
}

bool BMessage::WasDropped() const
{
	return fWasDropped;
}

BPoint BMessage::DropPoint(BPoint* offset) const
{
	if (offset != NULL)
		*offset = FindPoint("_drop_offset_");
	return FindPoint("_drop_point_");
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
	BMessenger messenger;
	if (replyTo != NULL && replyTo->Looper() != NULL)
		messenger = BMessenger(replyTo, replyTo->Looper());
	return SendReply(reply, messenger, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout)
{
	if (reply == NULL)
		return B_BAD_VALUE;
	if (!fWasDelivered)
		return B_BAD_REPLY;
	if (fReplyRequired && fReplyDone)
		return B_DUPLICATE_REPLY;
	BMessenger destination = ReturnAddress();
	if (destination.Team() < 0)
		return B_BAD_REPLY;

	status_t status = MessageRouter::Default().Send(destination, *reply, replyTo, timeout,
		true);
	if (status == B_OK && fReplyRequired)
		fReplyDone = true;
	return status;
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout,
	bigtime_t replyTimeout)
{
	if (reply == NULL || replyToReply == NULL)
		return B_BAD_VALUE;
	if (!fWasDelivered)
		return B_BAD_REPLY;
	if (fReplyRequired && fReplyDone)
		return B_DUPLICATE_REPLY;
	BMessenger destination = ReturnAddress();
	if (destination.Team() < 0)
		return B_BAD_REPLY;

	// The first reply counts as given once it leaves, whatever then comes
	// back.
	if (fReplyRequired)
		fReplyDone = true;
	return MessageRouter::Default().SendAndWait(destination, *reply, replyToReply, sendTimeout,
		replyTimeout, true);
}

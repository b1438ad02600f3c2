// BMessenger: addresses and sending. The delivery itself is the router's.

#include <Messenger.h>

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "LooperPrivate.h"
#include "MessageRouter.h"
#include "MessengerPrivate.h"

using BPrivate::MessageRouter;

// Resolves a target to an address once, at construction, and gives that address to the router for
// each send. The constructors start from this invalid state and fill it in when the target is
// found. No pointer to a looper or handler is kept: local targets are looked up again by port and
// token on each call, so a messenger may outlive its target.
BMessenger::BMessenger() : fTeam(-1), fPort(-1), fHandlerToken(B_NULL_TOKEN), fPreferred(false)
{
}

BMessenger::BMessenger(const char* signature, team_id team, status_t* result) : BMessenger()
{
	status_t status;
	// A team without a signature is first asked for its own, so that both cases end in the same
	// lookup. An empty answer means no such application and gives B_BAD_TEAM_ID.
	if (signature == NULL && team >= 0) {
		// The application of that team, whatever its signature.
		std::string found = MessageRouter::Default().SignatureOf(team);
		status = found.empty()
			? (status_t)B_BAD_TEAM_ID
			: MessageRouter::Default().FindApplication(found.c_str(), team, this);
	} else
		status = MessageRouter::Default().FindApplication(signature, team, this);
	if (result != NULL)
		*result = status;
}

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result) :
	BMessenger()
{
	status_t status = B_OK;
	if (handler != NULL) {
		BLooper* owner = handler->Looper();
		// A handler in no looper has no port to send to. A looper passed along with a handler must
		// be the handler's own; otherwise the messenger stays invalid.
		if (owner == NULL || (looper != NULL && looper != owner))
			status = B_MISMATCHED_VALUES;
		else {
			fTeam = MessageRouter::CurrentTeam();
			fPort = BLooper::Private(owner).Port();
			fHandlerToken = BLooper::Private::HandlerToken(handler);
		}
	} else if (looper != NULL) {
		fTeam = MessageRouter::CurrentTeam();
		fPort = BLooper::Private(const_cast<BLooper*>(looper)).Port();
		fHandlerToken = B_PREFERRED_TOKEN;
		fPreferred = true;
	} else
		status = B_BAD_VALUE;
	if (result != NULL)
		*result = status;
}

BMessenger::~BMessenger()
{
}

// For this team the looper itself is checked, for another team only that the team lives. The
// answer can be outdated as soon as it returns, so sends must still check their status.
bool BMessenger::IsValid() const
{
	if (fTeam < 0 || fPort < 0)
		return false;
	if (fTeam == MessageRouter::CurrentTeam())
		return MessageRouter::Default().IsLooperAlive(fPort);
	return MessageRouter::IsTeamAlive(fTeam);
}

bool BMessenger::IsTargetLocal() const
{
	return fTeam >= 0 && fTeam == MessageRouter::CurrentTeam();
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	// Cleared first so that each early return below leaves NULL.
	if (looper != NULL)
		*looper = NULL;
	if (!IsTargetLocal())
		return NULL;
	BLooper* owner = MessageRouter::Default().LooperFor(fPort);
	if (owner == NULL)
		return NULL;
	if (looper != NULL)
		*looper = owner;
	// A preferred target has no fixed handler, so the result is NULL with *looper set.
	if (fPreferred || fHandlerToken == B_PREFERRED_TOKEN)
		return NULL;
	BLooper* handlerLooper = NULL;
	BHandler* handler = MessageRouter::Default().HandlerFor(fHandlerToken, &handlerLooper);
	// The token may name a handler that has since moved to another looper. The port no longer fits
	// it then, and NULL is returned.
	return handlerLooper == owner ? handler : NULL;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

// On B_OK the caller holds the looper's lock and must unlock it. A looper that is gone gives
// B_BAD_VALUE, the same as a target in another team.
status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (!IsTargetLocal())
		return B_BAD_VALUE;
	status_t status;
	BLooper::Private::LockLooperOfPort(fPort, timeout, &status);
	return status == B_BAD_PORT_ID ? (status_t)B_BAD_VALUE : status;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	// Stays invalid when there is neither a usable handler nor an application. A replyTo that
	// belongs to no looper falls back to the application, as NULL does.
	BMessenger reply;
	if (replyTo != NULL && replyTo->Looper() != NULL)
		reply = BMessenger(replyTo, replyTo->Looper());
	else if (be_app != NULL)
		reply = be_app_messenger;
	return MessageRouter::Default().Send(*this, *message, reply, timeout, false);
}

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
	if (message == NULL)
		return B_BAD_VALUE;
	return MessageRouter::Default().Send(*this, *message, replyTo, timeout, false);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
	bigtime_t replyTimeout) const
{
	if (message == NULL || reply == NULL)
		return B_BAD_VALUE;
	return MessageRouter::Default().SendAndWait(*this, *message, reply, deliveryTimeout,
		replyTimeout, false);
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fTeam == other.fTeam && fPort == other.fPort && fHandlerToken == other.fHandlerToken
		&& fPreferred == other.fPreferred;
}

// Compares the same four fields as ==, so two messengers of which neither is less are equal, as
// ordered containers need. Team 3, port 9 sorts before team 4, port 1.
bool BMessenger::operator<(const BMessenger& other) const
{
	if (fTeam != other.fTeam)
		return fTeam < other.fTeam;
	if (fPort != other.fPort)
		return fPort < other.fPort;
	if (fHandlerToken != other.fHandlerToken)
		return fHandlerToken < other.fHandlerToken;
	return fPreferred < other.fPreferred;
}

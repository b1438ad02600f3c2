// BMessenger as a value. Sending lives with the messaging layer.

#include <Messenger.h>

#include "MessengerPrivate.h"

BMessenger::BMessenger()
	:
	fTeam(-1),
	fPort(-1),
	fHandlerToken(B_NULL_TOKEN),
	fPreferred(false)
{
}

BMessenger::~BMessenger()
{
}

bool BMessenger::operator==(const BMessenger& other) const
{
	return fTeam == other.fTeam && fPort == other.fPort
		&& fHandlerToken == other.fHandlerToken && fPreferred == other.fPreferred;
}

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

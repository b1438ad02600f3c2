// Access to a BMessenger's address for the messaging layer and the flattener.
#ifndef _MESSENGER_PRIVATE_H
#define _MESSENGER_PRIVATE_H

#include <Messenger.h>

// The handler token that stands for "the looper's preferred handler" and the
// one that stands for "no handler".
#define B_PREFERRED_TOKEN (-2)
#define B_NULL_TOKEN (-1)

class BMessenger::Private {
public:
	explicit Private(BMessenger* messenger) : fMessenger(messenger) {}
	explicit Private(BMessenger& messenger) : fMessenger(&messenger) {}

	port_id Port() const { return fMessenger->fPort; }
	int32 Token() const { return fMessenger->fHandlerToken; }
	team_id Team() const { return fMessenger->fTeam; }
	bool IsPreferredTarget() const { return fMessenger->fPreferred; }
	void SetTo(team_id team, port_id port, int32 token, bool preferred)
	{
		fMessenger->fTeam = team;
		fMessenger->fPort = port;
		fMessenger->fHandlerToken = token;
		fMessenger->fPreferred = preferred;
	}

private:
	BMessenger* fMessenger;
};

#endif  // _MESSENGER_PRIVATE_H

// BMessenger: the address of a handler, in this team or in another one, and
// the way to send it messages.
//
// A messenger is a value: (team, port, handler token). The port names a looper
// of that team; the token names a handler in it, or the looper's preferred
// handler. A default-constructed messenger is invalid.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <Message.h>
#include <OS.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class _EXPORT BMessenger {
public:
	BMessenger();
	BMessenger(const BMessenger& other) = default;
	BMessenger& operator=(const BMessenger& other) = default;
	// The running application with that signature; team -1 means any team
	// (the one published first), and a NULL signature with a team means
	// that team's application. Invalid, with *result set to B_BAD_VALUE,
	// B_NAME_NOT_FOUND or B_BAD_TEAM_ID, when none runs.
	BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
	// A handler (and the looper it belongs to) or a looper, in this team.
	// Without a handler, the looper's preferred handler is the target.
	BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
	~BMessenger();

	bool IsValid() const;
	team_id Team() const { return fTeam; }
	bool IsTargetLocal() const;
	// The local handler and looper the messenger targets; NULL for remote
	// targets or targets that are gone.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Asynchronous: queues the message to the target; replies go to
	// replyTo (the application when NULL). Blocks only while the target's
	// queue is full, up to timeout.
	status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = NULL,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Synchronous: blocks until the target replies, or B_NO_REPLY arrives
	// when it drops the message unanswered. Ends with an error status when
	// the target's team dies or its connection breaks, whatever the timeout.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }
	bool operator<(const BMessenger& other) const;

	class Private;

private:
	friend class Private;

	team_id fTeam;
	port_id fPort;
	int32 fHandlerToken;
	bool fPreferred;
};

#endif  // _MESSENGER_H

// The team's messaging core: the registry of its loopers, handlers and reply
// slots, its connections to other teams, and the delivery of messages to
// local queues or over those connections.
//
// Addresses are (team, port, token): the port names a looper or a reply slot
// (a one-shot mailbox for a synchronous sender), the token a handler.
// Ports and tokens are only meaningful in their team.
//
// Incoming frames are read by an I/O thread, started when the team publishes
// an application, expects asynchronous replies or sends from a looper,
// except for a connection that an idle looper reads itself: the looper that
// last answered over it, so that the next question reaches it without waking
// another thread. A team without an I/O thread (a shell command) reads its
// replies on the waiting thread itself.
//
// Only the offender pays: a connection is read only as fast as its messages
// are handled (InboundBudget.h), and with the I/O thread running no looper
// and not the I/O thread itself ever waits for a peer's socket; a peer that
// leaves too much unread is cut off (see TeamLink in MessageRouterImpl.h).
//
// Thread-safe; a process has one router (Default()), never destroyed.
#ifndef _MESSAGE_ROUTER_H
#define _MESSAGE_ROUTER_H

#include <Messenger.h>
#include <SupportDefs.h>

#include <memory>
#include <string>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {

class LooperQueue;

class MessageRouter {
public:
	_SYSTEM_EXPORT static MessageRouter& Default();

	// Registry. Tokens and ports are never reused in a team.
	int32 RegisterHandler(BHandler* handler);
	void UnregisterHandler(int32 token);
	port_id RegisterLooper(BLooper* looper, const std::shared_ptr<LooperQueue>& queue);
	void UnregisterLooper(port_id port);
	// The handler of a token, only while it is registered; with looper,
	// the looper it belonged to when asked.
	BHandler* HandlerFor(int32 token, BLooper** looper);
	BLooper* LooperFor(port_id port);
	bool IsLooperAlive(port_id port);

	// Queues a copy of the message for the target. replyTo (may be
	// invalid) becomes the return address; isReply marks a reply.
	// B_BAD_PORT_ID when the target is gone or invalid.
	status_t Send(const BMessenger& target, const BMessage& message, const BMessenger& replyTo,
		bigtime_t timeout, bool isReply);
	// Queues a message the caller owns, as it is (its return address stays),
	// on the queue of a looper of this team; the router takes it on B_OK.
	// B_BAD_PORT_ID when there is no such looper.
	status_t ForwardLocal(BMessage* message, port_id port);
	// Sends and blocks until the reply replaces *reply: the target's reply,
	// or B_NO_REPLY when it dropped the message. B_TIMED_OUT, or
	// B_BAD_PORT_ID when the target or its team is gone or dies meanwhile.
	status_t SendAndWait(const BMessenger& target, const BMessage& message, BMessage* reply,
		bigtime_t deliveryTimeout, bigtime_t replyTimeout, bool isReply);

	// Publishes this team as the running application with that signature,
	// reachable at the looper's port. B_OK, or why not.
	status_t Publish(const char* signature, port_id port);
	void Unpublish();
	// The running application with that signature (any team for -1).
	status_t FindApplication(const char* signature, team_id team, BMessenger* messenger);
	// The signature of every running application of that team, for
	// BRoster. Empty when unknown.
	std::string SignatureOf(team_id team);

	// Whether a team runs (this one, or a live process).
	static bool IsTeamAlive(team_id team);
	static team_id CurrentTeam();

	// Starts the I/O thread if it does not run.
	_SYSTEM_EXPORT void StartIOThread();

	// For a looper's thread whose queue is empty: reads the connection
	// that the looper last answered over, routing its frames, until the
	// queue has a message, is interrupted, closed or kicked, another
	// looper answers over that connection, or its budget stops the
	// reading; the looper keeps reading it after what it dispatches
	// meanwhile. False at once when there is nothing for it to read (then
	// the thread waits as usual, and is kicked when that changes).
	bool ReadWhileIdle(LooperQueue* queue);
	// Gives back the link that the looper on the calling thread reads, if
	// any: before that thread blocks for something that may come over it,
	// and when its loop ends.
	void ReleaseCurrentLink();

	class Impl;

private:
	MessageRouter();
	Impl* fImpl;
};

// The directory entry name for a signature: lower case, with every byte
// outside [a-z0-9.+_-] escaped as %XX. Signatures compare without case.
_SYSTEM_EXPORT std::string EscapeSignature(const char* signature);

}  // namespace BPrivate

#endif  // _MESSAGE_ROUTER_H

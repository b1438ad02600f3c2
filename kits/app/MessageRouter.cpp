// The team's messaging core (see MessageRouter.h).

#include "MessageRouterImpl.h"

#include "Connection.h"
#include "LooperQueue.h"
#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "RuntimeDirectory.h"

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace BPrivate {

namespace {

// Answer of a team to a synchronous message for a port it no longer has.
const uint32 kDeliveryFailed = '_DLF';
// Bound on sends made by the router itself (B_NO_REPLY, failure answers)
// on threads that may wait, so that a peer that stops reading cannot block
// the team for long (loopers and the I/O thread never wait; see SendOver).
const bigtime_t kInternalTimeout = 1000000;

// A delivery: the address its header carries, which the sender's message
// never takes (remote frames are flattened with it, local copies get it),
// and whether the message counts as delivered.
struct DeliveryState : BMessage::Private::Address {
	bool wasDelivered = false;

	static DeliveryState Of(const BMessage& message)
	{
		BMessage::Private p(&message);
		DeliveryState state;
		static_cast<BMessage::Private::Address&>(state) = p.OwnAddress();
		state.wasDelivered = p.WasDelivered();
		return state;
	}
	void ApplyTo(BMessage& message) const
	{
		BMessage::Private p(&message);
		p.SetTarget(target, preferred);
		p.SetReply(replyTeam, replyPort, replyTarget, replyPreferred);
		p.SetReplyRequired(replyRequired);
		p.SetReplyDone(replyDone);
		p.SetIsReply(isReply);
		p.SetWasDelivered(wasDelivered);
	}
};

DeliveryState OutgoingState(const BMessenger& target, const BMessenger& replyTo, bool isReply,
	bool replyRequired, int32 slotPort)
{
	BMessenger::Private to(const_cast<BMessenger&>(target));
	DeliveryState state;
	state.target = to.IsPreferredTarget() ? B_PREFERRED_TOKEN : to.Token();
	state.preferred = to.IsPreferredTarget();
	state.isReply = isReply;
	state.replyRequired = replyRequired;
	if (slotPort >= 0) {
		state.replyTeam = MessageRouter::CurrentTeam();
		state.replyPort = slotPort;
		state.replyTarget = B_NULL_TOKEN;
		state.replyPreferred = false;
	} else if (replyTo.IsValid()) {
		BMessenger::Private back(const_cast<BMessenger&>(replyTo));
		state.replyTeam = back.Team();
		state.replyPort = back.Port();
		state.replyTarget = back.IsPreferredTarget() ? B_PREFERRED_TOKEN : back.Token();
		state.replyPreferred = back.IsPreferredTarget();
	} else {
		// No return address, but the receiver still learns which team
		// sent the message (IsSourceRemote).
		state.replyTeam = MessageRouter::CurrentTeam();
		state.replyPort = -1;
		state.replyTarget = B_NULL_TOKEN;
	}
	return state;
}

void NoReplyHook(BMessage* message)
{
	BMessage::Private p(message);
	if (!p.HasReplyAddress() || p.ReplyPort() < 0)
		return;
	p.SetReplyDone(true);
	BMessenger to;
	BMessenger::Private(to).SetTo(p.ReplyTeam(), p.ReplyPort(), p.ReplyTarget(),
		p.ReplyPreferred());
	BMessage noReply(B_NO_REPLY);
	MessageRouter::Default().Send(to, noReply, BMessenger(), kInternalTimeout, true);
}

}  // namespace
MessageRouter& MessageRouter::Default()
{
	static MessageRouter* sRouter = new MessageRouter();
	return *sRouter;
}

MessageRouter::MessageRouter() : fImpl(new Impl())
{
	BMessage::Private::SetNoReplyHook(NoReplyHook);
	// A peer that vanishes must never kill the team through SIGPIPE; every
	// send also passes MSG_NOSIGNAL.
	signal(SIGPIPE, SIG_IGN);
}

team_id MessageRouter::CurrentTeam()
{
	static team_id sTeam = getpid();
	return sTeam;
}

bool MessageRouter::IsTeamAlive(team_id team)
{
	if (team <= 0)
		return false;
	if (team == CurrentTeam())
		return true;
	return kill(team, 0) == 0 || errno == EPERM;
}

// #pragma mark - registry

int32 MessageRouter::RegisterHandler(BHandler* handler)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	int32 token = fImpl->nextToken++;
	fImpl->handlers[token] = handler;
	return token;
}

void MessageRouter::UnregisterHandler(int32 token)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	fImpl->handlers.erase(token);
}

port_id MessageRouter::RegisterLooper(BLooper* looper,
	const std::shared_ptr<LooperQueue>& queue)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	port_id port = fImpl->nextPort++;
	queue->SetPort(port);
	fImpl->loopers[port] = {looper, queue};
	return port;
}

void MessageRouter::UnregisterLooper(port_id port)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	fImpl->loopers.erase(port);
}

BHandler* MessageRouter::HandlerFor(int32 token, BLooper** looper)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	auto found = fImpl->handlers.find(token);
	if (found == fImpl->handlers.end())
		return NULL;
	if (looper != NULL)
		*looper = found->second->Looper();
	return found->second;
}

BLooper* MessageRouter::LooperFor(port_id port)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	auto found = fImpl->loopers.find(port);
	return found == fImpl->loopers.end() ? NULL : found->second.looper;
}

bool MessageRouter::IsLooperAlive(port_id port)
{
	return LooperFor(port) != NULL;
}

// #pragma mark - delivery

status_t MessageRouter::Impl::DeliverLocal(BMessage* message, port_id port,
	InboundCharge charge)
{
	// A looper reading its own frames needs no lookup.
	LooperQueue* own = LooperQueue::Current();
	if (own != NULL && own->Port() == port)
		return own->Push(message, std::move(charge)) ? (status_t)B_OK : (status_t)B_BAD_PORT_ID;

	std::shared_ptr<ReplySlot> slot;
	std::shared_ptr<LooperQueue> queue;
	{
		std::lock_guard<std::mutex> guard(lock);
		auto looper = loopers.find(port);
		if (looper != loopers.end())
			queue = looper->second.queue;
		else {
			auto found = slots.find(port);
			if (found != slots.end()) {
				slot = found->second;
				slots.erase(found);
			}
		}
	}
	// Queued without the lock, so that the looper, woken, does not wait for
	// it. A looper that is quitting refuses the message like a port that is
	// gone.
	if (queue != NULL)
		return queue->Push(message, std::move(charge)) ? (status_t)B_OK
													   : (status_t)B_BAD_PORT_ID;
	if (slot == NULL)
		return B_BAD_PORT_ID;
	// A reply slot takes one message, which waits for nobody's dispatching.
	charge.Release();

	status_t status = B_OK;
	if (message->what == kDeliveryFailed && BMessage::Private(message).IsReply()) {
		int32 error = B_BAD_PORT_ID;
		message->FindInt32("error", &error);
		status = error;
		delete message;
		message = NULL;
	}
	slot->Finish(message, status);
	return B_OK;
}

bool MessageRouter::Impl::TakeSlot(port_id port)
{
	std::lock_guard<std::mutex> guard(lock);
	return slots.erase(port) != 0;
}

void MessageRouter::Impl::Route(BMessage* message, int32 port, InboundCharge charge)
{
	if (DeliverLocal(message, port, std::move(charge)) == B_OK)
		return;

	// Nobody here has that port any more. A sender that waits learns it at
	// once instead of waiting for ever.
	BMessage::Private p(message);
	if (p.ReplyRequired() && p.HasReplyAddress() && p.ReplyPort() >= 0) {
		BMessenger to;
		BMessenger::Private(to).SetTo(p.ReplyTeam(), p.ReplyPort(), p.ReplyTarget(),
			p.ReplyPreferred());
		BMessage failure(kDeliveryFailed);
		failure.AddInt32("error", B_BAD_PORT_ID);
		MessageRouter::Default().Send(to, failure, BMessenger(), kInternalTimeout, true);
	}
	p.SetReplyRequired(false);
	delete message;
}

void MessageRouter::Impl::FailSlotsOf(team_id team)
{
	std::vector<std::shared_ptr<ReplySlot>> failed;
	{
		std::lock_guard<std::mutex> guard(lock);
		for (auto it = slots.begin(); it != slots.end();) {
			if (it->second->peer == team) {
				failed.push_back(it->second);
				it = slots.erase(it);
			} else
				++it;
		}
	}
	for (auto& slot : failed)
		slot->Finish(NULL, B_BAD_PORT_ID);
}

std::shared_ptr<TeamLink> MessageRouter::Impl::LinkFor(team_id team)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		auto found = connections.find(team);
		if (found != connections.end())
			return found->second;
	}
	if (!IsTeamAlive(team))
		return NULL;

	std::lock_guard<std::mutex> connecting(connectLock);
	{
		std::lock_guard<std::mutex> guard(lock);
		auto found = connections.find(team);
		if (found != connections.end())
			return found->second;
	}
	std::string teams;
	if (RuntimeSubdirectory("teams", &teams) != B_OK)
		return NULL;
	std::string path = teams + "/" + std::to_string(team);
	Connection* raw = NULL;
	if (Connection::Connect(path.c_str(), &raw) != B_OK)
		return NULL;
	std::shared_ptr<TeamLink> link = NewLink(raw);
	if (raw->PeerPID() != team)
		return NULL;

	bool watch;
	{
		std::lock_guard<std::mutex> guard(lock);
		connections[team] = link;
		watch = ioRunning;
	}
	if (watch)
		Watch(link);
	return link;
}

std::shared_ptr<TeamLink> MessageRouter::Impl::NewLink(Connection* connection)
{
	auto link = std::make_shared<TeamLink>(connection);
	link->budget = std::make_shared<InboundBudget>(this, link);
	return link;
}

void MessageRouter::Impl::DropLink(const std::shared_ptr<TeamLink>& link)
{
	team_id team = link->connection->PeerPID();
	{
		std::lock_guard<std::mutex> guard(lock);
		auto found = connections.find(team);
		if (found != connections.end() && found->second == link)
			connections.erase(found);
	}
	// (A connection from this very team, as a test or fuzzer makes, says
	// nothing about its own loopers.)
	if (team != CurrentTeam())
		FailSlotsOf(team);
}

void MessageRouter::Impl::CloseLink(const std::shared_ptr<TeamLink>& link, const char* reason,
	bool cutOff)
{
	if (reason != NULL && !link->closed) {
		fprintf(stderr, "%s: messaging: closing the connection to team %d: %s\n",
			program_invocation_short_name, (int)link->connection->PeerPID(), reason);
	}
	if (cutOff)
		link->budget->CutOff();
	link->connection->Shutdown();
	Unwatch(link);
	DropLink(link);
}

status_t MessageRouter::Impl::SendOver(const std::shared_ptr<TeamLink>& link,
	const BMessage& message, const BMessage::Private::Address& address, int32 port,
	bigtime_t timeout)
{
	Connection& connection = *link->connection;
	// What the socket does not take waits in the connection's bounded queue
	// for the I/O thread to flush; a thread that serves others never waits
	// for room in it.
	// (Without the I/O thread, which the team may not run yet, the sender
	// writes itself within its timeout.)
	bool mayWait = !MustNotBlock() || !connection.HasFlusher();
	status_t status = connection.SendFrame(message, address, port, mayWait ? timeout : 0);
	if (status == B_OK) {
		if (connection.WantsWrite())
			Rearm(*link);
		return B_OK;
	}
	if (status == B_WOULD_BLOCK && !mayWait) {
		char reason[96];
		snprintf(reason, sizeof(reason), "it does not read what it is sent (%zu bytes wait)",
			connection.QueuedBytes());
		CloseLink(link, reason, true);
		return B_BAD_PORT_ID;
	}
	if (status == B_BUSTED_PIPE) {
		CloseLink(link, NULL, false);
		return B_BAD_PORT_ID;
	}
	return status;
}

status_t MessageRouter::ForwardLocal(BMessage* message, port_id port)
{
	std::shared_ptr<LooperQueue> queue;
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		auto looper = fImpl->loopers.find(port);
		if (looper == fImpl->loopers.end())
			return B_BAD_PORT_ID;
		queue = looper->second.queue;
	}
	// The message a looper forwards while it dispatches it keeps counting
	// against the connection it came over.
	LooperQueue* own = LooperQueue::Current();
	InboundCharge charge = own != NULL ? own->TakeCharge(message) : InboundCharge();
	return queue->Push(message, std::move(charge)) ? (status_t)B_OK : (status_t)B_BAD_PORT_ID;
}

status_t MessageRouter::Send(const BMessenger& target, const BMessage& message,
	const BMessenger& replyTo, bigtime_t timeout, bool isReply)
{
	BMessenger::Private to(const_cast<BMessenger&>(target));
	if (to.Team() < 0 || to.Port() < 0)
		return B_BAD_PORT_ID;

	DeliveryState state = OutgoingState(target, replyTo, isReply, false, -1);
	if (to.Team() == CurrentTeam()) {
		BMessage* copy = new BMessage(message);
		state.ApplyTo(*copy);
		BMessage::Private(copy).SetWasDropped(BMessage::Private(&message).WasDropped());
		status_t status = fImpl->DeliverLocal(copy, to.Port());
		if (status != B_OK)
			delete copy;
		return status;
	}

	// Asynchronous replies need the I/O thread, and so does a looper: it
	// flushes what a peer does not read at once.
	if (replyTo.IsValid() && replyTo.Team() == CurrentTeam())
		StartIOThread();
	else if (Impl::MustNotBlock())
		fImpl->StartIOThread(false);
	std::shared_ptr<TeamLink> link = fImpl->LinkFor(to.Team());
	if (link == NULL)
		return B_BAD_PORT_ID;

	status_t status = fImpl->SendOver(link, message, state, to.Port(), timeout);
	// A looper that answers a team is likely the one it talks to next: it
	// reads that team's frames itself while idle.
	if (status == B_OK && isReply)
		fImpl->FavourCurrentLooper(link);
	return status;
}

// A synchronous send, in four steps: a reply slot is opened, the request
// sent with the slot as its return address, the reply read by the waiting
// thread itself when the team has no I/O thread (ReadOwnReply), else waited
// for in the slot (WaitInSlot); its contents then move into *reply.
status_t MessageRouter::SendAndWait(const BMessenger& target, const BMessage& message,
	BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout, bool isReply)
{
	BMessenger::Private to(const_cast<BMessenger&>(target));
	if (to.Team() < 0 || to.Port() < 0)
		return B_BAD_PORT_ID;
	bool local = to.Team() == CurrentTeam();
	if (local) {
		BLooper* looper = LooperFor(to.Port());
		if (looper == NULL)
			return B_BAD_PORT_ID;
		if (looper->Thread() == find_thread(NULL))
			return B_MESSAGE_TO_SELF;
	}

	std::shared_ptr<ReplySlot> slot;
	port_id slotPort = fImpl->OpenSlot(to.Team(), &slot);
	std::shared_ptr<TeamLink> link;
	status_t status = fImpl->SendRequest(target, message, slotPort, isReply, deliveryTimeout,
		&link);
	if (status != B_OK) {
		fImpl->TakeSlot(slotPort);
		return status;
	}
	// A looper that reads a link itself lets the I/O thread read it while
	// it waits: the reply, or what its answer depends on, may come over it.
	ReleaseCurrentLink();

	bigtime_t deadline = replyTimeout == B_INFINITE_TIMEOUT || replyTimeout < 0
		? B_INFINITE_TIMEOUT
		: system_time() + replyTimeout;
	BMessage* answer = NULL;
	if (!local) {
		status = fImpl->ReadOwnReply(link, slotPort, *slot, deadline, &answer);
		if (status != B_OK)
			return status;
	}
	if (answer == NULL) {
		status = fImpl->WaitInSlot(slotPort, *slot, deadline, &answer);
		if (status != B_OK)
			return status;
	}

	DeliveryState received = DeliveryState::Of(*answer);
	BMessage::Private(reply).TakeContentsOf(answer);
	received.wasDelivered = true;
	received.ApplyTo(*reply);
	// The obligation to answer, if the replier waits, moved to *reply.
	BMessage::Private(answer).SetReplyRequired(false);
	delete answer;
	return B_OK;
}

port_id MessageRouter::Impl::OpenSlot(team_id peer, std::shared_ptr<ReplySlot>* _slot)
{
	auto slot = std::make_shared<ReplySlot>();
	slot->peer = peer;
	std::lock_guard<std::mutex> guard(lock);
	port_id port = nextPort++;
	slots[port] = slot;
	*_slot = slot;
	return port;
}

status_t MessageRouter::Impl::SendRequest(const BMessenger& target, const BMessage& message,
	port_id slotPort, bool isReply, bigtime_t timeout, std::shared_ptr<TeamLink>* _link)
{
	BMessenger::Private to(const_cast<BMessenger&>(target));
	DeliveryState state = OutgoingState(target, BMessenger(), isReply, true, slotPort);
	if (to.Team() == CurrentTeam()) {
		BMessage* copy = new BMessage(message);
		state.ApplyTo(*copy);
		BMessage::Private(copy).SetWasDropped(BMessage::Private(&message).WasDropped());
		status_t status = DeliverLocal(copy, to.Port());
		if (status != B_OK) {
			BMessage::Private(copy).SetReplyRequired(false);
			delete copy;
		}
		return status;
	}
	if (MustNotBlock())
		StartIOThread(false);
	*_link = LinkFor(to.Team());
	if (*_link == NULL)
		return B_BAD_PORT_ID;
	return SendOver(*_link, message, state, to.Port(), timeout);
}

// Without an I/O thread the waiting thread reads its connection itself,
// one thread at a time; frames for others are routed as the I/O thread
// would. The reply it reads itself it takes at once.
status_t MessageRouter::Impl::ReadOwnReply(const std::shared_ptr<TeamLink>& link,
	port_id slotPort, ReplySlot& slot, bigtime_t deadline, BMessage** _answer)
{
	for (;;) {
		std::unique_lock<std::mutex> reading(directReader);
		if (ioRunning)
			return B_OK;
		{
			std::lock_guard<std::mutex> guard(slot.lock);
			if (slot.finished)
				return B_OK;
		}
		BMessage* incoming = new BMessage();
		int32 port = -1;
		bigtime_t left = deadline == B_INFINITE_TIMEOUT
			? B_INFINITE_TIMEOUT
			: std::max<bigtime_t>(0, deadline - system_time());
		status_t status = link->connection->WaitForFrame(incoming, &port, NULL, left);
		if (status == B_OK) {
			if (port != slotPort || !TakeSlot(slotPort)) {
				Route(incoming, port);
				continue;
			}
			if (incoming->what == kDeliveryFailed && BMessage::Private(incoming).IsReply()) {
				int32 error = B_BAD_PORT_ID;
				incoming->FindInt32("error", &error);
				delete incoming;
				return error;
			}
			*_answer = incoming;
			return B_OK;
		}
		delete incoming;
		if (status == B_TIMED_OUT) {
			TakeSlot(slotPort);
			return B_TIMED_OUT;
		}
		// The closing fails the slot: the wait in it ends at once.
		CloseLink(link, status == B_BAD_DATA ? "bad frame" : NULL, false);
		return B_OK;
	}
}

status_t MessageRouter::Impl::WaitInSlot(port_id slotPort, ReplySlot& slot, bigtime_t deadline,
	BMessage** _answer)
{
	std::unique_lock<std::mutex> guard(slot.lock);
	auto finished = [&] { return slot.finished; };
	if (deadline == B_INFINITE_TIMEOUT)
		slot.done.wait(guard, finished);
	else if (!slot.done.wait_for(guard,
				 std::chrono::microseconds(std::max<bigtime_t>(0, deadline - system_time())),
				 finished)) {
		guard.unlock();
		TakeSlot(slotPort);
		return B_TIMED_OUT;
	}
	if (slot.status != B_OK || slot.reply == NULL)
		return slot.status != B_OK ? slot.status : (status_t)B_ERROR;
	*_answer = slot.reply;
	slot.reply = NULL;
	return B_OK;
}

}  // namespace BPrivate

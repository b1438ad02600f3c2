// The team's messaging core (see MessageRouter.h).

#include "MessageRouter.h"

#include "Connection.h"
#include "LooperQueue.h"
#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "RuntimeDirectory.h"

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace BPrivate {

namespace {

// Answer of a team to a synchronous message for a port it no longer has.
const uint32 kDeliveryFailed = '_DLF';
// Bound on sends made by the router itself (B_NO_REPLY, failure answers),
// so that a peer that stops reading cannot block the team for long.
const bigtime_t kInternalTimeout = 1000000;

struct ReplySlot {
	std::mutex lock;
	std::condition_variable done;
	BMessage* reply = NULL;
	status_t status = B_OK;
	bool finished = false;
	team_id peer = -1;

	void Finish(BMessage* message, status_t result)
	{
		{
			std::lock_guard<std::mutex> guard(lock);
			if (finished) {
				delete message;
				return;
			}
			reply = message;
			status = result;
			finished = true;
		}
		done.notify_all();
	}
};

struct DeliveryState {
	int32 target;
	bool preferred;
	team_id replyTeam;
	int32 replyPort;
	int32 replyToken;
	bool replyPreferred;
	bool replyRequired;
	bool replyDone;
	bool isReply;
	bool wasDelivered;

	static DeliveryState Of(const BMessage& message)
	{
		BMessage::Private p(&message);
		return {p.Target(), p.UsePreferredTarget(), p.ReplyTeam(), p.ReplyPort(),
			p.ReplyTarget(), p.ReplyPreferred(), p.ReplyRequired(), p.ReplyDone(),
			p.IsReply(), p.WasDelivered()};
	}
	void ApplyTo(BMessage& message) const
	{
		BMessage::Private p(&message);
		p.SetTarget(target, preferred);
		p.SetReply(replyTeam, replyPort, replyToken, replyPreferred);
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
	DeliveryState state = {};
	state.target = to.IsPreferredTarget() ? B_PREFERRED_TOKEN : to.Token();
	state.preferred = to.IsPreferredTarget();
	state.isReply = isReply;
	state.replyRequired = replyRequired;
	if (slotPort >= 0) {
		state.replyTeam = MessageRouter::CurrentTeam();
		state.replyPort = slotPort;
		state.replyToken = B_NULL_TOKEN;
		state.replyPreferred = false;
	} else if (replyTo.IsValid()) {
		BMessenger::Private back(const_cast<BMessenger&>(replyTo));
		state.replyTeam = back.Team();
		state.replyPort = back.Port();
		state.replyToken = back.IsPreferredTarget() ? B_PREFERRED_TOKEN : back.Token();
		state.replyPreferred = back.IsPreferredTarget();
	} else {
		// No return address, but the receiver still learns which team
		// sent the message (IsSourceRemote).
		state.replyTeam = MessageRouter::CurrentTeam();
		state.replyPort = -1;
		state.replyToken = B_NULL_TOKEN;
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

class MessageRouter::Impl {
public:
	struct LooperEntry {
		BLooper* looper;
		LooperQueue* queue;
	};

	std::mutex lock;
	int32 nextToken = 1;
	port_id nextPort = 1;
	std::unordered_map<int32, BHandler*> handlers;
	std::unordered_map<int32, BLooper*> handlerLoopers;
	std::unordered_map<port_id, LooperEntry> loopers;
	std::unordered_map<port_id, std::shared_ptr<ReplySlot>> slots;
	std::unordered_map<team_id, std::shared_ptr<Connection>> connections;

	std::mutex connectLock;

	// Reading without the I/O thread: one thread at a time.
	std::mutex directReader;

	// The I/O thread.
	bool ioRunning = false;
	int epollFD = -1;
	int wakeFD = -1;
	int listenFD = -1;
	std::map<int, std::shared_ptr<Connection>> watched;
	std::vector<std::shared_ptr<Connection>> pendingWatch;
	bool listenPending = false;

	// Publication.
	std::string entryPath;
	std::string socketPath;

	port_id NewPort()
	{
		std::lock_guard<std::mutex> guard(lock);
		return nextPort++;
	}

	std::shared_ptr<Connection> ConnectionFor(team_id team);
	void DropConnection(const std::shared_ptr<Connection>& connection);
	void Route(BMessage* message, int32 port);
	void FailSlotsOf(team_id team);
	status_t DeliverLocal(BMessage* message, port_id port);
	void Watch(const std::shared_ptr<Connection>& connection);
	void IOLoop();
	void HandleReadable(const std::shared_ptr<Connection>& connection);
	static int32 IOThreadEntry(void* impl);
};

MessageRouter& MessageRouter::Default()
{
	static MessageRouter* sRouter = new MessageRouter();
	return *sRouter;
}

MessageRouter::MessageRouter()
	:
	fImpl(new Impl())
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

port_id MessageRouter::RegisterLooper(BLooper* looper, LooperQueue* queue)
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	port_id port = fImpl->nextPort++;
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

status_t MessageRouter::Impl::DeliverLocal(BMessage* message, port_id port)
{
	std::shared_ptr<ReplySlot> slot;
	{
		std::lock_guard<std::mutex> guard(lock);
		auto looper = loopers.find(port);
		if (looper != loopers.end()) {
			if (looper->second.queue->Push(message))
				return B_OK;
			// The looper is quitting: the message is refused like one to
			// a port that is gone.
		} else {
			auto found = slots.find(port);
			if (found != slots.end()) {
				slot = found->second;
				slots.erase(found);
			}
		}
	}
	if (slot == NULL)
		return B_BAD_PORT_ID;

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

void MessageRouter::Impl::Route(BMessage* message, int32 port)
{
	if (DeliverLocal(message, port) == B_OK)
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

std::shared_ptr<Connection> MessageRouter::Impl::ConnectionFor(team_id team)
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
	std::shared_ptr<Connection> connection(raw);
	if (connection->PeerPID() != team)
		return NULL;

	bool watch;
	{
		std::lock_guard<std::mutex> guard(lock);
		connections[team] = connection;
		watch = ioRunning;
	}
	if (watch)
		Watch(connection);
	return connection;
}

void MessageRouter::Impl::DropConnection(const std::shared_ptr<Connection>& connection)
{
	team_id team = connection->PeerPID();
	{
		std::lock_guard<std::mutex> guard(lock);
		auto found = connections.find(team);
		if (found != connections.end() && found->second == connection)
			connections.erase(found);
	}
	FailSlotsOf(team);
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

	if (replyTo.IsValid() && replyTo.Team() == CurrentTeam())
		StartIOThread();
	std::shared_ptr<Connection> connection = fImpl->ConnectionFor(to.Team());
	if (connection == NULL)
		return B_BAD_PORT_ID;

	BMessage& outgoing = const_cast<BMessage&>(message);
	DeliveryState saved = DeliveryState::Of(outgoing);
	state.ApplyTo(outgoing);
	status_t status = connection->SendFrame(outgoing, to.Port(), timeout);
	saved.ApplyTo(outgoing);
	if (status == B_BUSTED_PIPE) {
		fImpl->DropConnection(connection);
		return B_BAD_PORT_ID;
	}
	return status;
}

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

	auto slot = std::make_shared<ReplySlot>();
	slot->peer = to.Team();
	port_id slotPort = fImpl->NewPort();
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		fImpl->slots[slotPort] = slot;
	}
	auto forgetSlot = [&]() {
		std::lock_guard<std::mutex> guard(fImpl->lock);
		fImpl->slots.erase(slotPort);
	};

	DeliveryState state = OutgoingState(target, BMessenger(), isReply, true, slotPort);
	std::shared_ptr<Connection> connection;
	status_t status;
	if (local) {
		BMessage* copy = new BMessage(message);
		state.ApplyTo(*copy);
		status = fImpl->DeliverLocal(copy, to.Port());
		if (status != B_OK) {
			BMessage::Private(copy).SetReplyRequired(false);
			delete copy;
		}
	} else {
		connection = fImpl->ConnectionFor(to.Team());
		if (connection == NULL)
			status = B_BAD_PORT_ID;
		else {
			BMessage& outgoing = const_cast<BMessage&>(message);
			DeliveryState saved = DeliveryState::Of(outgoing);
			state.ApplyTo(outgoing);
			status = connection->SendFrame(outgoing, to.Port(), deliveryTimeout);
			saved.ApplyTo(outgoing);
			if (status == B_BUSTED_PIPE) {
				fImpl->DropConnection(connection);
				status = B_BAD_PORT_ID;
			}
		}
	}
	if (status != B_OK) {
		forgetSlot();
		return status;
	}

	bigtime_t deadline = replyTimeout == B_INFINITE_TIMEOUT || replyTimeout < 0
		? B_INFINITE_TIMEOUT : system_time() + replyTimeout;

	// Without an I/O thread the waiting thread reads its connection itself,
	// one thread at a time; frames for others are routed as the I/O thread
	// would.
	while (!local) {
		std::unique_lock<std::mutex> reading(fImpl->directReader);
		{
			std::lock_guard<std::mutex> guard(fImpl->lock);
			if (fImpl->ioRunning)
				break;
		}
		{
			std::lock_guard<std::mutex> guard(slot->lock);
			if (slot->finished)
				break;
		}
		BMessage* incoming = new BMessage();
		int32 port = -1;
		bigtime_t left = deadline == B_INFINITE_TIMEOUT
			? B_INFINITE_TIMEOUT : std::max<bigtime_t>(0, deadline - system_time());
		status = connection->WaitForFrame(incoming, &port, NULL, left);
		if (status == B_OK) {
			fImpl->Route(incoming, port);
			continue;
		}
		delete incoming;
		if (status == B_TIMED_OUT) {
			forgetSlot();
			return B_TIMED_OUT;
		}
		fImpl->DropConnection(connection);
		break;
	}

	std::unique_lock<std::mutex> guard(slot->lock);
	auto finished = [&] { return slot->finished; };
	if (deadline == B_INFINITE_TIMEOUT)
		slot->done.wait(guard, finished);
	else if (!slot->done.wait_for(guard,
			std::chrono::microseconds(std::max<bigtime_t>(0, deadline - system_time())),
			finished)) {
		guard.unlock();
		forgetSlot();
		return B_TIMED_OUT;
	}

	if (slot->status != B_OK || slot->reply == NULL)
		return slot->status != B_OK ? slot->status : (status_t)B_ERROR;
	BMessage* answer = slot->reply;
	slot->reply = NULL;
	guard.unlock();

	DeliveryState received = DeliveryState::Of(*answer);
	*reply = *answer;
	received.wasDelivered = true;
	received.ApplyTo(*reply);
	// The obligation to answer, if the replier waits, moved to *reply.
	BMessage::Private(answer).SetReplyRequired(false);
	delete answer;
	return B_OK;
}

// #pragma mark - I/O thread

void MessageRouter::StartIOThread()
{
	std::lock_guard<std::mutex> reading(fImpl->directReader);
	std::vector<std::shared_ptr<Connection>> existing;
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		if (fImpl->ioRunning)
			return;
		fImpl->epollFD = epoll_create1(EPOLL_CLOEXEC);
		fImpl->wakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		if (fImpl->epollFD < 0 || fImpl->wakeFD < 0)
			return;
		struct epoll_event event = {};
		event.events = EPOLLIN;
		event.data.fd = fImpl->wakeFD;
		epoll_ctl(fImpl->epollFD, EPOLL_CTL_ADD, fImpl->wakeFD, &event);
		for (auto& entry : fImpl->connections)
			existing.push_back(entry.second);
		fImpl->ioRunning = true;
	}
	for (auto& connection : existing)
		fImpl->Watch(connection);
	thread_id thread = spawn_thread(Impl::IOThreadEntry, "messaging i/o",
		B_URGENT_DISPLAY_PRIORITY, fImpl);
	resume_thread(thread);
}

void MessageRouter::Impl::Watch(const std::shared_ptr<Connection>& connection)
{
	{
		std::lock_guard<std::mutex> guard(lock);
		pendingWatch.push_back(connection);
	}
	uint64_t one = 1;
	ssize_t written = write(wakeFD, &one, sizeof(one));
	(void)written;
}

int32 MessageRouter::Impl::IOThreadEntry(void* impl)
{
	static_cast<Impl*>(impl)->IOLoop();
	return 0;
}

void MessageRouter::Impl::HandleReadable(const std::shared_ptr<Connection>& connection)
{
	status_t readStatus = connection->ReadAvailable();
	while (true) {
		BMessage* message = new BMessage();
		int32 port = -1;
		status_t status = connection->NextFrame(message, &port, NULL);
		if (status == B_OK) {
			Route(message, port);
			continue;
		}
		delete message;
		if (status == B_BAD_DATA) {
			fprintf(stderr, "messaging: closing the connection to team %d: bad frame\n",
				(int)connection->PeerPID());
			readStatus = B_BAD_DATA;
		}
		break;
	}
	if (readStatus != B_OK) {
		epoll_ctl(epollFD, EPOLL_CTL_DEL, connection->FD(), NULL);
		{
			std::lock_guard<std::mutex> guard(lock);
			watched.erase(connection->FD());
		}
		DropConnection(connection);
	}
}

void MessageRouter::Impl::IOLoop()
{
	struct epoll_event events[32];
	while (true) {
		int count = epoll_wait(epollFD, events, 32, -1);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			fprintf(stderr, "messaging: epoll_wait failed: %s\n", strerror(errno));
			return;
		}
		for (int i = 0; i < count; i++) {
			int fd = events[i].data.fd;
			if (fd == wakeFD) {
				uint64_t value;
				ssize_t got = read(wakeFD, &value, sizeof(value));
				(void)got;
				std::vector<std::shared_ptr<Connection>> added;
				bool addListener = false;
				{
					std::lock_guard<std::mutex> guard(lock);
					added.swap(pendingWatch);
					addListener = listenPending;
					listenPending = false;
				}
				for (auto& connection : added) {
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP;
					event.data.fd = connection->FD();
					if (epoll_ctl(epollFD, EPOLL_CTL_ADD, connection->FD(), &event) == 0) {
						std::lock_guard<std::mutex> guard(lock);
						watched[connection->FD()] = connection;
					}
				}
				if (addListener && listenFD >= 0) {
					struct epoll_event event = {};
					event.events = EPOLLIN;
					event.data.fd = listenFD;
					epoll_ctl(epollFD, EPOLL_CTL_ADD, listenFD, &event);
				}
				continue;
			}
			if (fd == listenFD) {
				while (true) {
					int peer = -1;
					status_t accepted = AcceptPeer(listenFD, &peer);
					if (accepted == B_WOULD_BLOCK)
						break;
					if (accepted != B_OK) {
						if (accepted != B_PERMISSION_DENIED)
							break;
						continue;
					}
					auto connection = std::make_shared<Connection>(peer);
					{
						std::lock_guard<std::mutex> guard(lock);
						if (connections.find(connection->PeerPID()) == connections.end())
							connections[connection->PeerPID()] = connection;
						watched[connection->FD()] = connection;
					}
					struct epoll_event event = {};
					event.events = EPOLLIN | EPOLLRDHUP;
					event.data.fd = connection->FD();
					epoll_ctl(epollFD, EPOLL_CTL_ADD, connection->FD(), &event);
				}
				continue;
			}
			std::shared_ptr<Connection> connection;
			{
				std::lock_guard<std::mutex> guard(lock);
				auto found = watched.find(fd);
				if (found != watched.end())
					connection = found->second;
			}
			if (connection != NULL)
				HandleReadable(connection);
		}
	}
}

// #pragma mark - publication

std::string EscapeSignature(const char* signature)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string result;
	for (const char* c = signature; *c != '\0'; c++) {
		unsigned char byte = (unsigned char)*c;
		if (byte >= 'A' && byte <= 'Z')
			byte = (unsigned char)(byte - 'A' + 'a');
		if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.'
			|| byte == '+' || byte == '_' || byte == '-') {
			result += (char)byte;
		} else {
			result += '%';
			result += kHex[byte >> 4];
			result += kHex[byte & 0xf];
		}
	}
	return result;
}

status_t MessageRouter::Publish(const char* signature, port_id port)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string teams, apps;
	status_t status = RuntimeSubdirectory("teams", &teams);
	if (status == B_OK)
		status = RuntimeSubdirectory("apps", &apps);
	if (status != B_OK)
		return status;

	std::string socketPath = teams + "/" + std::to_string(CurrentTeam());
	int listener = -1;
	status = ListenAt(socketPath, &listener);
	if (status != B_OK)
		return status;

	std::string directory = apps + "/" + EscapeSignature(signature);
	if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
		close(listener);
		unlink(socketPath.c_str());
		return status_from_errno(errno);
	}
	std::string entry = directory + "/" + std::to_string(CurrentTeam());
	std::string temporary = entry + ".new";
	FILE* file = fopen(temporary.c_str(), "w");
	if (file == NULL) {
		close(listener);
		unlink(socketPath.c_str());
		return status_from_errno(errno);
	}
	fprintf(file, "%d\n%s\n", (int)port, signature);
	fclose(file);

	StartIOThread();
	{
		std::lock_guard<std::mutex> guard(fImpl->lock);
		fImpl->listenFD = listener;
		fImpl->listenPending = true;
		fImpl->socketPath = socketPath;
		fImpl->entryPath = entry;
	}
	uint64_t one = 1;
	ssize_t written = write(fImpl->wakeFD, &one, sizeof(one));
	(void)written;

	// Visible only once the socket listens.
	if (rename(temporary.c_str(), entry.c_str()) != 0) {
		status = status_from_errno(errno);
		unlink(temporary.c_str());
		return status;
	}
	return B_OK;
}

void MessageRouter::Unpublish()
{
	std::lock_guard<std::mutex> guard(fImpl->lock);
	if (!fImpl->entryPath.empty())
		unlink(fImpl->entryPath.c_str());
	if (!fImpl->socketPath.empty())
		unlink(fImpl->socketPath.c_str());
	fImpl->entryPath.clear();
	fImpl->socketPath.clear();
}

namespace {

struct AppEntry {
	team_id team;
	port_id port;
	std::string signature;
	struct timespec published;
};

bool ReadEntry(const std::string& path, AppEntry* entry)
{
	FILE* file = fopen(path.c_str(), "r");
	if (file == NULL)
		return false;
	char line[512];
	bool ok = false;
	if (fgets(line, sizeof(line), file) != NULL) {
		entry->port = (port_id)strtol(line, NULL, 10);
		if (fgets(line, sizeof(line), file) != NULL) {
			line[strcspn(line, "\n")] = '\0';
			entry->signature = line;
			ok = entry->port > 0;
		}
	}
	fclose(file);
	return ok;
}

// The live entries of one signature's directory; stale ones are removed.
std::vector<AppEntry> LiveEntries(const std::string& directory, const std::string& teams)
{
	std::vector<AppEntry> result;
	DIR* dir = opendir(directory.c_str());
	if (dir == NULL)
		return result;
	while (struct dirent* item = readdir(dir)) {
		char* end;
		long pid = strtol(item->d_name, &end, 10);
		if (*end != '\0' || pid <= 0)
			continue;
		std::string path = directory + "/" + item->d_name;
		std::string socket = teams + "/" + item->d_name;
		struct stat socketInfo, entryInfo;
		bool alive = MessageRouter::IsTeamAlive((team_id)pid)
			&& stat(socket.c_str(), &socketInfo) == 0 && stat(path.c_str(), &entryInfo) == 0;
		AppEntry entry;
		if (!alive || !ReadEntry(path, &entry)) {
			unlink(path.c_str());
			if (!MessageRouter::IsTeamAlive((team_id)pid))
				unlink(socket.c_str());
			continue;
		}
		entry.team = (team_id)pid;
		entry.published = entryInfo.st_mtim;
		result.push_back(entry);
	}
	closedir(dir);
	return result;
}

bool EarlierThan(const struct timespec& a, const struct timespec& b)
{
	return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

}  // namespace

status_t MessageRouter::FindApplication(const char* signature, team_id team,
	BMessenger* messenger)
{
	if (signature == NULL || signature[0] == '\0')
		return B_BAD_VALUE;
	std::string teams, apps;
	if (RuntimeSubdirectory("teams", &teams) != B_OK
		|| RuntimeSubdirectory("apps", &apps) != B_OK)
		return B_NAME_NOT_FOUND;

	std::vector<AppEntry> entries = LiveEntries(apps + "/" + EscapeSignature(signature), teams);
	const AppEntry* best = NULL;
	for (const AppEntry& entry : entries) {
		if (team >= 0 && entry.team != team)
			continue;
		if (best == NULL || EarlierThan(entry.published, best->published))
			best = &entry;
	}
	if (best == NULL)
		return team >= 0 ? (status_t)B_BAD_TEAM_ID : (status_t)B_NAME_NOT_FOUND;
	BMessenger::Private(messenger).SetTo(best->team, best->port, B_PREFERRED_TOKEN, true);
	return B_OK;
}

std::string MessageRouter::SignatureOf(team_id team)
{
	std::string teams, apps;
	if (RuntimeSubdirectory("teams", &teams) != B_OK
		|| RuntimeSubdirectory("apps", &apps) != B_OK)
		return "";
	DIR* dir = opendir(apps.c_str());
	if (dir == NULL)
		return "";
	std::string result;
	while (struct dirent* item = readdir(dir)) {
		if (item->d_name[0] == '.')
			continue;
		for (const AppEntry& entry : LiveEntries(apps + "/" + item->d_name, teams)) {
			if (entry.team == team)
				result = entry.signature;
		}
	}
	closedir(dir);
	return result;
}

}  // namespace BPrivate

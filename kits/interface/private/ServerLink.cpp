/*
 * Runs the team's end of the display server's socket: one reader thread takes in frames while
 * other threads send. A request registers a Waiter under its serial before it is sent; the reader
 * fills that Waiter and wakes the requester through fChanged, while events go to their window's
 * handler or to fEvents. fLock guards this shared state and is released for sending, joining the
 * reader and running handlers; fDeliveryLock, taken before it, keeps events in order. A broken
 * link stays unusable until Disconnect and a new Connect. The static helpers for buffers and
 * shared data use no link state.
 */
#include "ServerLink.h"

#include "Connection.h"
#include "RuntimeDirectory.h"
#include "ServerProtocol.h"

#include <AppDefs.h>
#include <OS.h>
#include <SharedMemory.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace BPrivate {

ServerLink::ServerLink() :
	fStatus(B_NO_INIT),
	fServerQuitting(false),
	fNextSerial(1),
	fDragSession(0)
{
}

ServerLink::~ServerLink()
{
	// The reader runs on this object, so it must have ended before the members go.
	Disconnect();
}

ServerLink* ServerLink::Default()
{
	static ServerLink sLink;
	// A broken link still holds its connection, for which Connect would answer B_BUSY, so
	// Disconnect clears it first and drops the window handlers with it. A failed Connect is tried
	// again on the next call.
	if (sLink.InitCheck() != B_OK) {
		sLink.Disconnect();
		sLink.Connect(NULL);
	}
	return &sLink;
}

status_t ServerLink::DefaultPath(std::string* path)
{
	const char* fromEnvironment = getenv("DESKNOTE_DISPLAY");
	// An empty variable counts as unset.
	if (fromEnvironment != NULL && fromEnvironment[0] != '\0') {
		*path = fromEnvironment;
		return B_OK;
	}
	std::string directory;
	status_t status = RuntimeDirectory(&directory);
	if (status != B_OK)
		return status;
	*path = directory + "/display";
	return B_OK;
}

status_t ServerLink::Connect(const char* path)
{
	std::string where;
	if (path == NULL) {
		status_t status = DefaultPath(&where);
		if (status != B_OK)
			return status;
	} else
		where = path;

	std::lock_guard<std::mutex> lock(fLock);
	if (fConnection != NULL)
		return B_BUSY;
	Connection* connection = NULL;
	status_t status = Connection::Connect(where.c_str(), &connection);
	if (status != B_OK)
		return status;
	// The server's replies carry whole captures' descriptors, not pixels,
	// so frames stay small; the limit only guards against a broken peer.
	connection->SetFrameLimit(4 * 1024 * 1024);
	fConnection.reset(connection);
	fStatus = B_OK;
	// Sessions are numbered per server.
	fDragSession = 0;
	fDragData.clear();
	// The thread is created suspended and first runs at resume_thread, after fReader and the drag
	// state are set.
	fReader = spawn_thread(&ServerLink::_ReadEntry, "server link", B_DISPLAY_PRIORITY, this);
	if (fReader < 0) {
		fConnection.reset();
		fStatus = B_NO_INIT;
		return B_NO_MORE_THREADS;
	}
	resume_thread(fReader);
	return B_OK;
}

status_t ServerLink::InitCheck() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fStatus;
}

void ServerLink::Disconnect()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fConnection == NULL)
			return;
		// Wakes the reader, which then fails every waiter.
		shutdown(fConnection->FD(), SHUT_RDWR);
	}
	// Must run without fLock: the reader takes it in _Fail on its way out, and joining it with the
	// lock held would never end.
	if (fReader >= 0) {
		status_t ignored;
		wait_for_thread(fReader, &ignored);
		fReader = -1;
	}
	std::lock_guard<std::mutex> lock(fLock);
	fConnection.reset();
	fStatus = B_NO_INIT;
	fHandlers.clear();
	fEvents.clear();
}

void ServerLink::_Fail(status_t status)
{
	std::lock_guard<std::mutex> lock(fLock);
	fStatus = status;
	// Waiters already done keep their reply and status, so a reply that came before the break can
	// still be collected with WaitForReply.
	for (auto& entry : fWaiters) {
		if (!entry.second->done) {
			entry.second->done = true;
			entry.second->status = status;
		}
	}
	fChanged.notify_all();
}

int32 ServerLink::_ReadEntry(void* link)
{
	static_cast<ServerLink*>(link)->_Read();
	return 0;
}

void ServerLink::_Read()
{
	std::shared_ptr<Connection> connection;
	{
		std::lock_guard<std::mutex> lock(fLock);
		connection = fConnection;
	}
	while (true) {
		BMessage message;
		std::vector<int> fds;
		status_t status = connection->WaitForFrame(&message, NULL, &fds, B_INFINITE_TIMEOUT);
		if (status != B_OK) {
			_Fail(status == B_BAD_DATA || status == B_BUSTED_PIPE ? B_BUSTED_PIPE : status);
			return;
		}

		std::unique_lock<std::mutex> lock(fLock);
		if (message.what == DS_REPLY) {
			int32 serial = -1;
			message.FindInt32(DS_SERIAL, &serial);
			auto found = fWaiters.find(serial);
			if (found == fWaiters.end() || found->second->done) {
				// Its requester gave up waiting.
				for (int fd : fds)
					close(fd);
				continue;
			}
			Waiter* waiter = found->second.get();
			waiter->reply = message;
			waiter->fds = fds;
			int32 replyStatus = B_BAD_REPLY;
			message.FindInt32(DS_STATUS, &replyStatus);
			waiter->status = replyStatus;
			waiter->done = true;
			// Requesters and NextEvent share fChanged, each with its own condition; waking just
			// one thread could pick the wrong one.
			fChanged.notify_all();
			continue;
		}

		if (message.what == DS_SERVER_QUITTING) {
			fServerQuitting.store(true, std::memory_order_release);
			continue;
		}
		_AttachDragData(message, fds);
		for (int fd : fds) {
			if (fd >= 0)
				close(fd);
		}
		int32 window = -1;
		message.FindInt32(DS_WINDOW, &window);
		// fLock is given up and taken again so that both locks are taken in SetEventHandler's
		// order; the reverse could deadlock. The handler is looked up only after that, so an event
		// arriving while SetEventHandler hands out early ones waits its turn and then finds the
		// new handler.
		lock.unlock();
		std::lock_guard<std::recursive_mutex> delivery(fDeliveryLock);
		lock.lock();
		auto handler = fHandlers.find(window);
		if (handler != fHandlers.end() && handler->second) {
			// A copy, since RemoveEventHandler may erase the map entry during the call.
			EventHandler call = handler->second;
			lock.unlock();
			call(message);
			continue;
		}
		if (fEvents.size() >= kEventQueueLimit)
			fEvents.pop_front();
		fEvents.push_back(message);
		fChanged.notify_all();
	}
}

// Events of a drag session: the first one the team gets brings the message
// as a descriptor; the others only name the session.
void ServerLink::_AttachDragData(BMessage& event, std::vector<int>& fds)
{
	int32 session;
	if (event.FindInt32(DS_DRAG_SESSION, &session) != B_OK || session <= 0
		|| (event.what != B_MOUSE_MOVED && event.what != DS_MESSAGE_DROPPED))
		return;
	if (!fds.empty()) {
		std::string data;
		int fd = fds[0];
		// ReadSharedData closes the descriptor whether or not it succeeds; -1 keeps the reader's
		// cleanup loop from closing that number a second time.
		fds[0] = -1;
		if (ReadSharedData(fd, DS_MAX_DRAG_DATA, &data) == B_OK) {
			fDragSession = session;
			fDragData.swap(data);
		}
	}
	// If the data of session 4 could not be read, fDragSession may still be 3 here, and the event
	// goes on without DS_DRAG_DATA rather than with the wrong message.
	if (session != fDragSession || fDragData.empty())
		return;
	event.AddData(DS_DRAG_DATA, B_RAW_TYPE, fDragData.data(), (ssize_t)fDragData.size());
	if (event.what == DS_MESSAGE_DROPPED) {
		// The session is over.
		fDragSession = 0;
		std::string().swap(fDragData);
	}
}

// Registers a waiter for the request's reply and sends it.
status_t ServerLink::_SendRequest(BMessage& request, const int* fds, int count,
	std::shared_ptr<Waiter>* _waiter, int32* _serial)
{
	std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
	int32 serial;
	std::shared_ptr<Connection> connection;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// Checked under the lock that _Fail takes: a request is either refused here or registered
		// in time for _Fail to end its wait.
		if (fStatus != B_OK)
			return fStatus;
		serial = fNextSerial++;
		if (fNextSerial <= 0)
			fNextSerial = 1;
		// Registered before sending, as the reply may arrive before SendFrame returns.
		fWaiters[serial] = waiter;
		// The shared pointer keeps the connection alive for a send outside fLock. A full socket
		// may block that send, and the reader needs fLock to go on meanwhile.
		connection = fConnection;
	}
	// A reused request still holds its last serial; AddInt32 alone would append a second value
	// behind it.
	request.RemoveName(DS_SERIAL);
	request.AddInt32(DS_SERIAL, serial);
	status_t status = connection->SendFrame(request, 0, kDefaultTimeout, fds, count);
	if (status != B_OK) {
		std::lock_guard<std::mutex> lock(fLock);
		fWaiters.erase(serial);
		return status;
	}
	*_waiter = waiter;
	*_serial = serial;
	return B_OK;
}

// Waits with fLock held (through lock) until the waiter is done, at most
// timeout from start.
status_t ServerLink::_Wait(std::unique_lock<std::mutex>& lock, const Waiter& waiter,
	bigtime_t start, bigtime_t timeout)
{
	auto ready = [&waiter] { return waiter.done; };
	if (timeout == B_INFINITE_TIMEOUT)
		fChanged.wait(lock, ready);
	else {
		// Time spent sending counts: with a timeout of 30 s and 2 s gone, 28 s are left. Past the
		// limit this is 0, which still accepts a reply already there.
		bigtime_t left = std::max<bigtime_t>(0, timeout - (system_time() - start));
		if (!fChanged.wait_for(lock, std::chrono::microseconds(left), ready))
			return B_TIMED_OUT;
	}
	return waiter.status;
}

status_t ServerLink::Request(BMessage& request, BMessage* reply, const int* fdsIn, int nIn,
	std::vector<int>* fdsOut, bigtime_t timeout)
{
	bigtime_t start = system_time();
	std::shared_ptr<Waiter> waiter;
	int32 serial;
	status_t status = _SendRequest(request, fdsIn, nIn, &waiter, &serial);
	if (status != B_OK)
		return status;
	std::unique_lock<std::mutex> lock(fLock);
	status = _Wait(lock, *waiter, start, timeout);
	// Erased after a timeout as well: the reader then finds no waiter for a late reply and closes
	// its descriptors.
	fWaiters.erase(serial);
	if (reply != NULL && waiter->done)
		*reply = waiter->reply;
	for (int fd : waiter->fds) {
		if (fdsOut != NULL)
			fdsOut->push_back(fd);
		else
			close(fd);
	}
	waiter->fds.clear();
	return status;
}

status_t ServerLink::Post(BMessage& request, int32* serial, const int* fds, int count)
{
	std::shared_ptr<Waiter> waiter;
	// The map's pointer keeps the Waiter alive when this local one goes.
	return _SendRequest(request, fds, count, &waiter, serial);
}

status_t ServerLink::WaitForReply(int32 serial, BMessage* reply, bigtime_t timeout)
{
	bigtime_t start = system_time();
	std::unique_lock<std::mutex> lock(fLock);
	auto found = fWaiters.find(serial);
	if (found == fWaiters.end())
		return B_BAD_VALUE;
	std::shared_ptr<Waiter> waiter = found->second;
	status_t status = _Wait(lock, *waiter, start, timeout);
	fWaiters.erase(serial);
	if (reply != NULL && waiter->done)
		*reply = waiter->reply;
	for (int fd : waiter->fds)
		close(fd);
	waiter->fds.clear();
	return status;
}

void ServerLink::ForgetReply(int32 serial)
{
	std::lock_guard<std::mutex> lock(fLock);
	auto found = fWaiters.find(serial);
	if (found == fWaiters.end())
		return;
	for (int fd : found->second->fds)
		close(fd);
	fWaiters.erase(found);
}

status_t ServerLink::Send(const BMessage& message, const int* fds, int count)
{
	std::shared_ptr<Connection> connection;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fStatus != B_OK)
			return fStatus;
		connection = fConnection;
	}
	return connection->SendFrame(message, 0, kDefaultTimeout, fds, count);
}

void ServerLink::SetEventHandler(int32 window, EventHandler handler)
{
	// Held until the early events are delivered, so newer ones from the reader stay behind them.
	// With an empty handler, it makes the call wait until a handler running on another thread has
	// returned.
	std::lock_guard<std::recursive_mutex> delivery(fDeliveryLock);
	std::vector<BMessage> early;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!handler) {
			fHandlers.erase(window);
			return;
		}
		fHandlers[window] = handler;
		for (auto event = fEvents.begin(); event != fEvents.end();) {
			if (event->FindInt32(DS_WINDOW) == window) {
				early.push_back(*event);
				event = fEvents.erase(event);
			} else
				++event;
		}
	}
	for (BMessage& event : early)
		handler(event);
}

void ServerLink::RemoveEventHandler(int32 window)
{
	// Does not take fDeliveryLock, so a handler call already in progress may still finish after
	// this returns.
	std::lock_guard<std::mutex> lock(fLock);
	fHandlers.erase(window);
}

status_t ServerLink::NextEvent(BMessage* event, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
	auto ready = [this] { return !fEvents.empty() || fStatus != B_OK; };
	if (timeout == B_INFINITE_TIMEOUT)
		fChanged.wait(lock, ready);
	else if (!fChanged.wait_for(lock,
				 std::chrono::microseconds(std::max<bigtime_t>(0, timeout)), ready))
		return B_TIMED_OUT;
	// Queued events are given out before the break is reported, so those that came before it are
	// not lost.
	if (fEvents.empty())
		return fStatus == B_NO_INIT ? (status_t)B_NO_INIT : (status_t)B_BUSTED_PIPE;
	*event = fEvents.front();
	fEvents.pop_front();
	return B_OK;
}

status_t ServerLink::CreateBuffer(int32 width, int32 height, Buffer* buffer)
{
	*buffer = Buffer();
	if (width < 1 || height < 1 || width > DS_MAX_DIMENSION || height > DS_MAX_DIMENSION)
		return B_BAD_VALUE;
	// Rows are packed: 100 x 50 pixels give a stride of 400 and 20000 bytes.
	int32 stride = width * 4;
	size_t size = (size_t)stride * height;
	int fd = -1;
	// The seal keeps the file from being cut short under a mapping, where touching a lost page
	// would raise SIGBUS.
	if (BPrivate::CreateSharedMemory("desknote-window", size, F_SEAL_SHRINK, &fd) != B_OK)
		return B_NO_MEMORY;
	void* bits = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (bits == MAP_FAILED) {
		close(fd);
		return B_NO_MEMORY;
	}
	buffer->fd = fd;
	buffer->width = width;
	buffer->height = height;
	buffer->stride = stride;
	buffer->bits = (uint32*)bits;
	return B_OK;
}

void ServerLink::ReleaseBuffer(Buffer* buffer)
{
	// The reset at the end leaves bits NULL and fd -1, so a second call on the same buffer does
	// nothing.
	if (buffer->bits != NULL)
		munmap(buffer->bits, (size_t)buffer->stride * buffer->height);
	if (buffer->fd >= 0)
		close(buffer->fd);
	*buffer = Buffer();
}

status_t ServerLink::MapBuffer(int fd, int32 width, int32 height, int32 stride, Buffer* buffer)
{
	*buffer = Buffer();
	struct stat info;
	// The size is checked before mapping because pages past the file's end cannot be touched. Rows
	// may be padded, but 100 pixels need a stride of at least 400.
	if (fd < 0 || width < 1 || height < 1 || width > DS_MAX_DIMENSION
		|| height > DS_MAX_DIMENSION || stride < width * 4 || fstat(fd, &info) != 0
		|| !S_ISREG(info.st_mode) || (size_t)info.st_size < (size_t)stride * height) {
		if (fd >= 0)
			close(fd);
		return B_BAD_VALUE;
	}
	// With MAP_PRIVATE, writes go to this process's own copies of the pages and never reach the
	// file.
	void* bits = mmap(NULL, (size_t)stride * height, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd,
		0);
	if (bits == MAP_FAILED) {
		close(fd);
		return B_NO_MEMORY;
	}
	buffer->fd = fd;
	buffer->width = width;
	buffer->height = height;
	buffer->stride = stride;
	buffer->bits = (uint32*)bits;
	return B_OK;
}

status_t ServerLink::CreateSealedData(const void* bytes, size_t size, int* _fd)
{
	*_fd = -1;
	if (bytes == NULL || size == 0)
		return B_BAD_VALUE;
	int fd = -1;
	if (BPrivate::CreateSealedCopy("desknote-data", bytes, size, &fd) != B_OK)
		return B_NO_MEMORY;
	*_fd = fd;
	return B_OK;
}

status_t ServerLink::CreateSealedMessage(const BMessage& message, int* fd, int64* _size)
{
	*fd = -1;
	ssize_t size = message.FlattenedSize();
	// A negative size is the error code itself.
	if (size < 0)
		return (status_t)size;
	std::vector<char> flat((size_t)size);
	status_t status = message.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	*_size = size;
	return CreateSealedData(flat.data(), flat.size(), fd);
}

status_t ServerLink::ReadSharedData(int fd, size_t limit, std::string* bytes)
{
	struct stat info;
	// The limit is checked before the string is allocated.
	if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0
		|| (uint64)info.st_size > limit) {
		if (fd >= 0)
			close(fd);
		return B_BAD_VALUE;
	}
	std::string read((size_t)info.st_size, '\0');
	size_t done = 0;
	while (done < read.size()) {
		// Reads at explicit offsets, since a descriptor received over a socket shares its file
		// position with the sender's.
		ssize_t result = pread(fd, &read[done], read.size() - done, (off_t)done);
		if (result < 0 && errno == EINTR)
			continue;
		if (result <= 0)
			break;
		done += (size_t)result;
	}
	close(fd);
	// A file that ended early leaves done short; *bytes is then untouched.
	if (done != read.size())
		return B_IO_ERROR;
	bytes->swap(read);
	return B_OK;
}

}  // namespace BPrivate

// Frames of flattened messages over a Unix-domain stream socket.

#include "Connection.h"

#include <Message.h>
#include <OS.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace BPrivate {

namespace {

// Carries messages as frames: a 12-byte header with payload size, port and descriptor count, then
// the flattened message, with file descriptors passed as SCM_RIGHTS data. Incoming bytes collect
// in fInBuffer and descriptors in fInFDs through _Read(), and NextFrame() takes both from the
// front; this side has no lock, so one thread at a time may read. Senders share fOutQueue under
// fWriteLock. What the socket does not take at once is written later by Flush() or, without a
// flusher, by the sender itself. A failed write or Shutdown() sets fBroken, which ends sending for
// good.
const size_t kHeaderSize = 12;
// Sizes the control buffers of both directions; a receiver with a lower value than its sender
// would lose descriptors.
const uint32 kMaxFDsPerFrame = 16;
const size_t kReadChunk = 64 * 1024;
// Frames up to this size (header included) are built on the stack.
const size_t kSmallFrameSize = 2048;
// A read buffer that grew past this for a big frame is given back once it
// is empty.
const size_t kKeptBufferSize = 1024 * 1024;

// Fixed little-endian order, whatever the processor: 300 becomes 2c 01 00 00.
void WriteUInt32(char* where, uint32 value)
{
	where[0] = (char)(value & 0xff);
	where[1] = (char)((value >> 8) & 0xff);
	where[2] = (char)((value >> 16) & 0xff);
	where[3] = (char)((value >> 24) & 0xff);
}

uint32 ReadUInt32(const char* where)
{
	// Plain char may be signed, and a byte such as 0xff would then spread its sign over the upper
	// bits.
	const unsigned char* bytes = reinterpret_cast<const unsigned char*>(where);
	return (uint32)bytes[0] | ((uint32)bytes[1] << 8) | ((uint32)bytes[2] << 16)
		| ((uint32)bytes[3] << 24);
}

int PollTimeout(bigtime_t deadline)
{
	if (deadline == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = deadline - system_time();
	if (left <= 0)
		return 0;
	// Rounds up to whole milliseconds: 1500 microseconds give 2, and 1 gives 1 instead of a zero
	// that would make the caller spin.
	return (int)((left + 999) / 1000);
}

// Turns a timeout into a fixed point in time, so that repeated waits share one allowance. Negative
// values mean forever, as do those whose sum would overflow.
bigtime_t Deadline(bigtime_t timeout)
{
	if (timeout == B_INFINITE_TIMEOUT || timeout < 0)
		return B_INFINITE_TIMEOUT;
	bigtime_t now = system_time();
	if (timeout > B_INFINITE_TIMEOUT - now)
		return B_INFINITE_TIMEOUT;
	return now + timeout;
}

}  // namespace

// Takes over the descriptor, which the destructor closes.
Connection::Connection(int fd) :
	fFD(fd),
	fPeerUID((uid_t)-1),
	fPeerPID(-1),
	fFrameLimit(64 * 1024 * 1024),
	fQueueLimit(8 * 1024 * 1024),
	fHasFlusher(false),
	fInCapacity(0),
	fInStart(0),
	fInEnd(0),
	fBlocking(false),
	fQueuedBytes(0),
	fBroken(false)
{
	// The socket itself blocks: every read and write passes MSG_DONTWAIT,
	// except the read of a thread that waits without a timeout.
	int flags = fcntl(fd, F_GETFL);
	// Stays false if the socket cannot be made blocking; WaitForFrame() then uses poll() even
	// without a timeout.
	fBlocking = flags >= 0
		&& ((flags & O_NONBLOCK) == 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
	fcntl(fd, F_SETFD, FD_CLOEXEC);

	struct ucred credentials;
	socklen_t length = sizeof(credentials);
	// If this fails the user id stays -1, which Connect() refuses because it matches no real user.
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) {
		fPeerUID = credentials.uid;
		fPeerPID = credentials.pid;
	}
}

Connection::~Connection()
{
	// Descriptors received but never taken, and duplicates queued but never sent, still belong to
	// the connection.
	for (int fd : fInFDs)
		close(fd);
	for (OutFrame& frame : fOutQueue) {
		for (int fd : frame.fds)
			close(fd);
	}
	close(fFD);
}

status_t Connection::ReadAvailable()
{
	return _Read(false);
}

// B_OK means only that the connection is still good, not that a frame or even a byte arrived. With
// wait set, the first recvmsg() may sleep.
status_t Connection::_Read(bool wait)
{
	for (bool first = true;; first = false) {
		// One turn: once a chunk left a complete frame buffered, the rest
		// waits in the socket until that frame has been taken.
		if (!first && HasFrame())
			return B_OK;
		// Never hold more than one frame's worth of unread bytes.
		size_t pending = fInEnd - fInStart;
		if (pending > fFrameLimit + kHeaderSize)
			return B_OK;

		// Moves the unread bytes to the front only once at least half of the used part has been
		// consumed, which keeps copying rare. The ranges can overlap by a byte (start 50, end 101,
		// 51 bytes pending), hence memmove().
		if (fInStart > 0 && fInStart >= fInEnd / 2) {
			memmove(fInBuffer.get(), fInBuffer.get() + fInStart, pending);
			fInEnd = pending;
			fInStart = 0;
		}
		// The buffer only grows here, and is never cleared: the kernel
		// writes only what it received, so untouched room costs nothing.
		if (fInCapacity < fInEnd + kReadChunk) {
			size_t capacity = std::max(fInEnd + kReadChunk, fInCapacity * 2);
			std::unique_ptr<char[]> grown(new char[capacity]);
			if (fInEnd > 0)
				memcpy(grown.get(), fInBuffer.get(), fInEnd);
			fInBuffer = std::move(grown);
			fInCapacity = capacity;
		}

		struct iovec vector = {fInBuffer.get() + fInEnd, kReadChunk};
		char control[CMSG_SPACE(sizeof(int) * kMaxFDsPerFrame)];
		struct msghdr header = {};
		header.msg_iov = &vector;
		header.msg_iovlen = 1;
		header.msg_control = control;
		header.msg_controllen = sizeof(control);

		ssize_t received = recvmsg(fFD, &header, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
		// Cleared even when a signal interrupts the sleep: the retry does not block, and
		// WaitForFrame() comes back if nothing was there.
		wait = false;
		if (received < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_OK;
			if (errno == ECONNRESET || errno == EPIPE)
				return B_BUSTED_PIPE;
			return status_from_errno(errno);
		}
		fInEnd += (size_t)received;

		for (struct cmsghdr* message = CMSG_FIRSTHDR(&header); message != NULL;
			 message = CMSG_NXTHDR(&header, message)) {
			if (message->cmsg_level != SOL_SOCKET || message->cmsg_type != SCM_RIGHTS)
				continue;
			size_t count = (message->cmsg_len - CMSG_LEN(0)) / sizeof(int);
			const int* fds = reinterpret_cast<const int*>(CMSG_DATA(message));
			// Kept in order of arrival; NextFrame() assigns them to frames purely by each header's
			// count.
			for (size_t i = 0; i < count; i++)
				fInFDs.push_back(fds[i]);
		}
		// The kernel dropped descriptors that did not fit, so counts and frames would no longer
		// match.
		if ((header.msg_flags & MSG_CTRUNC) != 0)
			return B_BAD_DATA;
		if (fInFDs.size() > kMaxFDsPerFrame * 4)
			return B_BAD_DATA;
		if (received == 0)
			return B_BUSTED_PIPE;
		// A short read is taken to mean the socket is drained, which saves a call; anything left
		// is found by the next read.
		if ((size_t)received < kReadChunk)
			return B_OK;
	}
}

bool Connection::HasFrame() const
{
	size_t available = fInEnd - fInStart;
	if (available < kHeaderSize)
		return false;
	const char* header = fInBuffer.get() + fInStart;
	uint32 length = ReadUInt32(header);
	// A header beyond the limits counts as a frame, so that NextFrame() gets to report it instead
	// of the reader waiting for its payload.
	if (length > fFrameLimit || ReadUInt32(header + 8) > kMaxFDsPerFrame)
		return true;
	return available >= kHeaderSize + length;
}

// The payload size as the header states it, unchecked and possibly before the payload is here; 0
// while the header is incomplete.
size_t Connection::NextFrameLength() const
{
	if (fInEnd - fInStart < kHeaderSize)
		return 0;
	return ReadUInt32(fInBuffer.get() + fInStart);
}

status_t Connection::NextFrame(BMessage* message, int32* port, std::vector<int>* fds)
{
	size_t available = fInEnd - fInStart;
	if (available < kHeaderSize)
		return B_WOULD_BLOCK;

	const char* header = fInBuffer.get() + fInStart;
	uint32 length = ReadUInt32(header);
	int32 framePort = (int32)ReadUInt32(header + 4);
	uint32 fdCount = ReadUInt32(header + 8);
	// Nothing is consumed, so the error repeats: without a believable length the start of the next
	// frame cannot be found.
	if (length > fFrameLimit || fdCount > kMaxFDsPerFrame)
		return B_BAD_DATA;
	if (available < kHeaderSize + length)
		return B_WOULD_BLOCK;
	// The sender attaches descriptors to a frame's first bytes, so they must be here once the
	// frame is complete.
	if (fInFDs.size() < fdCount)
		return B_BAD_DATA;

	std::vector<int> frameFDs;
	if (fdCount > 0) {
		frameFDs.assign(fInFDs.begin(), fInFDs.begin() + fdCount);
		fInFDs.erase(fInFDs.begin(), fInFDs.begin() + fdCount);
	}

	status_t status = message->Unflatten(header + kHeaderSize, (ssize_t)length);
	// Consumed even if unflattening failed, to keep the next frame aligned, but only after it,
	// since header points into this buffer.
	fInStart += kHeaderSize + length;
	if (fInStart == fInEnd) {
		fInStart = 0;
		fInEnd = 0;
		if (fInCapacity > kKeptBufferSize) {
			fInBuffer.reset();
			fInCapacity = 0;
		}
	}

	// Descriptors pass to the caller only on success and with a vector to hold them; otherwise
	// they are closed here.
	if (status != B_OK || fds == NULL) {
		for (int fd : frameFDs)
			close(fd);
		if (status != B_OK)
			return B_BAD_DATA;
	} else
		fds->insert(fds->end(), frameFDs.begin(), frameFDs.end());
	if (port != NULL)
		*port = framePort;
	return B_OK;
}

// A frame already buffered is returned without touching the socket, so a timeout of 0 still
// delivers it.
status_t Connection::WaitForFrame(BMessage* message, int32* port, std::vector<int>* fds,
	bigtime_t timeout)
{
	bigtime_t deadline = Deadline(timeout);
	while (true) {
		status_t status = NextFrame(message, port, fds);
		if (status != B_WOULD_BLOCK)
			return status;

		if (deadline == B_INFINITE_TIMEOUT && fBlocking)
			// One call that sleeps until bytes come, instead of poll()
			// and a read.
			status = _Read(true);
		else {
			struct pollfd descriptor = {fFD, POLLIN, 0};
			int result = poll(&descriptor, 1, PollTimeout(deadline));
			if (result < 0) {
				if (errno == EINTR)
					continue;
				return status_from_errno(errno);
			}
			if (result == 0)
				return B_TIMED_OUT;
			status = ReadAvailable();
		}
		if (status != B_OK) {
			// Frames that arrived before the end still count.
			status_t next = NextFrame(message, port, fds);
			return next == B_WOULD_BLOCK ? status : next;
		}
	}
}

// With a flusher this does not wait: the frame is sent or queued, or B_WOULD_BLOCK reports a full
// queue.
status_t Connection::QueueFrame(const BMessage& message, int32 port, const int* fds,
	int fdCount)
{
	return SendFrame(message, port, 0, fds, fdCount);
}

status_t Connection::SendFrame(const BMessage& message, int32 port, bigtime_t timeout,
	const int* fds, int fdCount)
{
	return _SendFrame(message, BMessage::Private(&message).OwnAddress(), port, timeout, fds,
		fdCount);
}

status_t Connection::SendFrame(const BMessage& message,
	const BMessage::Private::Address& address, int32 port, bigtime_t timeout)
{
	return _SendFrame(message, address, port, timeout, NULL, 0);
}

// B_OK means the frame was sent or sits in the queue, perhaps partly written. The caller keeps its
// own descriptors in every case.
status_t Connection::_SendFrame(const BMessage& message,
	const BMessage::Private::Address& address, int32 port, bigtime_t timeout, const int* fds,
	int fdCount)
{
	if (fdCount < 0 || (uint32)fdCount > kMaxFDsPerFrame || (fdCount > 0 && fds == NULL))
		return B_BAD_VALUE;
	BMessage::Private flattener(&message);
	ssize_t size = flattener.FlattenedSize(address);
	if (size < 0)
		return (status_t)size;
	if ((size_t)size > fFrameLimit)
		return B_BAD_VALUE;

	// A small frame is flattened on the stack: most leave at once and never
	// need a buffer of their own.
	size_t frameSize = kHeaderSize + (size_t)size;
	char small[kSmallFrameSize];
	OutFrame frame;
	char* bytes = small;
	if (frameSize > sizeof(small)) {
		frame.bytes.resize(frameSize);
		bytes = frame.bytes.data();
	}
	WriteUInt32(bytes, (uint32)size);
	WriteUInt32(bytes + 4, (uint32)port);
	WriteUInt32(bytes + 8, (uint32)fdCount);
	status_t status = flattener.Flatten(address, bytes + kHeaderSize, size);
	if (status != B_OK)
		return status;
	// Duplicates let a queued frame outlive the caller's descriptors.
	for (int i = 0; i < fdCount; i++) {
		int copy = fcntl(fds[i], F_DUPFD_CLOEXEC, 0);
		if (copy < 0) {
			for (int fd : frame.fds)
				close(fd);
			return status_from_errno(errno);
		}
		frame.fds.push_back(copy);
	}

	std::unique_lock<std::mutex> guard(fWriteLock);
	// Frames with descriptors take the queue even when it is empty, because only
	// _WriteQueueLocked() can attach them.
	if (!fBroken && fOutQueue.empty() && fdCount == 0) {
		// Nothing waits before it: written now, and queued only for what
		// the socket did not take.
		size_t sent = 0;
		status = _WriteNowLocked(bytes, frameSize, &sent);
		if (status != B_OK || sent == frameSize)
			return status;
		// The rest has to follow, or the peer would read the next frame as part of this one.
		frame.written = sent;
	}
	if (bytes == small)
		frame.bytes.assign(small, small + frameSize);

	bigtime_t deadline = Deadline(timeout);
	// An empty queue accepts a frame of any permitted size. With the 8 MiB limit, 5 MiB queued and
	// 4 MiB more must wait, but 20 MiB into an empty queue is taken. A frame partly written above
	// therefore never waits or gets dropped here.
	while (!fBroken && fQueuedBytes > 0 && fQueuedBytes + frameSize > fQueueLimit) {
		if (timeout == 0) {
			for (int fd : frame.fds)
				close(fd);
			return B_WOULD_BLOCK;
		}
		// The flusher needs fWriteLock to make room, and waiting on fRoom releases it. Without a
		// flusher this thread drains the queue itself.
		if (fHasFlusher) {
			if (deadline == B_INFINITE_TIMEOUT)
				fRoom.wait(guard);
			else if (fRoom.wait_for(guard,
						 std::chrono::microseconds(
							 std::max<bigtime_t>(0, deadline - system_time())))
					== std::cv_status::timeout
				&& fQueuedBytes + frameSize > fQueueLimit) {
				for (int fd : frame.fds)
					close(fd);
				return B_TIMED_OUT;
			}
		} else {
			struct pollfd descriptor = {fFD, POLLOUT, 0};
			int result = poll(&descriptor, 1, PollTimeout(deadline));
			if (result == 0) {
				for (int fd : frame.fds)
					close(fd);
				return B_TIMED_OUT;
			}
			if (_WriteQueueLocked() != B_OK)
				break;
		}
	}
	if (fBroken) {
		for (int fd : frame.fds)
			close(fd);
		return B_BUSTED_PIPE;
	}

	// Counts the whole frame, even if part has left; the same amount is subtracted once it is
	// finished.
	fQueuedBytes += frameSize;
	fOutQueue.push_back(std::move(frame));
	status = _WriteQueueLocked();
	if (status != B_OK)
		return status;

	if (!fHasFlusher) {
		// Nobody else writes for us: the frame leaves before we return, or
		// until the timeout.
		while (!fOutQueue.empty()) {
			// The lock is held from queueing to here, so the last frame in the queue is still this
			// call's own.
			struct pollfd descriptor = {fFD, POLLOUT, 0};
			int result = poll(&descriptor, 1, PollTimeout(deadline));
			if (result < 0 && errno != EINTR)
				return status_from_errno(errno);
			if (result == 0) {
				// A frame that has not started to leave is taken back; one
				// that has must follow what it began (the next send does).
				OutFrame& last = fOutQueue.back();
				if (last.written > 0)
					return B_OK;
				for (int fd : last.fds)
					close(fd);
				fQueuedBytes -= last.bytes.size();
				fOutQueue.pop_back();
				return B_TIMED_OUT;
			}
			status = _WriteQueueLocked();
			if (status != B_OK)
				return status;
		}
	}
	return B_OK;
}

// Wakes senders waiting for room and a reader asleep in recvmsg(). The descriptor stays open until
// the destructor, so its number cannot be reused under a thread still using it.
void Connection::Shutdown()
{
	{
		std::lock_guard<std::mutex> guard(fWriteLock);
		fBroken = true;
	}
	fRoom.notify_all();
	shutdown(fFD, SHUT_RDWR);
}

// Writes what the socket takes now; B_OK may leave frames behind, which WantsWrite() tells.
status_t Connection::Flush()
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return _WriteQueueLocked();
}

bool Connection::WantsWrite() const
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	// False once broken, so that nobody keeps waiting to write to a dead connection.
	return !fOutQueue.empty() && !fBroken;
}

size_t Connection::QueuedBytes() const
{
	std::lock_guard<std::mutex> guard(fWriteLock);
	return fQueuedBytes;
}

// Needs fWriteLock. B_OK with *sent below size means the socket is full; the caller must queue the
// remainder.
status_t Connection::_WriteNowLocked(const char* bytes, size_t size, size_t* sent)
{
	while (*sent < size) {
		ssize_t count = send(fFD, bytes + *sent, size - *sent, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_OK;
			fBroken = true;
			fRoom.notify_all();
			return B_BUSTED_PIPE;
		}
		*sent += (size_t)count;
	}
	return B_OK;
}

status_t Connection::_WriteQueueLocked()
{
	if (fBroken)
		return B_BUSTED_PIPE;
	while (!fOutQueue.empty()) {
		OutFrame& frame = fOutQueue.front();
		struct iovec vector = {frame.bytes.data() + frame.written,
			frame.bytes.size() - frame.written};
		struct msghdr header = {};
		header.msg_iov = &vector;
		header.msg_iovlen = 1;
		char control[CMSG_SPACE(sizeof(int) * kMaxFDsPerFrame)];
		// Only the first write of a frame carries its descriptors; repeating them on a later part
		// would deliver them twice.
		if (frame.written == 0 && !frame.fds.empty()) {
			header.msg_control = control;
			header.msg_controllen = CMSG_SPACE(sizeof(int) * frame.fds.size());
			struct cmsghdr* message = CMSG_FIRSTHDR(&header);
			message->cmsg_level = SOL_SOCKET;
			message->cmsg_type = SCM_RIGHTS;
			message->cmsg_len = CMSG_LEN(sizeof(int) * frame.fds.size());
			memcpy(CMSG_DATA(message), frame.fds.data(), sizeof(int) * frame.fds.size());
		}

		ssize_t sent = sendmsg(fFD, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (sent < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_OK;
			fBroken = true;
			fRoom.notify_all();
			return B_BUSTED_PIPE;
		}
		// Once any byte has left, the kernel holds its own references and the duplicates can go.
		if (frame.written == 0) {
			for (int fd : frame.fds)
				close(fd);
			frame.fds.clear();
		}
		frame.written += (size_t)sent;
		if (frame.written == frame.bytes.size()) {
			fQueuedBytes -= frame.bytes.size();
			fOutQueue.pop_front();
			fRoom.notify_all();
		}
	}
	return B_OK;
}

// On success the caller owns the connection.
status_t Connection::Connect(const char* path, Connection** connection)
{
	if (path == NULL || connection == NULL)
		return B_BAD_VALUE;
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// A path of exactly the array's size is refused too, as strcpy() also writes the terminator.
	if (strlen(path) >= sizeof(address.sun_path))
		return B_NAME_TOO_LONG;
	strcpy(address.sun_path, path);

	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return status_from_errno(errno);
	while (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
		if (errno == EINTR)
			continue;
		// A refused connection means nobody listens at this path, reported as a bad port.
		status_t status = errno == ECONNREFUSED ? B_BAD_PORT_ID : status_from_errno(errno);
		close(fd);
		return status;
	}
	Connection* result = new Connection(fd);
	// The peer must run as the same user; deleting the connection also closes the socket.
	if (result->PeerUID() != getuid()) {
		delete result;
		return B_PERMISSION_DENIED;
	}
	*connection = result;
	return B_OK;
}

}  // namespace BPrivate

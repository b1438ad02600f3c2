// One client of the display server: its socket and what the server keeps
// about it. A client that misbehaves is marked dead with the reason, and the
// server's loop closes it once the current work is done.
//
// Ownership: owns the connection. Threading: main thread only.
#ifndef CLIENT_CONNECTION_H
#define CLIENT_CONNECTION_H

#include <SupportDefs.h>

#include <memory>
#include <string>

class BMessage;

namespace BPrivate {
class Connection;
}

class ClientConnection {
public:
	ClientConnection(int32 id, BPrivate::Connection* connection);
	~ClientConnection();

	int32 ID() const { return fID; }
	// The client's process id, its team.
	team_id Team() const;
	BPrivate::Connection& Link() const { return *fConnection; }

	bool IsDead() const { return fDead; }
	const std::string& DeathReason() const { return fDeathReason; }
	// Keeps the first reason.
	void MarkDead(const std::string& reason);

	// Queues a frame without blocking; a full queue or a broken socket
	// marks the client dead. Returns the connection's status.
	status_t Queue(const BMessage& message, const int* fds = NULL, int fdCount = 0);

	int32 CountWindows() const { return fWindows; }
	void WindowAdded() { fWindows++; }
	void WindowRemoved() { fWindows--; }

	// Whether the loop waits for the socket to become writable.
	bool WaitsForWrite() const { return fWaitsForWrite; }
	void SetWaitsForWrite(bool waits) { fWaitsForWrite = waits; }

	// Bytes of events and replies that may wait for a client that does not
	// read, and the largest request accepted.
	static constexpr size_t kQueueLimit = 4 * 1024 * 1024;
	static constexpr size_t kFrameLimit = 1024 * 1024;

private:
	int32 fID;
	std::unique_ptr<BPrivate::Connection> fConnection;
	bool fDead;
	std::string fDeathReason;
	int32 fWindows;
	bool fWaitsForWrite;
};

#endif  // CLIENT_CONNECTION_H

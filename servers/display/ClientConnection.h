// One client of the display server: its socket and what the server keeps
// about it. A client that misbehaves is marked dead with the reason, and the
// server's loop closes it once the current work is done.
//
// Admission (Admit): a team (the peer's process) holds at most kMaxPerTeam
// connections, so that no one team can take every place. A connection that
// has sent no request yet (it has not spoken) is the first to make room:
// for a new one of its own team past that limit, or for anyone's when the
// server serves as many clients as it may. Nothing is dropped while there is
// room, and no timer runs: an idle server stays idle.
//
// Ownership: owns the connection. Threading: main thread only.
#ifndef CLIENT_CONNECTION_H
#define CLIENT_CONNECTION_H

#include <SupportDefs.h>

#include <map>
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

	// Whether a request from the client has decoded: until then it is only
	// a connection, which anyone may have opened and left idle.
	bool HasSpoken() const { return fSpoken; }
	void Spoke() { fSpoken = true; }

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
	// Connections that one team may hold at once.
	static constexpr int32 kMaxPerTeam = 32;

	typedef std::map<int32, std::unique_ptr<ClientConnection>> Map;
	// Whether a new connection from team may join clients (by ID, oldest
	// first; the dead do not count), of which the server serves at most
	// maxClients. B_OK to take it, after marking *evict dead when that is
	// not -1 (*reason then says why it goes); B_BUSY to turn it away
	// (*reason says why).
	static status_t Admit(const Map& clients, team_id team, int32 maxClients, int32* evict,
		std::string* reason);

private:
	int32 fID;
	std::unique_ptr<BPrivate::Connection> fConnection;
	bool fDead;
	std::string fDeathReason;
	int32 fWindows;
	bool fWaitsForWrite;
	bool fSpoken;
};

#endif  // CLIENT_CONNECTION_H

#include "ClientConnection.h"

#include <Connection.h>
#include <Message.h>

ClientConnection::ClientConnection(int32 id, BPrivate::Connection* connection) :
	fID(id),
	fConnection(connection),
	fDead(false),
	fWindows(0),
	fWaitsForWrite(false),
	fSpoken(false)
{
	fConnection->SetFrameLimit(kFrameLimit);
	fConnection->SetQueueLimit(kQueueLimit);
	// The server's loop flushes on writability; a send never blocks it.
	fConnection->SetHasFlusher(true);
}

ClientConnection::~ClientConnection()
{
}

team_id ClientConnection::Team() const
{
	return fConnection->PeerPID();
}

void ClientConnection::MarkDead(const std::string& reason)
{
	if (fDead)
		return;
	fDead = true;
	fDeathReason = reason;
}

status_t ClientConnection::Queue(const BMessage& message, const int* fds, int fdCount)
{
	if (fDead)
		return B_BUSTED_PIPE;
	status_t status = fConnection->QueueFrame(message, 0, fds, fdCount);
	if (status == B_WOULD_BLOCK)
		MarkDead("stopped reading: its outgoing queue is full");
	else if (status == B_BUSTED_PIPE)
		MarkDead("its socket broke");
	return status;
}

status_t ClientConnection::Admit(const Map& clients, team_id team, int32 maxClients,
	int32* evict, std::string* reason)
{
	*evict = -1;
	std::map<team_id, int32> perTeam;
	int32 live = 0;
	for (const auto& entry : clients) {
		if (entry.second->IsDead())
			continue;
		live++;
		perTeam[entry.second->Team()]++;
	}

	// The oldest connection that has not spoken, of team (any team when
	// team is -1: then of the team that holds the most); -1 for none.
	auto oldestSilent = [&](team_id of) {
		int32 found = -1;
		int32 foundTeamCount = 0;
		for (const auto& entry : clients) {
			const ClientConnection& client = *entry.second;
			if (client.IsDead() || client.HasSpoken() || (of >= 0 && client.Team() != of))
				continue;
			int32 teamCount = perTeam[client.Team()];
			if (found < 0 || teamCount > foundTeamCount) {
				found = entry.first;
				foundTeamCount = teamCount;
			}
		}
		return found;
	};

	if (perTeam[team] >= kMaxPerTeam) {
		*evict = oldestSilent(team);
		if (*evict < 0) {
			*reason = "team " + std::to_string(team) + " holds " + std::to_string(kMaxPerTeam)
				+ " connections already";
			return B_BUSY;
		}
		*reason = "its team opened more than " + std::to_string(kMaxPerTeam)
			+ " connections, and it had sent nothing";
		return B_OK;
	}
	if (live >= maxClients) {
		*evict = oldestSilent(-1);
		if (*evict < 0) {
			*reason = std::to_string(maxClients) + " clients are connected";
			return B_BUSY;
		}
		*reason = "the server was full, and it had sent nothing since it connected";
		return B_OK;
	}
	return B_OK;
}

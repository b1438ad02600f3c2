#include "ClientConnection.h"

#include <Connection.h>
#include <Message.h>


ClientConnection::ClientConnection(int32 id, BPrivate::Connection* connection)
	:
	fID(id),
	fConnection(connection),
	fDead(false),
	fWindows(0),
	fWaitsForWrite(false)
{
	fConnection->SetFrameLimit(kFrameLimit);
	fConnection->SetQueueLimit(kQueueLimit);
	// The server's loop flushes on writability; a send never blocks it.
	fConnection->SetHasFlusher(true);
}


ClientConnection::~ClientConnection()
{
}


team_id
ClientConnection::Team() const
{
	return fConnection->PeerPID();
}


void
ClientConnection::MarkDead(const std::string& reason)
{
	if (fDead)
		return;
	fDead = true;
	fDeathReason = reason;
}


status_t
ClientConnection::Queue(const BMessage& message, const int* fds, int fdCount)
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

// Peers that take the display server's places and leave them idle: one team
// holds at most its share, and a server full of connections that never
// spoke still takes a new client, dropping the oldest of them.

#include "ServerFixture.h"

#include "ClientConnection.h"
#include "DisplayServer.h"

namespace {

class DisplayConnectionsTest : public ServerFixture {
protected:
	std::string SocketPath() const { return Session().Root() + "/run/display"; }

	// Starts a process that opens count idle connections; it has opened
	// them all once it says so.
	bool StartHog(int32 count)
	{
		fHogs.emplace_back(new ChildProcess());
		std::string log = Session().Root() + "/hog" + std::to_string(fHogs.size()) + ".out";
		if (!fHogs.back()->Start(BuiltProgram("connection_hog"),
				{SocketPath(), std::to_string(count)}, log))
			return false;
		return WaitUntil([&] { return ReadFile(log).find("ready") != std::string::npos; })
			&& ReadFile(log) == "ready " + std::to_string(count) + "\n";
	}

	// Another client, in a process of its own, asks the server something.
	bool AnotherClientIsServed()
	{
		ChildProcess deskctl;
		std::string out = Session().Root() + "/deskctl.out";
		if (!deskctl.Start(BuiltProgram("deskctl"), {"screen"}, out))
			return false;
		int status = deskctl.Wait(std::chrono::milliseconds(10000));
		return status == 0 && ReadFile(out).find("frame (0, 0, 639, 479)") != std::string::npos;
	}

	void TearDown() override
	{
		for (auto& hog : fHogs)
			hog->Kill();
		ServerFixture::TearDown();
	}

	std::vector<std::unique_ptr<ChildProcess>> fHogs;
};

}  // namespace

TEST_F(DisplayConnectionsTest, OneTeamCannotTakeEveryPlace)
{
	ASSERT_TRUE(StartHog(DisplayServer::kMaxClients));
	EXPECT_TRUE(AnotherClientIsServed()) << ReadFile(ServerLog());
	EXPECT_EQ(B_OK, control.Sync()) << "the first client is still served";
	std::string log = ReadFile(ServerLog());
	EXPECT_NE(std::string::npos,
		log.find("opened more than " + std::to_string(ClientConnection::kMaxPerTeam)
			+ " connections"))
		<< log;
}

TEST_F(DisplayConnectionsTest, AServerFullOfSilentConnectionsDropsTheOldestForANewClient)
{
	// Teams that each take their share, until every place is held.
	int32 hogs = DisplayServer::kMaxClients / ClientConnection::kMaxPerTeam;
	for (int32 i = 0; i < hogs; i++)
		ASSERT_TRUE(StartHog(ClientConnection::kMaxPerTeam)) << i;
	for (int i = 0; i < 3; i++)
		EXPECT_TRUE(AnotherClientIsServed()) << i << "\n" << ReadFile(ServerLog());
	EXPECT_EQ(B_OK, control.Sync()) << "a client that spoke keeps its place";
	std::string log = ReadFile(ServerLog());
	EXPECT_NE(std::string::npos, log.find("dropped to make room: the server was full")) << log;
}

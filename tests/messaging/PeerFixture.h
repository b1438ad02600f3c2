// A test with a private session and a running messaging_peer team.
#ifndef _PEER_FIXTURE_H
#define _PEER_FIXTURE_H

#include <Messenger.h>

#include "TestSession.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

inline const char* kPeerSignature = "application/x-vnd.desknote-test-peer";

class PeerFixture : public testing::Test {
protected:
	void SetUp() override
	{
		fOutput = fSession.Root() + "/peer.out";
		fErrors = fSession.Root() + "/peer.err";
		// A fatal failure in SetUp() makes gtest skip the test body, so tests can count on a
		// running peer.
		ASSERT_TRUE(
			fPeer.Start(BuiltProgram("messaging_peer"), {kPeerSignature}, fOutput, fErrors));
		// The peer prints "ready" after starting its windows, so they can be addressed from here
		// on.
		ASSERT_TRUE(WaitUntil([&] {
			return ReadFile(fOutput).find("ready") != std::string::npos;
		})) << "the peer did not start: "
			<< ReadFile(fErrors);
	}

	// Looks the signature up anew on each call; -1 accepts any team.
	BMessenger Peer()
	{
		status_t status;
		BMessenger messenger(kPeerSignature, -1, &status);
		EXPECT_EQ(status, B_OK);
		return messenger;
	}

	// Declared first and so destroyed last: its directory holds the peer's output files.
	PrivateSession fSession;
	ChildProcess fPeer;
	std::string fOutput;
	std::string fErrors;
};

}  // namespace testing_support

#endif  // _PEER_FIXTURE_H

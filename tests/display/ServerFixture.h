// A headless desktop of its own for each test (HeadlessDesktop.h: a
// 640 x 480 screen in a private session) and helpers to start test client
// processes and wait for what they print. Every process is killed when the
// test ends; every wait is bounded.
#ifndef SERVER_FIXTURE_H
#define SERVER_FIXTURE_H

#include "DeskControl.h"

#include <HeadlessDesktop.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::HeadlessDesktop;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

// A client process and the file it prints its events to.
struct TestClient {
	std::unique_ptr<ChildProcess> process;
	std::string log;
	int32 window = -1;

	std::string Output() const { return ReadFile(log); }
	bool Printed(const std::string& text) const
	{
		return Output().find(text) != std::string::npos;
	}
	// Waits (at most 10 s) until the client printed text.
	bool WaitFor(const std::string& text) const
	{
		return WaitUntil([&] { return Printed(text); });
	}
	int Count(const std::string& text) const
	{
		std::string output = Output();
		int count = 0;
		for (size_t at = output.find(text); at != std::string::npos;
			 at = output.find(text, at + 1))
			count++;
		return count;
	}
};

class ServerFixture : public ::testing::Test {
protected:
	static constexpr int32 kWidth = 640;
	static constexpr int32 kHeight = 480;

	void SetUp() override { ASSERT_TRUE(fDesktop.Start()); }

	void TearDown() override
	{
		for (TestClient& client : fClients)
			client.process->Kill();
		fDesktop.Stop();
	}

	std::string ServerLog() const { return fDesktop.Path("server.err"); }
	ChildProcess& Server() { return fDesktop.Server(); }
	const PrivateSession& Session() const { return fDesktop.Session(); }

	// Starts a client with a window of that frame ("L,T,R,B") and colour
	// (0xRRGGBB), and waits for its window.
	TestClient& OpenClient(const std::string& frame, uint32 color,
		std::vector<std::string> extra = {})
	{
		TestClient client;
		client.process.reset(new ChildProcess);
		client.log = Session().Root() + "/client" + std::to_string(fClients.size()) + ".log";
		char colorText[16];
		snprintf(colorText, sizeof(colorText), "%06x", (unsigned)color);
		std::vector<std::string> arguments = {"--frame", frame, "--color", colorText};
		arguments.insert(arguments.end(), extra.begin(), extra.end());
		EXPECT_TRUE(
			client.process->Start(BuiltProgram("display_test_client"), arguments, client.log,
				Session().Root() + "/client" + std::to_string(fClients.size()) + ".err"));
		EXPECT_TRUE(client.WaitFor("window ")) << client.Output();
		sscanf(client.Output().c_str(), "window %d", &client.window);
		fClients.push_back(std::move(client));
		return fClients.back();
	}

	// The whole screen, composed after everything sent so far.
	Capture Screen() { return fDesktop.Screen(); }

	HeadlessDesktop fDesktop;
	DeskControl& control = fDesktop.Control();
	// A deque, so that the references OpenClient hands out stay valid.
	std::deque<TestClient> fClients;
};

#endif  // SERVER_FIXTURE_H

// A private session with a shelf_test_host standing for the Tracker, and the
// desknote client run against it as a process.
#ifndef _CLIENT_FIXTURE_H
#define _CLIENT_FIXTURE_H

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "DesktopShelf.h"
#include "MessageText.h"
#include "TestSession.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

namespace client_test {

using namespace testing_support;

const char* const kUsage = "Usage: desknote [--list] [--text replicant_id \"lots_of_text\"]\n";

struct ClientRun {
	int waitStatus;
	std::string out;
	std::string err;

	bool ExitedWithZero() const
	{
		return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
	}
};

inline std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		lines.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return lines;
}

// The host's log lines for the client's messages.

inline std::string MessengerQueryLine(const char* looper)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Shelf");
	query.AddSpecifier("View", "PoseView");
	query.AddSpecifier("Window", "Desktop");
	return std::string(looper) + " " + MessageText(query);
}

inline std::string IDQueryLine(int32 index)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("ID");
	query.AddSpecifier("Replicant", index);
	return "Desktop " + MessageText(query);
}

inline std::string NameQueryLine(int32 id)
{
	return "Desktop 'PGET' specifiers:MSGG=[{1 property:CSTR=\"Name\"}, {7 id:LONG="
		+ std::to_string(id) + " property:CSTR=\"Replicant\"}]";
}

inline std::string GetTextLine(int32 id, int32 index)
{
	return "Desktop 'vivi' id:LONG=" + std::to_string(id)
		+ " index:LONG=" + std::to_string(index) + " get_text:BOOL=true";
}

inline std::string SetTextLine(int32 id, int32 index, const std::string& text)
{
	return "Desktop 'vivi' id:LONG=" + std::to_string(id)
		+ " index:LONG=" + std::to_string(index)
		+ " set_text:BOOL=true text:CSTR=" + QuotedText(text.data(), text.size());
}

// What --list sends for a shelf of (id, is a text replicant) entries.
inline std::vector<std::string> ListWalkLines(const std::vector<std::pair<int32, bool>>& shelf)
{
	std::vector<std::string> lines = {MessengerQueryLine("Application"),
		MessengerQueryLine("Desktop")};
	for (size_t i = 0; i < shelf.size(); i++) {
		lines.push_back(IDQueryLine((int32)i));
		lines.push_back(NameQueryLine(shelf[i].first));
		if (shelf[i].second)
			lines.push_back(GetTextLine(shelf[i].first, (int32)i));
	}
	lines.push_back(IDQueryLine((int32)shelf.size()));
	return lines;
}

class ClientTest : public testing::Test {
protected:
	// Starts the host with a shelf of these lines and takes the shelf
	// messenger, so that ClientMessages() can tell when the host has seen
	// everything.
	void StartHost(const std::vector<std::string>& shelf)
	{
		StartHostWith(shelf, {});
		if (HasFatalFailure())
			return;
		BMessage query = testing_support::ShelfMessengerQuery();
		BMessage reply;
		ASSERT_EQ(BMessenger(testing_support::kDesktopSignature)
					  .SendMessage(&query, &reply, kWatchdog, kWatchdog),
			B_OK);
		ASSERT_EQ(reply.FindMessenger("result", &fShelf), B_OK);
		fOwnLines = 2;
	}

	// Starts the host with extra options (--die-at, --hold-at), without
	// sending it anything.
	void StartHostWith(const std::vector<std::string>& shelf,
		const std::vector<std::string>& options)
	{
		std::string shelfPath = fSession.Root() + "/shelf";
		FILE* file = fopen(shelfPath.c_str(), "w");
		ASSERT_NE(file, nullptr);
		for (const std::string& line : shelf)
			fprintf(file, "%s\n", line.c_str());
		fclose(file);

		fLogPath = fSession.Root() + "/host.log";
		std::string out = fSession.Root() + "/host.out";
		std::string err = fSession.Root() + "/host.err";
		std::vector<std::string> arguments = {"--shelf", shelfPath, "--log", fLogPath};
		arguments.insert(arguments.end(), options.begin(), options.end());
		ASSERT_TRUE(fHost.Start(BuiltProgram("shelf_test_host"), arguments, out, err));
		ASSERT_TRUE(WaitUntil([&] { return ReadFile(out).find("ready") != std::string::npos; }))
			<< "the host did not start: " << ReadFile(err);
	}

	ClientRun RunClient(const std::vector<std::string>& arguments,
		const std::string& program = BuiltProgram("desknote"))
	{
		ChildProcess client;
		std::string out = fSession.Root() + "/client.out";
		std::string err = fSession.Root() + "/client.err";
		EXPECT_TRUE(client.Start(program, arguments, out, err));
		int status = client.Wait(std::chrono::milliseconds(10000));
		EXPECT_NE(status, -1) << "the client did not end";
		return {status, ReadFile(out), ReadFile(err)};
	}

	// The lines that the client's messages left in the host's log, once
	// the shelf's looper has handled everything sent before now: a probe
	// that the shelf drops comes back after what was queued before it.
	std::vector<std::string> ClientMessages()
	{
		BMessage probe('PROB');
		BMessage reply;
		EXPECT_EQ(fShelf.SendMessage(&probe, &reply, kWatchdog, kWatchdog), B_OK);
		EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
		std::vector<std::string> lines = Lines(ReadFile(fLogPath));
		if (lines.size() < fOwnLines)
			return lines;
		lines.erase(lines.begin(), lines.begin() + (long)fOwnLines);
		for (auto line = lines.begin(); line != lines.end(); line++) {
			if (*line == "Desktop 'PROB'") {
				lines.erase(line);
				break;
			}
		}
		return lines;
	}

	std::vector<std::string> HostLog() { return Lines(ReadFile(fLogPath)); }

	static constexpr bigtime_t kWatchdog = 5000000;

	PrivateSession fSession;
	ChildProcess fHost;
	BMessenger fShelf;
	std::string fLogPath;
	size_t fOwnLines = 0;
};

}  // namespace client_test

#endif  // _CLIENT_FIXTURE_H

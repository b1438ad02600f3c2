// A headless desktop (HeadlessDesktop.h: a 640 x 480 screen in a private
// session) with the real desktop_host, the test replicants recorded in the
// application database, and the helpers the host tests share: the shelf messenger, creating
// replicants by scripting, walking the shelf as the shell client does,
// running the shell client, writing a save file, capturing the screen.
// Every process is killed when the test ends; every wait is bounded.
#ifndef HOST_FIXTURE_H
#define HOST_FIXTURE_H

#include "TestReplicantArchives.h"

#include "DeskControl.h"
#include "ShelfStore.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "AppDatabase.h"
#include "ReplicantCommand.h"

#include <DesktopShelf.h>
#include <HeadlessDesktop.h>
#include <TestSession.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

namespace desktop_host_test {

using namespace testing_support;

const bigtime_t kWatchdog = 10000000;

struct ClientRun {
	int waitStatus;
	std::string out;
	std::string err;

	bool ExitedWithZero() const
	{
		return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
	}
};

// One replicant as the shell client sees it.
struct Seen {
	int32 id;
	std::string name;
	bool hasText;
	std::string text;

	bool operator==(const Seen& other) const
	{
		return id == other.id && name == other.name && hasText == other.hasText
			&& text == other.text;
	}
};

inline void PrintTo(const Seen& seen, std::ostream* out)
{
	*out << seen.id << " " << seen.name;
	if (seen.hasText)
		*out << " \"" << seen.text << "\"";
}

inline std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	EXPECT_EQ(B_OK, message.Flatten(bytes.data(), (ssize_t)bytes.size()));
	return bytes;
}

class HostFixture : public testing::Test {
protected:
	static constexpr int32 kWidth = 640;
	static constexpr int32 kHeight = 480;
	static constexpr int32 kWalkLimit = 100000;

	void SetUp() override
	{
		ASSERT_EQ(B_OK, RecordTestApplication());
		ASSERT_TRUE(fDesktop.Start());
	}

	void TearDown() override
	{
		fHost.Kill();
		fDesktop.Stop();
	}

	// Starts the host and waits until it answers the messenger query. The
	// bound is generous: a sanitizer's host reading a save file of tens of
	// megabytes takes seconds.
	// arguments: the host's own (--save-delay ...).
	void StartHost(const std::vector<std::string>& arguments = {})
	{
		fStarts++;
		fHostOut = fSession.Root() + "/host" + std::to_string(fStarts) + ".out";
		fHostErr = fSession.Root() + "/host" + std::to_string(fStarts) + ".err";
		ASSERT_TRUE(fHost.Start(BuiltProgram("desktop_host"), arguments, fHostOut, fHostErr));
		ASSERT_TRUE(WaitUntil([this] { return QueryShelf(); }, std::chrono::seconds(60)))
			<< HostErr();
	}

	// SIGTERM: the host saves and ends.
	void StopHost()
	{
		fHost.Signal(SIGTERM);
		int status = fHost.Wait(std::chrono::milliseconds(10000));
		ASSERT_NE(-1, status) << "the host did not end";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}

	bool QueryShelf()
	{
		BMessenger tracker(testing_support::kDesktopSignature);
		return tracker.IsValid()
			&& testing_support::FindDesktopShelf(&fShelf, 1000000, tracker) == B_OK;
	}

	std::string HostOut() const { return ReadFile(fHostOut); }
	std::string HostErr() const { return ReadFile(fHostErr); }
	std::string ShelfPath() const
	{
		return fSession.Home() + "/.config/desknote/Desktop_shelf";
	}

	// CREATE "Replicant"; the reply.
	BMessage Create(const BMessage& archive, const BPoint* location = NULL)
	{
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &archive);
		if (location != NULL)
			create.AddPoint("location", *location);
		create.AddSpecifier("Replicant");
		BMessage reply;
		EXPECT_EQ(B_OK, fShelf.SendMessage(&create, &reply, kWatchdog, kWatchdog));
		return reply;
	}

	// The ID of a new replicant, -1 when it was refused.
	int32 CreateID(const BMessage& archive, BPoint location = BPoint(0, 0))
	{
		BMessage reply = Create(archive, &location);
		return reply.FindInt32("error") == B_OK ? reply.FindInt32("id") : -1;
	}

	BMessage Ask(uint32 what, const char* property, int32 index)
	{
		BMessage query(what);
		query.AddSpecifier(property);
		query.AddSpecifier("Replicant", index);
		BMessage reply;
		EXPECT_EQ(B_OK, fShelf.SendMessage(&query, &reply, kWatchdog, kWatchdog));
		return reply;
	}

	// DELETE "Replicant" by index; the status it answers.
	status_t Delete(int32 index)
	{
		BMessage remove(B_DELETE_PROPERTY);
		remove.AddSpecifier("Replicant", index);
		BMessage reply;
		EXPECT_EQ(B_OK, fShelf.SendMessage(&remove, &reply, kWatchdog, kWatchdog));
		return reply.FindInt32("error");
	}

	// The shelf as the shell client walks it: IDs by index until one is
	// missing, the name by ID, the text of each "desknote". Fails, with what
	// it has seen, when the host answers for kWalkLimit indexes.
	std::vector<Seen> Walk()
	{
		std::vector<Seen> shelf;
		for (int32 i = 0;; i++) {
			if (i == kWalkLimit) {
				ADD_FAILURE() << "the shelf answers for " << kWalkLimit << " indexes";
				break;
			}
			int32 id;
			if (Ask(B_GET_PROPERTY, "ID", i).FindInt32("result", &id) != B_OK)
				break;
			BMessage name(B_GET_PROPERTY);
			name.AddSpecifier("Name");
			BMessage byID(B_ID_SPECIFIER);
			byID.AddInt32("id", id);
			byID.AddString("property", "Replicant");
			name.AddSpecifier(&byID);
			BMessage reply;
			EXPECT_EQ(B_OK, fShelf.SendMessage(&name, &reply, kWatchdog, kWatchdog));
			Seen seen = {id,
				reply.FindString("result") != NULL ? reply.FindString("result") : "", false,
				""};
			if (seen.name == "desknote") {
				BMessage get(REPLICANT_COMMAND);
				get.AddInt32("id", id);
				get.AddInt32("index", i);
				get.AddBool("get_text", true);
				EXPECT_EQ(B_OK, fShelf.SendMessage(&get, &reply, kWatchdog, kWatchdog));
				const char* text;
				seen.hasText = reply.FindString("text", &text) == B_OK;
				if (seen.hasText)
					seen.text = text;
			}
			shelf.push_back(seen);
		}
		return shelf;
	}

	// A set, and a query after it, so that it has been handled on return.
	void SetText(int32 id, int32 index, const char* text)
	{
		BMessage set(REPLICANT_COMMAND);
		set.AddInt32("id", id);
		set.AddInt32("index", index);
		set.AddBool("set_text", true);
		set.AddString("text", text);
		EXPECT_EQ(B_OK, fShelf.SendMessage(&set));
		Settle();
	}

	// Returns once the Desktop window has handled everything sent before:
	// a message that the shelf drops comes back after what was queued.
	void Settle()
	{
		BMessage probe('PROB');
		BMessage reply;
		EXPECT_EQ(B_OK, fShelf.SendMessage(&probe, &reply, kWatchdog, kWatchdog));
		EXPECT_EQ((uint32)B_NO_REPLY, reply.what);
	}

	ClientRun RunClient(const std::vector<std::string>& arguments)
	{
		ChildProcess client;
		fClients++;
		std::string out = fSession.Root() + "/client" + std::to_string(fClients) + ".out";
		std::string err = fSession.Root() + "/client" + std::to_string(fClients) + ".err";
		EXPECT_TRUE(client.Start(BuiltProgram("desknote"), arguments, out, err));
		int status = client.Wait(std::chrono::milliseconds(30000));
		EXPECT_NE(status, -1) << "the client did not end";
		return {status, ReadFile(out), ReadFile(err)};
	}

	// Writes a save file of replicants given as the shell client's test
	// table gives them: "<id> <name> [<text>]". A "desknote" with text
	// knows its ID; one without text knows another ID, so it answers no
	// command sent with this one; any other name is a replicant of another
	// kind.
	void WriteShelf(const std::vector<std::string>& lines)
	{
		ShelfContents contents;
		contents.displaysZombies = true;
		int32 highest = 0;
		for (size_t i = 0; i < lines.size(); i++) {
			std::istringstream line(lines[i]);
			ShelfReplicant replicant;
			std::string name;
			line >> replicant.uniqueID >> name;
			std::string text;
			bool hasText = line.get() == ' ';
			if (hasText)
				std::getline(line, text);
			BRect frame(0, 0, 59, 19);
			if (name == "desknote") {
				replicant.archive = NoteArchive(text.c_str(), frame,
					hasText ? replicant.uniqueID : replicant.uniqueID + 1000000);
			} else {
				replicant.archive = ClockArchive(frame);
				replicant.archive.ReplaceString("_name", name.c_str());
			}
			replicant.position = BPoint((float)(i % 8) * 70, (float)(i / 8) * 25);
			contents.replicants.push_back(replicant);
			highest = replicant.uniqueID > highest ? replicant.uniqueID : highest;
		}
		contents.nextID = highest < INT32_MAX ? highest + 1 : INT32_MAX;
		ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Save(contents));
	}

	// The screen, composed after everything sent so far.
	Capture Screen() { return fDesktop.Screen(); }

	HeadlessDesktop fDesktop;
	PrivateSession& fSession = fDesktop.Session();
	ChildProcess& fServer = fDesktop.Server();
	ChildProcess fHost;
	DeskControl& control = fDesktop.Control();
	BMessenger fShelf;
	std::string fHostOut;
	std::string fHostErr;
	int fStarts = 0;
	int fClients = 0;
};

}  // namespace desktop_host_test

#endif  // HOST_FIXTURE_H

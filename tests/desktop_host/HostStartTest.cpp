// The real host's start and stop and what they do to the save file: a stop
// at any moment of the start keeps every note; a second host, started later
// or at the same moment, in the same session or another one, ends and
// leaves the file alone; a damaged file gives back what still reads and the
// backup the rest; an archive that cannot come back stays a zombie; and a
// start that changes nothing writes nothing.

#include "HostFixture.h"

#include "NoteOnShelf.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;
using BPrivate::ShelfReplicant;

using namespace desktop_host_test;

namespace {

const char* const kDesknoteSignature = "application/x-vnd.kvo-desknote";

// The save file as the host wrote it: each replicant as "<id> <name>
// [<text>]", in order. Fails when the file does not read whole.
std::vector<std::string> SavedShelf(const std::string& path)
{
	std::string file = ReadFile(path);
	ShelfContents contents;
	ShelfLoadReport report;
	EXPECT_EQ(B_OK, ShelfArchive::Decode(file.data(), file.size(), &contents, &report))
		<< path << ": " << file.size() << " bytes";
	std::vector<std::string> shelf;
	for (const ShelfReplicant& replicant : contents.replicants) {
		std::string line = std::to_string(replicant.uniqueID);
		const char* name;
		if (replicant.archive.FindString("_name", &name) == B_OK)
			line += std::string(" ") + name;
		const char* text;
		if (replicant.archive.FindString("text", &text) == B_OK)
			line += std::string(" ") + text;
		shelf.push_back(line);
	}
	return shelf;
}

// The names in the save file's directory that tell of damage.
std::vector<std::string> DamagedFiles(const std::string& directory)
{
	std::vector<std::string> damaged;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
		std::string name = entry.path().filename().string();
		if (name.find(".damaged-") != std::string::npos)
			damaged.push_back(name);
	}
	return damaged;
}

struct FileState {
	ino_t inode = 0;
	struct timespec modified = {};
	std::string bytes;

	bool operator==(const FileState& other) const
	{
		return inode == other.inode && modified.tv_sec == other.modified.tv_sec
			&& modified.tv_nsec == other.modified.tv_nsec && bytes == other.bytes;
	}
};

void PrintTo(const FileState& state, std::ostream* out)
{
	*out << "inode " << state.inode << ", " << state.bytes.size() << " bytes";
}

FileState StateOf(const std::string& path)
{
	FileState state;
	struct stat info;
	if (stat(path.c_str(), &info) == 0) {
		state.inode = info.st_ino;
		state.modified = info.st_mtim;
		state.bytes = ReadFile(path);
	}
	return state;
}

class HostStartTest : public HostFixture {
protected:
	// A host started without waiting for it; output in host-<name>.out/err.
	// runtimeDirectory: another session's (empty: this one's).
	std::unique_ptr<ChildProcess> Launch(const std::string& name,
		const std::string& runtimeDirectory = "", std::vector<std::string> arguments = {})
	{
		auto host = std::make_unique<ChildProcess>();
		std::string out = fSession.Root() + "/host-" + name + ".out";
		std::string err = fSession.Root() + "/host-" + name + ".err";
		bool started;
		if (runtimeDirectory.empty()) {
			started = host->Start(BuiltProgram("desktop_host"), arguments, out, err);
		} else {
			mkdir(runtimeDirectory.c_str(), 0700);
			arguments.insert(arguments.begin(),
				{"DESKNOTE_RUNTIME_DIR=" + runtimeDirectory, BuiltProgram("desktop_host")});
			started = host->Start("/usr/bin/env", arguments, out, err);
		}
		EXPECT_TRUE(started);
		return host;
	}

	std::string ErrOf(const std::string& name) const
	{
		return ReadFile(fSession.Root() + "/host-" + name + ".err");
	}

	std::string ConfigDirectory() const { return fSession.Home() + "/.config/desknote"; }

	// Notes, replicants of another kind and a zombie, enough for the
	// restore to take a while: what MixedShelf() lists.
	void WriteMixedShelf()
	{
		std::vector<std::string> lines;
		for (int32 id = 1; id <= kMixedCount; id++) {
			lines.push_back(std::to_string(id)
				+ (id % 5 == 2 ? " clock" : " desknote note " + std::to_string(id)));
		}
		WriteShelf(lines);
		ShelfContents contents;
		ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Load(&contents));
		ShelfReplicant zombie;
		zombie.uniqueID = kMixedCount + 1;
		zombie.position = BPoint(300, 300);
		zombie.archive = MissingArchive();
		contents.replicants.push_back(zombie);
		contents.nextID = kMixedCount + 3;
		ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Save(contents));
	}

	static std::vector<std::string> MixedShelf()
	{
		std::vector<std::string> lines;
		for (int32 id = 1; id <= kMixedCount; id++) {
			lines.push_back(std::to_string(id)
				+ (id % 5 == 2 ? " clock" : " desknote note " + std::to_string(id)));
		}
		lines.push_back(std::to_string(kMixedCount + 1) + " stranger kept as it was");
		return lines;
	}

	static const int32 kMixedCount = 40;
};

}  // namespace

// Stopped at many moments of its first 100 ms (before it reads the file,
// while it restores, once it runs), by SIGTERM, SIGINT, SIGHUP or SIGKILL,
// the host leaves every note in a file that reads whole.
TEST_F(HostStartTest, AStopAtAnyMomentOfTheStartKeepsEveryNote)
{
	WriteMixedShelf();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(MixedShelf(), SavedShelf(ShelfPath()));
	const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGTERM, SIGKILL};
	int stop = 0;
	for (int delay = 0; delay <= 100; delay += 2, stop++) {
		int signal = kSignals[stop % 5];
		SCOPED_TRACE(
			"signal " + std::to_string(signal) + " after " + std::to_string(delay) + " ms");
		std::unique_ptr<ChildProcess> host = Launch(std::to_string(stop));
		std::this_thread::sleep_for(std::chrono::milliseconds(delay));
		host->Signal(signal);
		int status = host->Wait(std::chrono::milliseconds(10000));
		// Before it takes the quit signals, the host ends by them.
		ASSERT_NE(-1, status) << "the host did not end";
		if (signal != SIGKILL) {
			EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0)
				|| (WIFSIGNALED(status) && WTERMSIG(status) == signal))
				<< status;
		}
		ASSERT_EQ(MixedShelf(), SavedShelf(ShelfPath())) << ErrOf(std::to_string(stop));
		ASSERT_EQ(std::vector<std::string>(), DamagedFiles(ConfigDirectory()));
	}
	// And a host that runs shows them all.
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<Seen> shelf = Walk();
	ASSERT_EQ((size_t)kMixedCount + 1, shelf.size());
	EXPECT_EQ((Seen{1, "desknote", true, "note 1"}), shelf[0]);
	EXPECT_EQ((Seen{2, "clock", false, ""}), shelf[1]);
	EXPECT_EQ((Seen{kMixedCount + 1, "stranger", false, ""}), shelf[kMixedCount]);
}

// A second host in the session says which team is the Desktop and ends with
// status 1, whether it would use the same save file or another one; a host
// of another session that shares the save file does the same. The file is
// not touched, and the first host goes on.
TEST_F(HostStartTest, ASecondHostSaysWhichRunsAndLeavesTheFileAlone)
{
	WriteMixedShelf();
	ASSERT_FALSE(HasFatalFailure());
	// Once in the host's own form, the file is not rewritten by a start.
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	StopHost();
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<Seen> shelf = Walk();
	FileState before = StateOf(ShelfPath());
	FileState backup = StateOf(ShelfPath() + ".backup");
	std::string team = "(team " + std::to_string(fHost.Pid()) + ")";

	std::string otherFile = fSession.Root() + "/other/Desktop_shelf";
	const struct {
		const char* name;
		std::string runtimeDirectory;
		std::vector<std::string> arguments;
		const char* said;
	} kCases[] = {
		{"same-session", "", {}, "desktop_host: the Desktop runs already "},
		{"same-session-other-file", "", {"--shelf", otherFile},
			"desktop_host: the Desktop runs already "},
		{"other-session", fSession.Root() + "/other-run", {},
			"is in use by the desktop host of another session "},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::unique_ptr<ChildProcess> second = Launch(test.name, test.runtimeDirectory,
			test.arguments);
		int status = second->Wait(std::chrono::milliseconds(10000));
		ASSERT_NE(-1, status) << "the second host did not end";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
		std::string err = ErrOf(test.name);
		EXPECT_NE(std::string::npos, err.find(std::string(test.said) + team)) << err;
		EXPECT_EQ(before, StateOf(ShelfPath()));
		EXPECT_EQ(backup, StateOf(ShelfPath() + ".backup"));
		EXPECT_FALSE(std::filesystem::exists(otherFile));
		EXPECT_TRUE(fHost.Running());
		EXPECT_EQ(shelf, Walk());
	}
	StopHost();
	EXPECT_EQ(MixedShelf(), SavedShelf(ShelfPath()));
}

// Hosts started at the same moment, two in this session and two in another
// that shares the save file: exactly one runs, the others name it.
TEST_F(HostStartTest, HostsStartedAtOnceLetExactlyOneRun)
{
	WriteMixedShelf();
	ASSERT_FALSE(HasFatalFailure());
	std::vector<std::unique_ptr<ChildProcess>> hosts;
	for (int i = 0; i < 4; i++)
		hosts.push_back(
			Launch(std::to_string(i), i % 2 == 0 ? "" : fSession.Root() + "/other-run"));
	// The losers end by themselves.
	ASSERT_TRUE(WaitUntil(
		[&] {
		int running = 0;
		for (auto& host : hosts)
			running += host->Running() ? 1 : 0;
		return running <= 1;
		},
		std::chrono::milliseconds(20000)));
	ChildProcess* winner = NULL;
	for (auto& host : hosts) {
		if (host->Running())
			winner = host.get();
	}
	ASSERT_NE(nullptr, winner) << "no host runs";
	std::string team = "(team " + std::to_string(winner->Pid()) + ")";
	for (int i = 0; i < 4; i++) {
		if (hosts[(size_t)i].get() == winner)
			continue;
		SCOPED_TRACE("host " + std::to_string(i));
		int status = hosts[(size_t)i]->Wait();
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
		EXPECT_NE(std::string::npos, ErrOf(std::to_string(i)).find(team))
			<< ErrOf(std::to_string(i));
	}
	winner->Signal(SIGTERM);
	ASSERT_NE(-1, winner->Wait(std::chrono::milliseconds(10000)));
	EXPECT_EQ(MixedShelf(), SavedShelf(ShelfPath()));
}

// One byte missing at the end of a file of 100 notes: all 100 come back, and
// the host says what it started from.
TEST_F(HostStartTest, AHundredNotesComeBackFromAFileCutShort)
{
	std::vector<std::string> lines;
	std::vector<Seen> expected;
	for (int32 id = 1; id <= 100; id++) {
		std::string text = "note " + std::to_string(id);
		lines.push_back(std::to_string(id) + " desknote " + text);
		expected.push_back({id, "desknote", true, text});
	}
	WriteShelf(lines);
	ASSERT_FALSE(HasFatalFailure());
	std::string file = ReadFile(ShelfPath());
	ASSERT_EQ(0, truncate(ShelfPath().c_str(), (off_t)file.size() - 1));

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ(expected, Walk());
	std::string err = HostErr();
	EXPECT_NE(std::string::npos, err.find("is damaged; it is kept as")) << err;
	EXPECT_NE(std::string::npos,
		err.find("the shelf starts from the 100 replicants that could "
				 "still be read in "
			+ ShelfPath()))
		<< err;
	ASSERT_EQ(1u, DamagedFiles(ConfigDirectory()).size());
	EXPECT_EQ(file.substr(0, file.size() - 1),
		ReadFile(ConfigDirectory() + "/" + DamagedFiles(ConfigDirectory())[0]));
	StopHost();
	EXPECT_EQ(100u, SavedShelf(ShelfPath()).size());
}

// A save file that does not read at all: the host starts from the backup,
// the file before the last replace, and says so.
TEST_F(HostStartTest, TheHostStartsFromTheBackupWhenTheFileDoesNotRead)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(NoteArchive("first"), BPoint(10, 10)));
	ASSERT_EQ(2, CreateID(ClockArchive(), BPoint(10, 40)));
	EXPECT_EQ("", RunClient({"--text", "1", "first"}).out);
	StopHost();
	// One change, hence one replace: the backup is the file of before.
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ("", RunClient({"--text", "1", "changed"}).out);
	StopHost();
	EXPECT_EQ((std::vector<std::string>{"1 desknote changed", "2 clock"}),
		SavedShelf(ShelfPath()));
	EXPECT_EQ((std::vector<std::string>{"1 desknote first", "2 clock"}),
		SavedShelf(ShelfPath() + ".backup"));
	std::ofstream(ShelfPath(), std::ios::trunc) << "scribbled over";

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_EQ((std::vector<Seen>{{1, "desknote", true, "first"}, {2, "clock", false, ""}}),
		Walk());
	std::string err = HostErr();
	EXPECT_NE(std::string::npos,
		err.find("the shelf starts from the 0 replicants that could "
				 "still be read in "
			+ ShelfPath() + " and 2 more from the backup " + ShelfPath() + ".backup"))
		<< err;
	EXPECT_EQ(3, CreateID(ClockArchive()));
}

// Archives whose add-on loads but that do not come back (Instantiate()
// refuses them, throws, gives something else than a view, the archive names
// no class) stay zombies, as do those whose add-on is missing: every start
// keeps all of them, written back exactly as they were.
TEST_F(HostStartTest, ArchivesThatCannotComeBackStayZombies)
{
	BMessage noClass = ClockArchive();
	noClass.RemoveName("class");
	std::vector<BMessage> archives = {NoteArchive("one", BRect(0, 0, 59, 19), 1),
		ViewArchive("DesktopTestRefuser", "refuser", BRect(0, 0, 9, 9)), ClockArchive(),
		ViewArchive("DesktopTestThrower", "thrower", BRect(0, 0, 9, 9)),
		ViewArchive("DesktopTestNotAView", "notaview", BRect(0, 0, 9, 9)), noClass,
		MissingArchive(), ViewArchive("DesktopTestRefuser", "refuser too", BRect(0, 0, 9, 9)),
		NoteArchive("nine", BRect(0, 0, 59, 19), 9)};
	ShelfContents contents;
	contents.displaysZombies = true;
	for (size_t i = 0; i < archives.size(); i++) {
		ShelfReplicant replicant;
		replicant.uniqueID = (int32)i + 1;
		replicant.position = BPoint((float)i * 60, 100);
		replicant.archive = archives[i];
		contents.replicants.push_back(replicant);
	}
	contents.nextID = (int32)archives.size() + 1;
	ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Save(contents));

	for (int start = 0; start < 2; start++) {
		SCOPED_TRACE("start " + std::to_string(start));
		StartHost();
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_EQ(archives.size(), Walk().size());
		EXPECT_NE(std::string::npos,
			HostErr().find("\"DesktopTestRefuser\" from add-on \"" + std::string(kTestSignature)
				+ "\" kept as a zombie: its Instantiate() "
				  "returned NULL"))
			<< HostErr();
		EXPECT_EQ(std::string::npos, HostErr().find("cannot be restored")) << HostErr();
		EXPECT_EQ(std::string::npos, HostErr().find("refused")) << HostErr();
		StopHost();
		ShelfContents saved;
		ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Load(&saved));
		ASSERT_EQ(archives.size(), saved.replicants.size());
		for (size_t i = 1; i < archives.size() - 1; i++) {
			if (i == 2)
				continue;  // the clock is live: its archive is made afresh
			SCOPED_TRACE("replicant " + std::to_string(i + 1));
			EXPECT_EQ((int32)i + 1, saved.replicants[i].uniqueID);
			EXPECT_EQ(BPoint((float)i * 60, 100), saved.replicants[i].position);
			EXPECT_EQ(Flat(archives[i]), Flat(saved.replicants[i].archive));
		}
	}
}

// The program's own notes, whose archives hold how they last drew: a start
// after which nothing changed writes neither the file nor its backup, from
// the first moment to the stop.
TEST_F(HostStartTest, AStartThatChangesNothingWritesNothing)
{
	BPrivate::AppRecord record;
	record.signature = kDesknoteSignature;
	record.executable = BuiltProgram("desknote");
	record.addOn = std::string(DESKNOTE_BINARY_DIR) + "/lib/libdesknote-addon.so";
	ASSERT_EQ(B_OK, BPrivate::RecordApplication(record));

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	for (int i = 0; i < 3; i++) {
		std::string text = "note " + std::to_string(i);
		ASSERT_EQ(B_OK,
			testing_support::CreateNoteOnShelf(fShelf, text.c_str(), BPoint(50, 40 + 50 * i),
				kWatchdog));
	}
	EXPECT_EQ("1: note 0\n2: note 1\n3: note 2\n"
			  "There are 3 desknote replicants out of 3 replicants.\n",
		RunClient({"--list"}).out);
	StopHost();
	// A start that learns nothing new: the notes know their IDs now.
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	StopHost();
	FileState file = StateOf(ShelfPath());
	FileState backup = StateOf(ShelfPath() + ".backup");
	ASSERT_FALSE(file.bytes.empty());

	for (int start = 0; start < 2; start++) {
		SCOPED_TRACE("start " + std::to_string(start));
		StartHost();
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_EQ(3u, Walk().size());
		Settle();
		StopHost();
		EXPECT_EQ(file, StateOf(ShelfPath())) << "the file was written";
		EXPECT_EQ(backup, StateOf(ShelfPath() + ".backup")) << "the backup was written";
	}
}

// A save file that cannot be read (here a FIFO, which the host refuses to
// read; as for a file it may not read) is never replaced: the host says so
// and saves nothing, whatever is done on its shelf.
TEST_F(HostStartTest, AFileThatCannotBeReadIsNeverReplaced)
{
	ASSERT_TRUE(std::filesystem::create_directories(ConfigDirectory()));
	ASSERT_EQ(0, mkfifo(ShelfPath().c_str(), 0600));
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_NE(std::string::npos, HostErr().find("the shelf will not be saved over it"))
		<< HostErr();
	ASSERT_EQ(1, CreateID(NoteArchive("not saved")));
	StopHost();
	struct stat info;
	ASSERT_EQ(0, lstat(ShelfPath().c_str(), &info));
	EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the file was replaced";
	EXPECT_FALSE(std::filesystem::exists(ShelfPath() + ".backup"));
}

// The save delay is a number of milliseconds within its range; anything
// else is refused before the host touches anything.
TEST_F(HostStartTest, ASaveDelayOutsideItsRangeIsRefused)
{
	for (const char* delay : {"9", "3600001", "ten", "100ms", ""}) {
		SCOPED_TRACE(delay);
		std::string name = std::string("delay-") + delay;
		std::unique_ptr<ChildProcess> host = Launch(name, "", {"--save-delay", delay});
		int status = host->Wait(std::chrono::milliseconds(10000));
		ASSERT_NE(-1, status) << "the host did not end";
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
		EXPECT_NE(std::string::npos,
			ErrOf(name).find("--save-delay takes 10 to 3600000 "
							 "milliseconds"))
			<< ErrOf(name);
		EXPECT_FALSE(std::filesystem::exists(ShelfPath()));
	}
}

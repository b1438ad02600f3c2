// One peer against the real desktop host: archives with too many views,
// nested too deep or too large, a save file holding one, texts too long for
// a note (in a message and in the save file), and indexes far out of range.
// Each is refused with its reason, the host keeps what it had, its memory
// stays within a bound, and another client's --list is answered correctly
// all the while; the time that list takes is printed (the figure; the
// assertion is only the watchdog, bench/ measures speed).

#include "HostFixture.h"

#include "NoteOnShelf.h"
#include "ViewArchiveLimits.h"
#include "desknoteReplicant.h"

#include <fstream>
#include <future>
#include <thread>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

using namespace desktop_host_test;

namespace {

typedef std::chrono::steady_clock Clock;

// Under AddressSanitizer or ThreadSanitizer the host's memory says more
// about the sanitizer (freed memory held back, shadow and red zones) than
// about the host: the figures are printed, the bounds are held only in
// other builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kMemoryIsMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
const bool kMemoryIsMeasured = false;
#else
const bool kMemoryIsMeasured = true;
#endif
#else
const bool kMemoryIsMeasured = true;
#endif

// The peak memory of the host may pass what it had at the start by this
// much: a few copies of the largest message it is sent (the socket's
// buffer, the frame, the message read from it) and room for the shaping
// of the longest text.
const size_t kMemoryMargin = 48 * 1024 * 1024;

// A field of /proc/<pid>/status in bytes ("VmHWM", "VmRSS"); 0 when it
// cannot be read.
size_t ProcessMemory(pid_t pid, const char* field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	std::string prefix = std::string(field) + ":";
	while (std::getline(status, line)) {
		if (line.compare(0, prefix.size(), prefix) == 0)
			return (size_t)std::stoull(line.substr(prefix.size())) * 1024;
	}
	return 0;
}

// A note's archive with count more child views of its own, as small as
// views can be archived.
BMessage ManyViews(int32 count)
{
	BMessage archive = NoteArchive("many views");
	BMessage child(B_ARCHIVED_OBJECT);
	child.AddString("class", "BView");
	for (int32 i = 0; i < count; i++)
		archive.AddMessage("_views", &child);
	return archive;
}

// A note's archive whose views nest levels deep.
BMessage DeepViews(int32 levels)
{
	BMessage view(B_ARCHIVED_OBJECT);
	view.AddString("class", "BView");
	view.AddString("_name", "deep");
	view.AddRect("_frame", BRect(0, 0, 1, 1));
	for (int32 i = 1; i < levels; i++) {
		BMessage parent(B_ARCHIVED_OBJECT);
		parent.AddString("class", "BView");
		parent.AddString("_name", "deep");
		parent.AddRect("_frame", BRect(0, 0, 1, 1));
		parent.AddMessage("_views", &view);
		view = parent;
	}
	BMessage archive = NoteArchive("deep views");
	archive.AddMessage("_views", &view);
	return archive;
}

BMessage Huge()
{
	BMessage archive = NoteArchive("huge");
	std::vector<char> blob(2 * BPrivate::kMaxArchiveSize, 'b');
	archive.AddData("blob", B_RAW_TYPE, blob.data(), (ssize_t)blob.size(), false);
	return archive;
}

class HostilePeerTest : public HostFixture {
protected:
	void SetUp() override
	{
		HostFixture::SetUp();
		ASSERT_FALSE(HasFatalFailure());
		// The real text replicant's code, where the creator would record it.
		BPrivate::AppRecord record;
		record.signature = app_signature;
		record.executable = BuiltProgram("desknote");
		record.addOn = std::string(DESKNOTE_BINARY_DIR) + "/lib/libdesknote-addon.so";
		ASSERT_EQ(B_OK, BPrivate::RecordApplication(record));
	}

	// The shell client's --list, with how long it took.
	std::string List(double* milliseconds = NULL)
	{
		Clock::time_point start = Clock::now();
		ClientRun run = RunClient({"--list"});
		if (milliseconds != NULL)
			*milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start)
								.count();
		EXPECT_TRUE(run.ExitedWithZero()) << run.err;
		return run.out;
	}

	size_t HostMemory(const char* field) { return ProcessMemory(fHost.Pid(), field); }
};

}  // namespace

TEST_F(HostilePeerTest, ArchivesPastTheLimitsAreRefusedWithTheReason)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(NoteArchive("kept")));
	size_t memoryAtStart = HostMemory("VmHWM");

	struct Case {
		const char* name;
		BMessage archive;
		const char* reason;
	};
	const Case kCases[] = {
		{"15000 views", ManyViews(15000), "more than 1024 views"},
		{"30000 views", ManyViews(30000), "larger than 1048576 bytes"},
		{"1025 views", ManyViews(1024), "more than 1024 views"},
		{"views 40 deep", DeepViews(40), "nest more than 32 levels"},
		{"2 MiB", Huge(), "larger than 1048576 bytes"},
	};
	// Another client lists while the peer sends them.
	std::atomic<bool> done(false);
	std::vector<double> listTimes;
	std::vector<std::string> lists;
	std::thread other([&] {
		while (!done) {
			double time;
			lists.push_back(List(&time));
			listTimes.push_back(time);
		}
	});
	// Whatever fails below, the other client is waited for.
	struct Join {
		std::atomic<bool>& done;
		std::thread& thread;
		~Join()
		{
			done = true;
			if (thread.joinable())
				thread.join();
		}
	} join{done, other};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.name);
		BMessage reply = Create(test.archive);
		EXPECT_EQ(B_BAD_VALUE, reply.FindInt32("error"));
		EXPECT_FALSE(reply.HasInt32("id"));
		const char* message = reply.FindString("message");
		ASSERT_NE(nullptr, message);
		EXPECT_NE(std::string::npos, std::string(message).find(test.reason)) << message;
	}
	// Archives each within the limits, whose code is missing (kept as
	// zombies), until the shelf holds as much as it takes.
	BMessage zombie = MissingArchive();
	std::vector<char> blob(BPrivate::kMaxArchiveSize - 4096, 'z');
	ASSERT_EQ(B_OK,
		zombie.AddData("payload", B_RAW_TYPE, blob.data(), (ssize_t)blob.size(), false));
	int32 taken = 0;
	BMessage refused;
	while (taken <= (int32)(BPrivate::kMaxShelfArchivesSize / blob.size())) {
		refused = Create(zombie);
		if (refused.FindInt32("error") != B_OK)
			break;
		taken++;
	}
	EXPECT_EQ((int32)(BPrivate::kMaxShelfArchivesSize / BPrivate::kMaxArchiveSize), taken);
	EXPECT_EQ(B_NO_MEMORY, refused.FindInt32("error"));
	EXPECT_NE(nullptr,
		strstr(refused.FindString("message", 0) != NULL ? refused.FindString("message") : "",
			"bytes of archives already"));
	done = true;
	other.join();
	for (int32 i = 0; i < taken; i++)
		ASSERT_EQ(B_OK, Delete(1));
	EXPECT_EQ(2 + taken, CreateID(ManyViews(1023))) << "just within the limit";

	ASSERT_FALSE(lists.empty());
	for (const std::string& list : lists) {
		EXPECT_EQ(0u, list.find("1: kept\nThere are 1 desknote replicants out of ")) << list;
	}
	double slowest = *std::max_element(listTimes.begin(), listTimes.end());
	printf("--list during hostile archives: %zu runs, slowest %.1f ms\n", listTimes.size(),
		slowest);
	size_t peak = HostMemory("VmHWM");
	printf("host peak memory: %.1f MiB at the start, %.1f MiB after\n",
		memoryAtStart / 1048576.0, peak / 1048576.0);
	// What the shelf holds is kept, and copied at each save: by the kept
	// archives, the last snapshot, the one being made and its bytes, and
	// the one the writer may still be writing.
	if (kMemoryIsMeasured) {
		EXPECT_LT(peak, memoryAtStart + 6 * BPrivate::kMaxShelfArchivesSize + kMemoryMargin);
	}
	for (const char* reason :
		{"more than 1024 views", "nest more than 32 levels", "larger than 1048576 bytes"})
		EXPECT_NE(std::string::npos, HostErr().find(reason)) << reason;
}

// The save file holds what a host before the limits took in: a replicant
// with 15000 views, beside a note. The host comes up and answers at once;
// the note is listed.
TEST_F(HostilePeerTest, ASaveFileWithTooManyViewsStillStartsTheHost)
{
	ShelfContents contents;
	ShelfReplicant note;
	note.uniqueID = 1;
	note.archive = NoteArchive("saved", BRect(0, 0, 59, 19), 1);
	ShelfReplicant many;
	many.uniqueID = 2;
	many.position = BPoint(100, 100);
	many.archive = ManyViews(15000);
	contents.replicants = {note, many};
	contents.nextID = 3;
	ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Save(contents));

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	double time;
	std::string list = List(&time);
	EXPECT_EQ(0u, list.find("1: saved\n")) << list;
	printf("--list after a start on that file: %.1f ms\n", time);
	EXPECT_NE(std::string::npos, HostErr().find("more than 1024 views")) << HostErr();
}

// A note's text is at most 64 KiB: a longer one is refused whole, the note
// keeps its text, and a sender that waits is told why; an archive with one
// is refused. The longest text a note takes costs the host a small multiple
// of its size, and even a text as long as a message may be costs only a few
// copies while it is read.
TEST_F(HostilePeerTest, TextsTooLongForANoteAreRefused)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	const int32 kNotes = 9;
	std::vector<int32> ids(kNotes);
	for (int32 i = 0; i < kNotes; i++) {
		ASSERT_EQ(B_OK,
			testing_support::CreateNoteOnShelf(fShelf, "before", BPoint(10, 10 + 30 * i),
				kWatchdog, &ids[(size_t)i]));
	}
	// The first set pays for what any long text needs once (the shaper's
	// buffers); the others show what each note's text costs.
	std::string longest(desknoteReplicant::kMaxTextLength, 'l');
	SetText(ids[0], 0, longest.c_str());
	List();
	size_t before = HostMemory("VmRSS");
	for (int32 i = 1; i < kNotes; i++)
		SetText(ids[(size_t)i], i, longest.c_str());
	std::string list = List();
	EXPECT_EQ(0u, list.find(std::to_string(ids[0]) + ": " + longest + "\n"));
	size_t after = HostMemory("VmRSS");
	double perNote = after > before ? (after - before) / (double)(kNotes - 1) : 0;
	printf("host memory per note of a %zu-byte text: %.0f KiB\n", longest.size(),
		perNote / 1024);
	if (kMemoryIsMeasured) {
		EXPECT_LT(perNote, 16.0 * longest.size());
	}

	size_t memoryAtStart = HostMemory("VmHWM");
	const size_t kLengths[] = {desknoteReplicant::kMaxTextLength + 1, 1024 * 1024,
		63 * 1024 * 1024};
	for (size_t length : kLengths) {
		SCOPED_TRACE(length);
		std::string text(length, 't');
		BMessage set(REPLICANT_COMMAND);
		set.AddInt32("id", ids[1]);
		set.AddInt32("index", 1);
		set.AddBool("set_text", true);
		set.AddString("text", text.c_str());
		BMessage reply;
		ASSERT_EQ(B_OK, fShelf.SendMessage(&set, &reply, kWatchdog, kWatchdog));
		EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
		EXPECT_EQ(B_BAD_VALUE, reply.FindInt32("error"));
		EXPECT_NE(nullptr, reply.FindString("message"));
		EXPECT_EQ(list, List());
	}
	size_t peak = HostMemory("VmHWM");
	printf("host peak memory: %.1f MiB before, %.1f MiB after a %zu-byte text\n",
		memoryAtStart / 1048576.0, peak / 1048576.0, kLengths[2]);
	if (kMemoryIsMeasured) {
		EXPECT_LT(peak, memoryAtStart + 3 * kLengths[2] + kMemoryMargin);
	}
	EXPECT_NE(std::string::npos, HostErr().find("refused a text of 66060288 bytes"))
		<< HostErr();

	std::string tooLong(desknoteReplicant::kMaxTextLength + 1, 'x');
	EXPECT_EQ(B_BAD_VALUE,
		testing_support::CreateNoteOnShelf(fShelf, tooLong.c_str(), BPoint(300, 10),
			kWatchdog));
	EXPECT_NE(std::string::npos, HostErr().find("refusing a note whose text is 65537 bytes"))
		<< HostErr();
	EXPECT_EQ(list, List());
}

// A save file from before the limit, with a note of 60 MB of text: the
// host starts, answers, and keeps the other note.
TEST_F(HostilePeerTest, ASaveFileWithAHugeTextStillStartsTheHost)
{
	ShelfContents contents;
	ShelfReplicant small;
	small.uniqueID = 1;
	ShelfReplicant huge;
	huge.uniqueID = 2;
	huge.position = BPoint(100, 100);
	{
		desknoteReplicant note("small");
		ASSERT_EQ(B_OK, note.Archive(&small.archive, true));
		ASSERT_EQ(B_OK, note.Archive(&huge.archive, true));
	}
	small.archive.ReplaceBool("need_id", false);
	small.archive.AddInt32("id", 1);
	huge.archive.ReplaceString("text", std::string(60 * 1000 * 1000, 'h').c_str());
	contents.replicants = {small, huge};
	contents.nextID = 3;
	ASSERT_EQ(B_OK, ShelfStore(ShelfPath().c_str()).Save(contents));

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::string list = List();
	EXPECT_NE(std::string::npos, list.find("1: small\n")) << list.substr(0, 200);
	EXPECT_TRUE(fHost.Running());
	EXPECT_NE(std::string::npos, HostErr().find("larger than 1048576 bytes"))
		<< HostErr().substr(0, 2000);
}

// Indexes from a peer may be any int32: the host answers "not found" for
// those that name nothing, and goes on.
TEST_F(HostilePeerTest, IndexesFarOutOfRangeAreNotFound)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(NoteArchive("kept")));
	for (int32 index : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
		BMessage replicant(B_GET_PROPERTY);
		replicant.AddSpecifier("ID");
		BMessage reverse(B_REVERSE_INDEX_SPECIFIER);
		reverse.AddString("property", "Replicant");
		reverse.AddInt32("index", index);
		replicant.AddSpecifier(&reverse);
		BMessage reply;
		ASSERT_EQ(B_OK, fShelf.SendMessage(&replicant, &reply, kWatchdog, kWatchdog));
		EXPECT_EQ(B_BAD_INDEX, reply.FindInt32("error")) << index;

		BMessage window(B_GET_PROPERTY);
		window.AddSpecifier("Title");
		reverse.ReplaceString("property", "Window");
		window.AddSpecifier(&reverse);
		ASSERT_EQ(B_OK,
			BMessenger(testing_support::kDesktopSignature)
				.SendMessage(&window, &reply, kWatchdog, kWatchdog));
		EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what) << index;
	}
	EXPECT_EQ(1, (int32)Walk().size());
}

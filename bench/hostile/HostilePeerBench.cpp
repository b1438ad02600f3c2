// What one hostile peer costs everyone else, against the real desktop host
// in a private session with a headless display server:
//
//   BM_ListQuiet            desknote --list over 10 text replicants, nobody
//                           else talking to the host;
//   BM_ListUnderArchives    the same while another client sends, again and
//                           again, archives past the limits (15000 and 30000
//                           views, views nested 40 deep, 2 MiB) and fills
//                           the shelf with zombies to its bound
//                           (target: each list within 100 ms);
//   BM_StartOnHostileFile   the host started on a save file that also holds
//                           a replicant of 15000 views, from its spawn to
//                           its first answer.
//
//   build/bin/hostile_bench
//
// The host's peak memory (VmHWM) during the hostile runs is reported too.

#include "TestReplicantArchives.h"

#include "ShelfStore.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "DesktopShelf.h"

#include <TestSession.h>

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

using namespace testing_support;
using namespace desktop_host_test;

namespace {

// WriteShelf saves this many notes, List looks for this exact count in the client's output, and
// Attack uses it as a shelf index, so the three change together.
const int kNotes = 10;

// Milliseconds from the monotonic clock, which setting the wall clock does not move: 2 s and
// 500000000 ns give 2500.0. Only differences between two calls mean anything.
double Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Asks the kernel for the peak resident size, which covers the process's whole life. The process
// must still be running, so callers read it before StopHost; without the file or the line the
// result is -1.
long PeakKiB(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		// The label is six characters long; atol skips the blanks after it and stops at the unit.
		if (line.compare(0, 6, "VmHWM:") == 0)
			return atol(line.c_str() + 6);
	}
	return -1;
}

// Results kept past the end of each benchmark so that PrintSummary can use them. The keys are
// plain strings that the benchmarks and PrintSummary must spell alike; a repeated benchmark
// overwrites its earlier figures.
std::map<std::string, double>& Figures()
{
	static std::map<std::string, double> figures;
	return figures;
}

// Wide rather than deep: all the children sit side by side in one "_views" field of an otherwise
// ordinary note.
BMessage ManyViews(int32 count)
{
	BMessage archive = NoteArchive("many views");
	BMessage child(B_ARCHIVED_OBJECT);
	child.AddString("class", "BView");
	for (int32 i = 0; i < count; i++)
		archive.AddMessage("_views", &child);
	return archive;
}

// Builds the chain from the innermost view outwards, wrapping it in one more parent per pass. The
// loop starts at 1 because the first view already counts: 40 levels take 39 passes, and the
// outermost view then goes into the note.
BMessage DeepViews(int32 levels)
{
	BMessage view(B_ARCHIVED_OBJECT);
	view.AddString("class", "BView");
	for (int32 i = 1; i < levels; i++) {
		BMessage parent(B_ARCHIVED_OBJECT);
		parent.AddString("class", "BView");
		parent.AddMessage("_views", &view);
		view = parent;
	}
	BMessage archive = NoteArchive("deep views");
	archive.AddMessage("_views", &view);
	return archive;
}

// The size is that of the payload alone; the archive's other fields come on top of it.
BMessage Zombie(size_t bytes)
{
	BMessage archive = MissingArchive();
	std::vector<char> blob(bytes, 'z');
	archive.AddData("payload", B_RAW_TYPE, blob.data(), (ssize_t)blob.size(), false);
	return archive;
}

// Owns the private session, the display server, which runs for the whole program, and the desktop
// host, which each benchmark starts anew. The calls go in the order WriteShelf, StartHost, then
// List or Attack, since the host loads the saved shelf and StartHost finds the messenger that
// Attack sends to.
class Environment {
public:
	Environment()
	{
		// The steps run in order and the first failure leaves the environment not ready. A started
		// process is not enough: the server counts as up once its "display" entry exists in the
		// runtime directory.
		fReady = RecordTestApplication() == B_OK
			&& fServer.Start(BuiltProgram("display_server"),
				{"--backend", "headless", "--size", "1024x768"}, "/dev/null", "/dev/null")
			&& WaitUntil([this] {
				   return access((fSession.RuntimeDir() + "/display").c_str(), F_OK) == 0;
			   });
	}

	bool Ready() const { return fReady; }

	bool WriteShelf(bool withHostile)
	{
		ShelfContents contents;
		for (int id = 1; id <= kNotes; id++) {
			ShelfReplicant replicant;
			replicant.uniqueID = id;
			std::string text = "note number " + std::to_string(id);
			replicant.archive = NoteArchive(text.c_str(), BRect(0, 0, 99, 19), id);
			// Ten columns 100 apart, rows 20 apart: id 3 lands at (300, 0) and id 10 at (0, 20).
			replicant.position = BPoint((float)(id % 10) * 100, (float)(id / 10) * 20);
			contents.replicants.push_back(replicant);
		}
		if (withHostile) {
			ShelfReplicant many;
			many.uniqueID = kNotes + 1;
			many.archive = ManyViews(15000);
			contents.replicants.push_back(many);
		}
		// With ten notes this is 12, above the notes' ids 1 to 10 and the large replicant's 11,
		// whether or not that one is saved.
		contents.nextID = kNotes + 2;
		return ShelfStore((fSession.Home() + "/.config/desknote/Desktop_shelf").c_str())
				   .Save(contents)
			== B_OK;
	}

	// Milliseconds from the host's spawn to its first answer, or -1.
	double StartHost()
	{
		// Ends the previous host before the clock starts, so its shutdown is not part of the
		// measured time.
		fHost.Kill();
		double start = Now();
		if (!fHost.Start(BuiltProgram("desktop_host"), {}, "/dev/null", "/dev/null"))
			return -1;
		// The messenger is made again on each poll, because one made before the host has
		// registered stays invalid. Success needs the shelf to be found as well, which also fills
		// fShelf.
		bool answered = WaitUntil(
			[&] {
			BMessenger tracker(testing_support::kDesktopSignature);
			return tracker.IsValid()
				&& testing_support::FindDesktopShelf(&fShelf, 5000000, tracker) == B_OK;
			},
			std::chrono::milliseconds(30000));
		return answered ? Now() - start : -1;
	}

	// One desknote --list to its end; milliseconds, or -1 when it did not
	// list the notes.
	double List()
	{
		std::string out = fSession.Root() + "/list.out";
		ChildProcess client;
		double start = Now();
		if (!client.Start(BuiltProgram("desknote"), {"--list"}, out, "/dev/null"))
			return -1;
		int status = client.Wait(std::chrono::milliseconds(60000));
		// Taken before the output is read back, so checking the text costs the measurement
		// nothing.
		double elapsed = Now() - start;
		std::string summary = "There are " + std::to_string(kNotes) + " desknote replicants";
		// The client must have exited by itself and printed the right count; its exit code is not
		// looked at. The count has to stay at ten even while Attack is adding other replicants.
		if (status == -1 || !WIFEXITED(status)
			|| ReadFile(out).find(summary) == std::string::npos)
			return -1;
		return elapsed;
	}

	// Sends the hostile archives, round after round, until told to stop.
	void Attack(const std::atomic<bool>& stop)
	{
		// Built once, before the loop, so that the rounds spend their time sending rather than
		// building messages.
		const BMessage archives[] = {ManyViews(15000), ManyViews(30000), DeepViews(40),
			Zombie(2 * 1024 * 1024)};
		BMessage fill = Zombie(1024 * 1024 - 4096);
		// The flag is looked at between rounds and between fills. The four archives and the
		// removals of a round already begun are still sent, so joining the thread can take a while
		// after the flag is set.
		while (!stop) {
			for (const BMessage& archive : archives)
				Create(archive);
			// Zombies until the shelf takes no more, then they go again.
			std::vector<int32> made;
			// Twenty is a ceiling for a host that never refuses; normally the first error reply
			// ends the filling.
			for (int i = 0; i < 20 && !stop; i++) {
				BMessage reply = Create(fill);
				if (reply.FindInt32("error") != B_OK)
					break;
				made.push_back(reply.FindInt32("id"));
			}
			// Removes as many entries as were made, by index and not by id. The index stays at 10,
			// just past the notes at 0 to 9, since each removal moves the next entry into that
			// place.
			for (size_t i = 0; i < made.size(); i++) {
				BMessage remove(B_DELETE_PROPERTY);
				remove.AddSpecifier("Replicant", kNotes);
				BMessage reply;
				fShelf.SendMessage(&remove, &reply, 30000000, 30000000);
			}
		}
	}

	pid_t HostPid() const { return fHost.Pid(); }
	void StopHost() { fHost.Kill(); }

private:
	// Waits for the reply, so the peer has one request open at a time. Delivery and reply may each
	// take 30 seconds.
	BMessage Create(const BMessage& archive)
	{
		BMessage create(B_CREATE_PROPERTY);
		create.AddMessage("data", &archive);
		create.AddSpecifier("Replicant");
		BMessage reply;
		fShelf.SendMessage(&create, &reply, 30000000, 30000000);
		return reply;
	}

	// Declared before the two processes and therefore destroyed after them, so the session
	// outlasts the objects running in it.
	PrivateSession fSession;
	ChildProcess fServer;
	ChildProcess fHost;
	// Set by StartHost, which must not run while the Attack thread is sending through it.
	BMessenger fShelf;
	bool fReady = false;
};

// Points at main's local object, set before the benchmarks run.
Environment* sEnvironment = NULL;

// On a failed list it returns without storing figures, and PrintSummary then leaves that line out.
// It returns normally either way, which lets the caller stop its thread and the host.
void ListRuns(benchmark::State& state, const char* figure)
{
	std::vector<double> runs;
	for (auto _ : state) {
		double elapsed = sEnvironment->List();
		if (elapsed < 0) {
			state.SkipWithError("desknote --list did not list the notes");
			return;
		}
		state.SetIterationTime(elapsed / 1e3);
		runs.push_back(elapsed);
	}
	std::sort(runs.begin(), runs.end());
	// The upper middle for an even count: of 30 sorted runs, index 15 is the sixteenth fastest.
	Figures()[std::string(figure) + " median"] = runs[runs.size() / 2];
	Figures()[std::string(figure) + " slowest"] = runs.back();
	state.counters["median_ms"] = runs[runs.size() / 2];
	state.counters["slowest_ms"] = runs.back();
}

void BM_ListQuiet(benchmark::State& state)
{
	if (!sEnvironment->WriteShelf(false) || sEnvironment->StartHost() < 0) {
		state.SkipWithError("the desktop host did not start");
		return;
	}
	ListRuns(state, "quiet");
	Figures()["quiet peak KiB"] = (double)PeakKiB(sEnvironment->HostPid());
	sEnvironment->StopHost();
}

void BM_ListUnderArchives(benchmark::State& state)
{
	// A new host process is needed here for the memory figure too, as the peak of an older one
	// would include earlier runs.
	if (!sEnvironment->WriteShelf(false) || sEnvironment->StartHost() < 0) {
		state.SkipWithError("the desktop host did not start");
		return;
	}
	std::atomic<bool> stop(false);
	// The thread refers to the local flag, so it must be joined before this function returns.
	std::thread attacker([&] { sEnvironment->Attack(stop); });
	ListRuns(state, "under archives");
	stop = true;
	attacker.join();
	Figures()["hostile peak KiB"] = (double)PeakKiB(sEnvironment->HostPid());
	sEnvironment->StopHost();
}

void BM_StartOnHostileFile(benchmark::State& state)
{
	if (!sEnvironment->WriteShelf(true)) {
		state.SkipWithError("cannot write the save file");
		return;
	}
	std::vector<double> runs;
	for (auto _ : state) {
		// Each start reads the file as written (the host may rewrite it).
		sEnvironment->WriteShelf(true);
		double elapsed = sEnvironment->StartHost();
		// Listing the notes proves that they survived beside the large replicant. It happens after
		// the start was timed and is not counted.
		if (elapsed < 0 || sEnvironment->List() < 0) {
			state.SkipWithError("the desktop host did not answer");
			return;
		}
		state.SetIterationTime(elapsed / 1e3);
		runs.push_back(elapsed);
	}
	sEnvironment->StopHost();
	std::sort(runs.begin(), runs.end());
	Figures()["start on hostile file"] = runs[runs.size() / 2];
	state.counters["median_ms"] = runs[runs.size() / 2];
}

// Looks for a key before printing, since a benchmark that was filtered out or failed stored none.
void PrintSummary()
{
	auto& figures = Figures();
	printf("\nHostile peer summary\n");
	if (figures.count("quiet median"))
		printf("  --list, 10 notes, quiet: median %.1f ms, slowest %.1f ms\n",
			figures["quiet median"], figures["quiet slowest"]);
	if (figures.count("under archives median"))
		printf("  --list, 10 notes, while a peer sends hostile archives: median %.1f ms, "
			   "slowest %.1f ms (target: each within 100 ms)\n",
			figures["under archives median"], figures["under archives slowest"]);
	if (figures.count("hostile peak KiB"))
		printf("  host peak memory: %.1f MiB quiet, %.1f MiB under the hostile archives\n",
			figures["quiet peak KiB"] / 1024, figures["hostile peak KiB"] / 1024);
	if (figures.count("start on hostile file"))
		printf("  start-up on a save file with a 15000-view replicant: %.1f ms to the "
			   "first answer\n",
			figures["start on hostile file"]);
}

}  // namespace

// The iteration counts are fixed because each iteration starts a process; otherwise the library
// would call the function repeatedly to find a count, restarting the host each time.
BENCHMARK(BM_ListQuiet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ListUnderArchives)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_StartOnHostileFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	// Created after the arguments are checked, so a mistyped option starts no server. It must
	// outlive the benchmark runs, which reach it through sEnvironment.
	Environment environment;
	if (!environment.Ready()) {
		fprintf(stderr, "hostile_bench: the session (display server) did not start\n");
		return 1;
	}
	sEnvironment = &environment;
	benchmark::RunSpecifiedBenchmarks();
	PrintSummary();
	benchmark::Shutdown();
	return 0;
}

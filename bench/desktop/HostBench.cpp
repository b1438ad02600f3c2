// The desktop host's benchmarks, in a private session with a headless
// display server:
//
//   BM_ListRealHost / BM_ListStandInHost
//       desknote --list over 1000 text replicants, against the real host and
//       against the stand-in shelf_test_host in the same run (target: the
//       real host at most 1.5 times the stand-in's time);
//   BM_StartUpWith1000Saved
//       the host started with 1000 saved replicants, from its spawn to the
//       answer to its first messenger query (target: under 300 ms);
//   BM_MemoryPerReplicant
//       the host's resident memory with 1000 replicants against none,
//       divided by 1000.
//
//   build/bin/desktop_bench [--benchmark_filter=...]
//
// The replicants are the tests' text replicants (tests/desktop_host), which
// answer the client as the program's own do. A summary with the ratio and
// the targets follows the run.

#include "TestReplicantArchives.h"

#include "ShelfStore.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "DesktopShelf.h"

#include <TestSession.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

using namespace testing_support;
using namespace desktop_host_test;

namespace {

const int kReplicants = 1000;

double Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double Median(std::vector<double> samples)
{
	if (samples.empty())
		return 0;
	std::sort(samples.begin(), samples.end());
	return samples[samples.size() / 2];
}

std::map<std::string, double>& Figures()
{
	static std::map<std::string, double> figures;
	return figures;
}

// Runs a program to its end with DESKNOTE_RUNTIME_DIR set to runtime; its
// standard output, or "" with *ok false when it failed.
std::string Run(const std::string& program, const std::vector<std::string>& arguments,
	const std::string& runtime, double* elapsed, bool* ok)
{
	std::string out = runtime + "/../run.out";
	setenv("DESKNOTE_RUNTIME_DIR", runtime.c_str(), 1);
	ChildProcess child;
	double start = Now();
	*ok = child.Start(program, arguments, out, "/dev/null");
	int status = *ok ? child.Wait(std::chrono::milliseconds(60000)) : -1;
	*elapsed = Now() - start;
	*ok = *ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	return ReadFile(out);
}

long ResidentKiB(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.compare(0, 6, "VmRSS:") == 0)
			return atol(line.c_str() + 6);
	}
	return -1;
}

// The session: a display server, the real host (in the session's runtime
// directory) and the stand-in (in one of its own, as both are the Tracker).
class Environment {
public:
	Environment()
	{
		fRealRuntime = fSession.RuntimeDir();
		fStandInRuntime = fSession.Root() + "/standin-run";
		mkdir(fStandInRuntime.c_str(), 0700);

		fReady = RecordTestApplication() == B_OK
			&& fServer.Start(BuiltProgram("display_server"),
				{"--backend", "headless", "--size", "1024x768"}, "/dev/null", "/dev/null")
			&& WaitUntil(
				[this] { return access((fRealRuntime + "/display").c_str(), F_OK) == 0; });

		std::string standInShelf = fSession.Root() + "/standin-shelf";
		FILE* file = fopen(standInShelf.c_str(), "w");
		for (int id = 1; file != NULL && id <= kReplicants; id++)
			fprintf(file, "%d desknote note number %d\n", id, id);
		if (file != NULL)
			fclose(file);
		setenv("DESKNOTE_RUNTIME_DIR", fStandInRuntime.c_str(), 1);
		fReady = fReady && file != NULL
			&& fStandIn.Start(BuiltProgram("shelf_test_host"), {"--shelf", standInShelf},
				fSession.Root() + "/standin.out", "/dev/null")
			&& WaitUntil([this] {
				   return ReadFile(fSession.Root() + "/standin.out").find("ready")
					   != std::string::npos;
			   });
		setenv("DESKNOTE_RUNTIME_DIR", fRealRuntime.c_str(), 1);
	}

	bool Ready() const { return fReady; }
	const std::string& RealRuntime() const { return fRealRuntime; }
	const std::string& StandInRuntime() const { return fStandInRuntime; }

	// A save file of count text replicants that know their IDs (1 to count).
	bool WriteShelf(int count)
	{
		ShelfContents contents;
		contents.displaysZombies = true;
		for (int id = 1; id <= count; id++) {
			ShelfReplicant replicant;
			replicant.uniqueID = id;
			std::string text = "note number " + std::to_string(id);
			replicant.archive = NoteArchive(text.c_str(), BRect(0, 0, 99, 19), id);
			replicant.position = BPoint((float)(id % 10) * 100, (float)(id / 10 % 38) * 20);
			contents.replicants.push_back(replicant);
		}
		contents.nextID = count + 1;
		return ShelfStore(ShelfPath().c_str()).Save(contents) == B_OK;
	}

	// Waits, at most 30 s, until the save file holds count (1 or more)
	// replicants in the host's own form: the test replicants archive their
	// colour, which the file that WriteShelf writes lacks. False on the
	// timeout.
	bool WaitForHostsSave(int count)
	{
		return WaitUntil(
			[&] {
			ShelfContents saved;
			return ShelfStore(ShelfPath().c_str()).Load(&saved) == B_OK
				&& saved.replicants.size() == (size_t)count && count > 0
				&& saved.replicants.back().archive.HasInt32("color");
			},
			std::chrono::milliseconds(30000));
	}

	// Starts the real host; the time from its spawn to the answer to its
	// first messenger query, in microseconds, or -1.
	double StartHost()
	{
		fHost.Kill();
		setenv("DESKNOTE_RUNTIME_DIR", fRealRuntime.c_str(), 1);
		double start = Now();
		if (!fHost.Start(BuiltProgram("desktop_host"), {}, "/dev/null",
				fSession.Root() + "/host.err"))
			return -1;
		BMessenger shelf;
		bool answered = WaitUntil(
			[&] {
			BMessenger tracker(testing_support::kDesktopSignature);
			return tracker.IsValid()
				&& testing_support::FindDesktopShelf(&shelf, 5000000, tracker) == B_OK;
			},
			std::chrono::milliseconds(30000));
		return answered ? Now() - start : -1;
	}

	pid_t HostPid() const { return fHost.Pid(); }
	void StopHost() { fHost.Kill(); }

private:
	std::string ShelfPath() const
	{
		return fSession.Home() + "/.config/desknote/Desktop_shelf";
	}

	PrivateSession fSession;
	ChildProcess fServer;
	ChildProcess fStandIn;
	ChildProcess fHost;
	std::string fRealRuntime;
	std::string fStandInRuntime;
	bool fReady = false;
};

Environment* sEnvironment = NULL;

void ListAgainst(benchmark::State& state, const std::string& runtime, const char* figure)
{
	std::string summary = "There are 1000 desknote replicants out of 1000 replicants.\n";
	std::vector<double> runs;
	for (auto _ : state) {
		double elapsed;
		bool ok;
		std::string out = Run(BuiltProgram("desknote"), {"--list"}, runtime, &elapsed, &ok);
		if (!ok || out.size() < summary.size()
			|| out.compare(out.size() - summary.size(), summary.size(), summary) != 0) {
			state.SkipWithError("desknote --list did not list the 1000 replicants");
			return;
		}
		state.SetIterationTime(elapsed / 1e6);
		runs.push_back(elapsed);
	}
	Figures()[figure] = Median(runs);
	state.counters["median_ms"] = Median(runs) / 1000;
}

void BM_ListRealHost(benchmark::State& state)
{
	if (!sEnvironment->WriteShelf(kReplicants) || sEnvironment->StartHost() < 0) {
		state.SkipWithError("the desktop host did not start");
		return;
	}
	ListAgainst(state, sEnvironment->RealRuntime(), "list real host");
	sEnvironment->StopHost();
}

void BM_ListStandInHost(benchmark::State& state)
{
	ListAgainst(state, sEnvironment->StandInRuntime(), "list stand-in host");
}

void BM_StartUpWith1000Saved(benchmark::State& state)
{
	if (!sEnvironment->WriteShelf(kReplicants)) {
		state.SkipWithError("cannot write the save file");
		return;
	}
	// The first start rewrites the file in the host's own form; the runs
	// measure starts from a file the host wrote.
	if (sEnvironment->StartHost() < 0) {
		state.SkipWithError("the desktop host did not start");
		return;
	}
	if (!sEnvironment->WaitForHostsSave(kReplicants)) {
		state.SkipWithError("the desktop host did not rewrite the save file");
		return;
	}
	std::vector<double> runs;
	for (auto _ : state) {
		double elapsed = sEnvironment->StartHost();
		if (elapsed < 0) {
			state.SkipWithError("the desktop host did not answer");
			return;
		}
		state.SetIterationTime(elapsed / 1e6);
		runs.push_back(elapsed);
	}
	sEnvironment->StopHost();
	Figures()["start-up, 1000 saved"] = Median(runs);
	state.counters["median_ms"] = Median(runs) / 1000;
}

void BM_MemoryPerReplicant(benchmark::State& state)
{
	long empty = 0;
	long full = 0;
	for (auto _ : state) {
		if (!sEnvironment->WriteShelf(0) || sEnvironment->StartHost() < 0) {
			state.SkipWithError("the desktop host did not start");
			return;
		}
		usleep(500000);
		empty = ResidentKiB(sEnvironment->HostPid());
		if (!sEnvironment->WriteShelf(kReplicants) || sEnvironment->StartHost() < 0) {
			state.SkipWithError("the desktop host did not start");
			return;
		}
		usleep(500000);
		full = ResidentKiB(sEnvironment->HostPid());
	}
	sEnvironment->StopHost();
	double perReplicant = (double)(full - empty) * 1024 / kReplicants;
	state.counters["rss_empty_KiB"] = (double)empty;
	state.counters["rss_1000_KiB"] = (double)full;
	state.counters["bytes_per_replicant"] = perReplicant;
	Figures()["bytes per replicant"] = perReplicant;
}

void PrintSummary()
{
	auto& figures = Figures();
	printf("\nDesktop host summary (commands: build/bin/desktop_bench "
		   "--benchmark_filter=<name>)\n");
	if (figures.count("list real host") && figures.count("list stand-in host")) {
		double real = figures["list real host"];
		double standIn = figures["list stand-in host"];
		printf("  desknote --list, 1000 replicants: real host %.1f ms, stand-in %.1f ms, "
			   "ratio %.2f (target <= 1.5)\n",
			real / 1000, standIn / 1000, real / standIn);
	}
	if (figures.count("start-up, 1000 saved"))
		printf("  start-up to the first answer, 1000 saved replicants: %.1f ms "
			   "(target < 300)\n",
			figures["start-up, 1000 saved"] / 1000);
	if (figures.count("bytes per replicant"))
		printf("  resident memory per replicant: %.0f bytes\n", figures["bytes per replicant"]);
}

}  // namespace

BENCHMARK(BM_ListRealHost)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ListStandInHost)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartUpWith1000Saved)
	->UseManualTime()
	->Unit(benchmark::kMillisecond)
	->Iterations(15);
BENCHMARK(BM_MemoryPerReplicant)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	Environment environment;
	if (!environment.Ready()) {
		fprintf(stderr,
			"desktop_bench: the session (display server, stand-in host) did not "
			"start\n");
		return 1;
	}
	sEnvironment = &environment;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	PrintSummary();
	sEnvironment = NULL;
	return 0;
}

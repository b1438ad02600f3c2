// Whole processes, from the spawn to the reaped exit: desknote --list
// against the shelf host, with an empty shelf and with 1000 text
// replicants, against a trivial C++ program and one dbus-send call on the
// private bus. Each figure is the median of the runs.
//
// For --list the host also tells when the first and the last message of the
// run reached it: the time before the first (start-up, finding the
// Tracker) and after the last (the last answer, printing, exit) is the time
// the run spends outside its round trips.

#include "BenchEnvironment.h"
#include "BenchFigures.h"
#include "SdBusEcho.h"

#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

using bench::CurrentEnvironment;
using testing_support::BuiltProgram;

namespace {

// desknote --list's whole output, to check that it reaches the host.
std::string ListOutput()
{
	std::string command = BuiltProgram("desknote") + " --list";
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == NULL)
		return "";
	std::string output;
	char buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, count);
	pclose(pipe);
	return output;
}

void RunRepeatedly(benchmark::State& state, const char* figure, const std::string& program,
	const std::vector<std::string>& arguments)
{
	std::vector<double> runs;
	for (auto _ : state) {
		double time = bench::RunProgram(program, arguments);
		if (time < 0) {
			state.SkipWithError((program + " failed").c_str());
			return;
		}
		runs.push_back(time);
	}
	double median = bench::Median(&runs);
	state.counters["median_us"] = median;
	bench::RecordFigure(figure, median);
}

// desknote --list against a host with that many text replicants, which must
// list them all; the runs are timed by hand, without the host's questions.
void RunList(benchmark::State& state, int32 replicants, const char* figure,
	const char* outsideFigure)
{
	std::string summary = "There are " + std::to_string(replicants)
		+ " desknote replicants out of " + std::to_string(replicants) + " replicants.\n";
	std::string output;
	if (CurrentEnvironment().ShelfHost(replicants) == B_OK)
		output = ListOutput();
	int64 first, last;
	int32 count;
	if (output.size() < summary.size()
		|| output.compare(output.size() - summary.size(), summary.size(), summary) != 0
		|| output.find("shelf_messenger") != std::string::npos
		|| CurrentEnvironment().HostTimes(&first, &last, &count) != B_OK) {
		state.SkipWithError("desknote --list does not reach the shelf host");
		return;
	}
	// The messenger query (seen by the application, then the window), three
	// queries per replicant and the ID query past the last one.
	const int32 messages = 2 + 3 * replicants + 1;

	std::vector<double> runs;
	std::vector<double> outside;
	for (auto _ : state) {
		int64 start, end;
		double run = bench::RunProgram(BuiltProgram("desknote"), {"--list"}, &start, &end);
		if (run < 0 || CurrentEnvironment().HostTimes(&first, &last, &count) != B_OK
			|| count != messages) {
			state.SkipWithError("a run of desknote --list failed");
			return;
		}
		state.SetIterationTime(run / 1e6);
		runs.push_back(run);
		outside.push_back((double)((first - start) + (end - last)) / 1000);
	}
	double median = bench::Median(&runs);
	state.counters["median_us"] = median;
	state.counters["outside_us"] = bench::Median(&outside);
	bench::RecordFigure(figure, median);
	bench::RecordFigure(outsideFigure, bench::Median(&outside));
}

void BM_TrivialProgram(benchmark::State& state)
{
	RunRepeatedly(state, bench::kTrivialProcess, BuiltProgram("bench_trivial_program"), {});
}

void BM_ListEmptyShelf(benchmark::State& state)
{
	RunList(state, 0, bench::kListEmptyProcess, bench::kListEmptyOutside);
}

void BM_DbusSendCall(benchmark::State& state)
{
	std::string address = CurrentEnvironment().DaemonAddress();
	if (address.empty() || CurrentEnvironment().DaemonBus() == NULL) {
		state.SkipWithError("the private dbus-daemon or its echo service did not start");
		return;
	}
	RunRepeatedly(state, bench::kDbusSendProcess, "/usr/bin/dbus-send",
		{"--bus=" + address, "--print-reply", std::string("--dest=") + bench::kEchoName,
			bench::kEchoPath, std::string(bench::kEchoInterface) + ".Echo",
			"string:" + bench::Payload()});
}

void BM_ListThousandReplicants(benchmark::State& state)
{
	RunList(state, 1000, bench::kListLargeProcess, bench::kListLargeOutside);
}

}  // namespace

BENCHMARK(BM_TrivialProgram)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListEmptyShelf)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DbusSendCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListThousandReplicants)->UseManualTime()->Unit(benchmark::kMillisecond)
	->MinTime(2.0);

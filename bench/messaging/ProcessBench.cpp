// Whole processes, from the spawn to the reaped exit: desknote --list
// against the shelf host, with an empty shelf and with 1000 text
// replicants, against a trivial C++ program and one dbus-send call on the
// private bus, which take turns with the empty-shelf runs. Each figure is
// the median of the runs.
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

std::vector<std::string> DbusSendArguments(const std::string& address)
{
	return {"--bus=" + address, "--print-reply", std::string("--dest=") + bench::kEchoName,
		bench::kEchoPath, std::string(bench::kEchoInterface) + ".Echo",
		"string:" + bench::Payload()};
}

// Whether desknote --list reached the host and listed that many
// replicants; on success the host's times are reset for the timed runs.
bool ListReachesHost(int32 replicants)
{
	std::string summary = "There are " + std::to_string(replicants)
		+ " desknote replicants out of " + std::to_string(replicants) + " replicants.\n";
	std::string output;
	if (CurrentEnvironment().ShelfHost(replicants) == B_OK)
		output = ListOutput();
	int64 first, last;
	int32 count;
	return output.size() >= summary.size()
		&& output.compare(output.size() - summary.size(), summary.size(), summary) == 0
		&& output.find("shelf_messenger") == std::string::npos
		&& CurrentEnvironment().HostTimes(&first, &last, &count) == B_OK;
}

// One timed run of desknote --list against a host with that many text
// replicants: its whole time and the time outside its round trips (before
// the first message reached the host and after the last), in microseconds.
bool TimeList(int32 replicants, double* run, double* outside)
{
	// The messenger query (seen by the application, then the window), three
	// queries per replicant and the ID query past the last one.
	const int32 messages = 2 + 3 * replicants + 1;
	int64 start, end, first, last;
	int32 count;
	*run = bench::RunProgram(BuiltProgram("desknote"), {"--list"}, &start, &end);
	if (*run < 0 || CurrentEnvironment().HostTimes(&first, &last, &count) != B_OK
		|| count != messages)
		return false;
	*outside = (double)((first - start) + (end - last)) / 1000;
	return true;
}

// The three short processes take turns, so that each figure comes from the
// same moments of a shared, noisy machine as the others.
void BM_ProcessStarts(benchmark::State& state)
{
	std::string address = CurrentEnvironment().DaemonAddress();
	if (address.empty() || CurrentEnvironment().DaemonBus() == NULL) {
		state.SkipWithError("the private dbus-daemon or its echo service did not start");
		return;
	}
	if (!ListReachesHost(0)) {
		state.SkipWithError("desknote --list does not reach the shelf host");
		return;
	}
	std::vector<std::string> dbusSend = DbusSendArguments(address);
	std::vector<double> trivial, list, outside, dbus;
	for (auto _ : state) {
		double trivialRun = bench::RunProgram(BuiltProgram("bench_trivial_program"), {});
		double listRun, listOutside;
		bool listed = TimeList(0, &listRun, &listOutside);
		double dbusRun = bench::RunProgram("/usr/bin/dbus-send", dbusSend);
		if (trivialRun < 0 || !listed || dbusRun < 0) {
			state.SkipWithError(trivialRun < 0 ? "the trivial program failed"
					: !listed                  ? "a run of desknote --list failed"
											   : "dbus-send failed");
			return;
		}
		state.SetIterationTime((trivialRun + listRun + dbusRun) / 1e6);
		trivial.push_back(trivialRun);
		list.push_back(listRun);
		outside.push_back(listOutside);
		dbus.push_back(dbusRun);
	}
	state.counters["trivial_us"] = bench::Median(&trivial);
	state.counters["list_us"] = bench::Median(&list);
	state.counters["dbus_send_us"] = bench::Median(&dbus);
	bench::RecordFigure(bench::kTrivialProcess, bench::Median(&trivial));
	bench::RecordFigure(bench::kListEmptyProcess, bench::Median(&list));
	bench::RecordFigure(bench::kListEmptyOutside, bench::Median(&outside));
	bench::RecordFigure(bench::kDbusSendProcess, bench::Median(&dbus));
}

void BM_ListThousandReplicants(benchmark::State& state)
{
	if (!ListReachesHost(1000)) {
		state.SkipWithError("desknote --list does not reach the shelf host");
		return;
	}
	std::vector<double> runs;
	std::vector<double> outside;
	for (auto _ : state) {
		double run, runOutside;
		if (!TimeList(1000, &run, &runOutside)) {
			state.SkipWithError("a run of desknote --list failed");
			return;
		}
		state.SetIterationTime(run / 1e6);
		runs.push_back(run);
		outside.push_back(runOutside);
	}
	double median = bench::Median(&runs);
	state.counters["median_us"] = median;
	state.counters["outside_us"] = bench::Median(&outside);
	bench::RecordFigure(bench::kListLargeProcess, median);
	bench::RecordFigure(bench::kListLargeOutside, bench::Median(&outside));
}

}  // namespace

BENCHMARK(BM_ProcessStarts)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ListThousandReplicants)
	->UseManualTime()
	->Unit(benchmark::kMillisecond)
	->MinTime(2.0);

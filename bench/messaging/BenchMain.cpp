// The messaging benchmarks: the round trips and the process runs, in a
// private session of their own, then a summary with the ratios.
//
//   build/bin/messaging_bench [--benchmark_filter=...]

#include "BenchEnvironment.h"
#include "BenchFigures.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	bench::Environment environment;
	bench::SetCurrentEnvironment(&environment);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	bench::PrintSummary(stdout);
	bench::SetCurrentEnvironment(NULL);
	return 0;
}

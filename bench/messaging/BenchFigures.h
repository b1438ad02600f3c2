// The figures that the messaging benchmarks leave for the summary printed
// after the run, with the ratios between them that the targets name.
#ifndef _BENCH_FIGURES_H
#define _BENCH_FIGURES_H

#include <stdio.h>

#include <string>
#include <vector>

namespace bench {

// Figure names the summary knows.
extern const char* const kRawRoundTrip;
extern const char* const kKitsRoundTrip;
extern const char* const kSdBusPeerRoundTrip;
extern const char* const kSdBusDaemonRoundTrip;
extern const char* const kTrivialProcess;
extern const char* const kListEmptyProcess;
extern const char* const kDbusSendProcess;
extern const char* const kListLargeProcess;
extern const char* const kListEmptyOutside;
extern const char* const kListLargeOutside;

// A time in microseconds; a later record of the same name replaces it.
void RecordFigure(const char* name, double microseconds);
// A line printed with the summary (what was measured, sizes ...).
void RecordNote(const std::string& note);
// The median of the samples (which it sorts); 0 for none.
double Median(std::vector<double>* samples);

void PrintSummary(FILE* out);

}  // namespace bench

#endif  // _BENCH_FIGURES_H

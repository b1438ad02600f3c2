// The summary of the messaging benchmarks (see BenchFigures.h).

#include "BenchFigures.h"

#include <algorithm>
#include <map>

namespace bench {

// Collects the benchmarks' results in a map from name to microseconds and prints them as one table
// with derived ratios. Benchmarks reduce their samples with Median() and store them with
// RecordFigure(); PrintSummary() runs last and looks them up by these same names. A figure that
// was never recorded, for instance because a filter left its benchmark out, drops its own line and
// those derived from it.
const char* const kRawRoundTrip = "raw AF_UNIX ping-pong, same bytes";
const char* const kKitsRoundTrip = "BMessenger::SendMessage round trip";
const char* const kSdBusPeerRoundTrip = "sd-bus call, peer to peer";
const char* const kSdBusDaemonRoundTrip = "sd-bus call through dbus-daemon";
const char* const kTrivialProcess = "trivial C++ program, median run";
const char* const kListEmptyProcess = "desknote --list, empty shelf, median run";
const char* const kDbusSendProcess = "dbus-send --print-reply, median run";
const char* const kListLargeProcess = "desknote --list, 1000 replicants, median run";
const char* const kListEmptyOutside = "desknote --list, empty shelf, outside round trips";
const char* const kListLargeOutside = "desknote --list, 1000 replicants, outside round trips";

namespace {

// A local static is built on first use, so recording does not depend on the order in which globals
// are initialised.
std::map<std::string, double>& Figures()
{
	static std::map<std::string, double> figures;
	return figures;
}

std::vector<std::string>& Notes()
{
	static std::vector<std::string> notes;
	return notes;
}

bool Has(const char* name)
{
	return Figures().count(name) != 0;
}

// The lookup inserts a 0 for an unknown name, which Has() would then report as recorded, so
// callers check Has() first.
double Get(const char* name)
{
	return Figures()[name];
}

void Ratio(FILE* out, const char* what, const char* numerator, const char* denominator,
	const char* target)
{
	// Median() gives 0 for no samples, so a recorded denominator can still be 0. With 30 over 20
	// the line shows 1.50x.
	if (!Has(numerator) || !Has(denominator) || Get(denominator) <= 0)
		return;
	fprintf(out, "  %-52s %8.2fx  %s\n", what, Get(numerator) / Get(denominator), target);
}

void Share(FILE* out, const char* what, const char* part, const char* whole)
{
	if (!Has(part) || !Has(whole) || Get(whole) <= 0)
		return;
	fprintf(out, "  %-52s %8.1f%%\n", what, 100 * Get(part) / Get(whole));
}

}  // namespace

void RecordFigure(const char* name, double microseconds)
{
	Figures()[name] = microseconds;
}

void RecordNote(const std::string& note)
{
	// Google Benchmark may call a benchmark function several times while it settles the iteration
	// count, which would otherwise repeat its note.
	if (std::find(Notes().begin(), Notes().end(), note) == Notes().end())
		Notes().push_back(note);
}

double Median(std::vector<double>* samples)
{
	if (samples->empty())
		return 0;
	std::sort(samples->begin(), samples->end());
	// For 4, 1, 3, 2 the sorted middle is index 2, and the mean of indexes 1 and 2 is 2.5.
	size_t middle = samples->size() / 2;
	if (samples->size() % 2 == 1)
		return (*samples)[middle];
	return ((*samples)[middle - 1] + (*samples)[middle]) / 2;
}

void PrintSummary(FILE* out)
{
	// Without figures the notes are not printed either.
	if (Figures().empty())
		return;
	fprintf(out, "\nmessaging summary (microseconds)\n");
	for (const char* name : {kRawRoundTrip, kKitsRoundTrip, kSdBusPeerRoundTrip,
			 kSdBusDaemonRoundTrip, kTrivialProcess, kListEmptyProcess, kListEmptyOutside,
			 kDbusSendProcess, kListLargeProcess, kListLargeOutside}) {
		if (Has(name))
			fprintf(out, "  %-52s %10.1f\n", name, Get(name));
	}
	fprintf(out, "ratios\n");
	Ratio(out, "SendMessage / raw socket", kKitsRoundTrip, kRawRoundTrip, "(target <= 1.5)");
	Ratio(out, "sd-bus peer to peer / SendMessage", kSdBusPeerRoundTrip, kKitsRoundTrip, "");
	Ratio(out, "sd-bus through dbus-daemon / SendMessage", kSdBusDaemonRoundTrip,
		kKitsRoundTrip, "(target >= 3)");
	Ratio(out, "desknote --list (empty) / trivial program", kListEmptyProcess, kTrivialProcess,
		"(target <= 1.5)");
	Ratio(out, "dbus-send / desknote --list (empty)", kDbusSendProcess, kListEmptyProcess, "");
	Share(out, "share of --list (empty) outside its round trips", kListEmptyOutside,
		kListEmptyProcess);
	Share(out, "share of --list (1000) outside its round trips", kListLargeOutside,
		kListLargeProcess);
	// 3003 is the number of messages in one run: 2 for the messenger query, 3 for each of 1000
	// replicants and 1 past the last. A run of 33030 with 3000 outside gives 10.0 each.
	if (Has(kListLargeProcess) && Has(kListLargeOutside)) {
		fprintf(out, "  %-52s %10.1f\n", "--list (1000): time per round trip (3003)",
			(Get(kListLargeProcess) - Get(kListLargeOutside)) / 3003);
	}
	for (const std::string& note : Notes())
		fprintf(out, "note: %s\n", note.c_str());
}

}  // namespace bench

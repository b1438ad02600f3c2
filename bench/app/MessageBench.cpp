// Flatten and Unflatten of a replicant-sized message (eight fields: a rect,
// two strings, a float, a bool, an int32, a string array of two and a small
// nested message) and of a 1 MiB message (one raw field), with memcpy of the
// same byte counts as the yardstick.
//
// How the work grows with the input (each reports its complexity fit, which
// should be O(N)): unflattening N fields, finding each of N nested messages
// by index, adding N fields of distinct names, and unflattening a chain of N
// nested messages around a 4 MiB string.
//
//	message_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <AppDefs.h>
#include <Message.h>

#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

BMessage ReplicantMessage()
{
	BMessage nested('ncfg');
	nested.AddInt32("workspace", 3);
	nested.AddString("font", "DejaVu Sans");

	BMessage message('ARCV');
	message.AddRect("_frame", BRect(10, 20, 210, 44));
	message.AddString("add_on", "application/x-vnd.desknote");
	message.AddString("text", "call the bank before noon");
	message.AddFloat("size", 12.0f);
	message.AddBool("visible", true);
	message.AddInt32("index", 4);
	message.AddString("class", "desknoteReplicant");
	message.AddString("class", "BView");
	message.AddMessage("config", &nested);
	return message;
}

BMessage LargeMessage()
{
	std::vector<char> data(1024 * 1024, 'd');
	BMessage message('big ');
	message.AddData("data", B_RAW_TYPE, data.data(), (ssize_t)data.size());
	return message;
}

std::vector<char> Flattened(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	message.Flatten(bytes.data(), (ssize_t)bytes.size());
	return bytes;
}

void Flatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> buffer((size_t)message.FlattenedSize());
	for (auto _ : state) {
		ssize_t size = message.FlattenedSize();
		benchmark::DoNotOptimize(message.Flatten(buffer.data(), size));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)buffer.size());
}

// Into one message, as a reader that takes message after message does.
void Unflatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> bytes = Flattened(message);
	BMessage target;
	for (auto _ : state) {
		benchmark::DoNotOptimize(target.Unflatten(bytes.data(), (ssize_t)bytes.size()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

// Into a new message each time: construction and destruction included.
void UnflattenFresh(benchmark::State& state, const BMessage& message)
{
	std::vector<char> bytes = Flattened(message);
	for (auto _ : state) {
		BMessage target;
		benchmark::DoNotOptimize(target.Unflatten(bytes.data(), (ssize_t)bytes.size()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

void Memcpy(benchmark::State& state, const BMessage& message)
{
	std::vector<char> source = Flattened(message);
	std::vector<char> destination(source.size());
	for (auto _ : state) {
		memcpy(destination.data(), source.data(), source.size());
		benchmark::DoNotOptimize(destination.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)source.size());
}

const BMessage kReplicant = ReplicantMessage();
const BMessage kLarge = LargeMessage();

void BM_ReplicantFlatten(benchmark::State& state)
{
	Flatten(state, kReplicant);
}
void BM_ReplicantUnflatten(benchmark::State& state)
{
	Unflatten(state, kReplicant);
}
void BM_ReplicantUnflattenFresh(benchmark::State& state)
{
	UnflattenFresh(state, kReplicant);
}
void BM_ReplicantMemcpy(benchmark::State& state)
{
	Memcpy(state, kReplicant);
}
void BM_LargeFlatten(benchmark::State& state)
{
	Flatten(state, kLarge);
}
void BM_LargeUnflatten(benchmark::State& state)
{
	Unflatten(state, kLarge);
}
void BM_LargeUnflattenFresh(benchmark::State& state)
{
	UnflattenFresh(state, kLarge);
}
void BM_LargeMemcpy(benchmark::State& state)
{
	Memcpy(state, kLarge);
}

std::string FieldName(int64_t i)
{
	return "field " + std::to_string(i);
}

void BM_UnflattenFields(benchmark::State& state)
{
	BMessage message('many');
	for (int64_t i = 0; i < state.range(0); i++)
		message.AddInt32(FieldName(i).c_str(), (int32)i);
	std::vector<char> bytes = Flattened(message);
	BMessage target;
	for (auto _ : state)
		benchmark::DoNotOptimize(target.Unflatten(bytes.data(), (ssize_t)bytes.size()));
	state.SetComplexityN(state.range(0));
}

void BM_AddFields(benchmark::State& state)
{
	std::vector<std::string> names;
	for (int64_t i = 0; i < state.range(0); i++)
		names.push_back(FieldName(i));
	for (auto _ : state) {
		BMessage message('many');
		for (const std::string& name : names)
			message.AddInt32(name.c_str(), 1);
		benchmark::DoNotOptimize(message.CountNames(B_ANY_TYPE));
	}
	state.SetComplexityN(state.range(0));
}

void BM_FindEveryNestedMessage(benchmark::State& state)
{
	BMessage child(B_ARCHIVED_OBJECT);
	child.AddString("class", "BView");
	BMessage message('prnt');
	for (int64_t i = 0; i < state.range(0); i++)
		message.AddMessage("_views", &child);
	for (auto _ : state) {
		BMessage copy(message);
		BMessage found;
		int32 count = 0;
		for (int32 i = 0; copy.FindMessage("_views", i, &found) == B_OK; i++)
			count++;
		benchmark::DoNotOptimize(count);
	}
	state.SetComplexityN(state.range(0));
}

void BM_UnflattenDeepChain(benchmark::State& state)
{
	std::string text(4 * 1024 * 1024, 't');
	BMessage message('leaf');
	message.AddString("text", text.c_str());
	for (int64_t i = 0; i < state.range(0); i++) {
		BMessage parent('node');
		parent.AddMessage("child", &message);
		message = parent;
	}
	std::vector<char> bytes = Flattened(message);
	BMessage target;
	for (auto _ : state)
		benchmark::DoNotOptimize(target.Unflatten(bytes.data(), (ssize_t)bytes.size()));
	state.SetComplexityN(state.range(0));
	state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}

}  // namespace

BENCHMARK(BM_UnflattenFields)->RangeMultiplier(4)->Range(1024, 65536)->Complexity();
BENCHMARK(BM_AddFields)->RangeMultiplier(4)->Range(1024, 65536)->Complexity();
BENCHMARK(BM_FindEveryNestedMessage)->RangeMultiplier(4)->Range(1024, 262144)->Complexity();
BENCHMARK(BM_UnflattenDeepChain)->DenseRange(0, 64, 16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplicantFlatten);
BENCHMARK(BM_ReplicantUnflatten);
BENCHMARK(BM_ReplicantUnflattenFresh);
BENCHMARK(BM_ReplicantMemcpy);
BENCHMARK(BM_LargeFlatten);
BENCHMARK(BM_LargeUnflatten);
BENCHMARK(BM_LargeUnflattenFresh);
BENCHMARK(BM_LargeMemcpy);

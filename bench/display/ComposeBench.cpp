// Composing the screen, against memcpy of the same frame in the same run:
//   - a full 1920 x 1080 frame of opaque windows (a full-screen desktop
//     window and six titled windows over it); target: at most 1.5 x memcpy;
//   - the same frame with the windows' pixels, the frame and both sides of
//     the memcpy flushed from the caches before each is timed: what
//     composing costs when what it reads comes from memory (a workspace
//     switch), against a memcpy that reads from memory too (FullFrame's
//     memcpy reads the frame just composed, which the caches still hold);
//   - a 200 x 30 damage inside one window against that full frame; target:
//     at most 2 %.
// Each benchmark times both sides of its comparison itself and reports the
// ratio as a counter.
//
//	compose_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Desktop.h"
#include "DisplaySettings.h"

#include <ServerProtocol.h>

#include <benchmark/benchmark.h>

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <chrono>
#include <memory>
#include <vector>

namespace {

const int32 kWidth = 1920;
const int32 kHeight = 1080;

class NullSink : public EventSink {
public:
	void SendWindowEvent(const WindowEvent&) override {}
};

PixelBuffer* Solid(int32 width, int32 height, uint32 pixel)
{
	PixelBuffer* buffer = NULL;
	PixelBuffer::CreateInMemory(width, height, &buffer);
	for (int32 i = 0; i < width * height; i++)
		buffer->Bits()[i] = pixel;
	return buffer;
}

// A session-like screen: the desktop window under six overlapping windows.
struct Screen {
	NullSink sink;
	DisplaySettings settings;
	Desktop desktop{&sink, &settings, ""};
	int32 window = -1;

	Screen()
	{
		desktop.Init(kWidth, kHeight);
		Open(IntRect{0, 0, kWidth, kHeight}, DS_DESKTOP_WINDOW_FEEL, DS_NO_BORDER_WINDOW_LOOK,
			0xff336698);
		for (int32 i = 0; i < 6; i++) {
			int32 left = 60 + i * 260;
			int32 top = 80 + (i % 3) * 200;
			window = Open(IntRect{left, top, left + 520, top + 420}, DS_NORMAL_WINDOW_FEEL,
				DS_TITLED_WINDOW_LOOK, 0xff000000 | (0x203040 * (i + 1)));
		}
		desktop.Compose();
	}

	int32 Open(IntRect content, int32 feel, int32 look, uint32 pixel)
	{
		WindowSpec spec;
		spec.content = content;
		spec.title = "window";
		spec.feel = feel;
		spec.look = look;
		int32 id = -1;
		desktop.CreateWindow(1, 1, spec, Solid(content.Width(), content.Height(), pixel), &id,
			NULL);
		return id;
	}
};

double Seconds(std::chrono::steady_clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}

void FullFrame(benchmark::State& state)
{
	Screen screen;
	PixelBuffer* frame = screen.desktop.GetCompositor().Screen();
	std::vector<uint32> copy((size_t)kWidth * kHeight);
	double composing = 0;
	double copying = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		screen.desktop.GetCompositor().InvalidateAll();
		screen.desktop.Compose();
		auto middle = std::chrono::steady_clock::now();
		memcpy(copy.data(), frame->Bits(), copy.size() * 4);
		benchmark::ClobberMemory();
		auto end = std::chrono::steady_clock::now();
		composing += Seconds(middle - start);
		copying += Seconds(end - middle);
		state.SetIterationTime(Seconds(middle - start));
	}
	state.counters["memcpy_ms"] = copying * 1000 / state.iterations();
	state.counters["compose_ms"] = composing * 1000 / state.iterations();
	state.counters["x_memcpy"] = composing / copying;
	state.SetBytesProcessed(state.iterations() * (int64_t)kWidth * kHeight * 4);
}

// Writes the bytes back to memory and drops them from every cache.
void Flush(const void* bytes, size_t size)
{
#if defined(__SSE2__)
	for (size_t offset = 0; offset < size; offset += 64)
		_mm_clflush((const uint8*)bytes + offset);
	_mm_mfence();
#endif
}

void FullFrameFromMemory(benchmark::State& state)
{
	Screen screen;
	PixelBuffer* frame = screen.desktop.GetCompositor().Screen();
	std::vector<const PixelBuffer*> windows;
	const WindowStack& stack = screen.desktop.Windows();
	for (int32 i = 0; i < stack.CountWindows(); i++)
		windows.push_back(stack.WindowAt(i)->Buffer());
	size_t bytes = (size_t)kWidth * kHeight * 4;
	std::vector<uint32> source((size_t)kWidth * kHeight, 0xff102030);
	std::vector<uint32> copy((size_t)kWidth * kHeight);
	double composing = 0;
	double copying = 0;
	for (auto _ : state) {
		for (const PixelBuffer* buffer : windows)
			Flush(buffer->Bits(), (size_t)buffer->Stride() * buffer->Height());
		Flush(frame->Bits(), bytes);
		auto start = std::chrono::steady_clock::now();
		screen.desktop.GetCompositor().InvalidateAll();
		screen.desktop.Compose();
		auto middle = std::chrono::steady_clock::now();
		Flush(source.data(), bytes);
		Flush(copy.data(), bytes);
		auto copyStart = std::chrono::steady_clock::now();
		memcpy(copy.data(), source.data(), bytes);
		benchmark::ClobberMemory();
		auto end = std::chrono::steady_clock::now();
		composing += Seconds(middle - start);
		copying += Seconds(end - copyStart);
		state.SetIterationTime(Seconds(middle - start));
	}
	state.counters["memcpy_ms"] = copying * 1000 / state.iterations();
	state.counters["compose_ms"] = composing * 1000 / state.iterations();
	state.counters["x_memcpy"] = composing / copying;
}

void SmallDamage(benchmark::State& state)
{
	Screen screen;
	Compositor& compositor = screen.desktop.GetCompositor();
	// The full frame to compare with, timed in the same run.
	const int kFullFrames = 50;
	auto fullStart = std::chrono::steady_clock::now();
	for (int i = 0; i < kFullFrames; i++) {
		compositor.InvalidateAll();
		screen.desktop.Compose();
	}
	double full = Seconds(std::chrono::steady_clock::now() - fullStart) / kFullFrames;

	IntRect damage{20, 30, 220, 60};  // in the top window's content
	double small = 0;
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		screen.desktop.InvalidateContent(1, screen.window, &damage, 1);
		screen.desktop.Compose();
		small += Seconds(std::chrono::steady_clock::now() - start);
	}
	state.counters["damage_us"] = small * 1e6 / state.iterations();
	state.counters["full_us"] = full * 1e6;
	state.counters["percent_of_full"] = 100 * small / state.iterations() / full;
}

}  // namespace

BENCHMARK(FullFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FullFrameFromMemory)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SmallDamage)->Unit(benchmark::kMicrosecond);

// Drag and drop and the clipboard, in the display server's own code:
//   - a move of a 128 x 96 drag image over a 1920 x 1080 screen of windows,
//     composed, against a full frame composed in the same run; target: at
//     most 5 % of the full frame, since only the image's old and new places
//     are recomposed (the pixels counter says how many);
//   - a megabyte of clipboard text committed and read back: the committed
//     bytes sealed into shared memory and checked, the read's copy of the
//     descriptor's bytes unflattened; target: under 5 ms.
//
//	dnd_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "ClipboardStore.h"
#include "Desktop.h"
#include "DisplaySettings.h"
#include "DragImage.h"
#include "HeadlessBackend.h"
#include "SharedData.h"

#include <AppDefs.h>
#include <Message.h>
#include <ServerProtocol.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

const int32 kWidth = 1920;
const int32 kHeight = 1080;

class NullSink : public EventSink {
public:
	void SendWindowEvent(const WindowEvent&) override {}
};

double Seconds(std::chrono::steady_clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}

std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> flat(message.FlattenedSize());
	message.Flatten(flat.data(), flat.size());
	return flat;
}

void Input(Desktop& desktop, input_event_type type, float x, float y, int32 buttons)
{
	InputEvent event;
	event.type = type;
	event.x = x;
	event.y = y;
	event.buttons = buttons;
	event.when = Desktop::Now();
	desktop.HandleInput(event);
}

void DragMove(benchmark::State& state)
{
	NullSink sink;
	DisplaySettings settings;
	Desktop desktop(&sink, &settings, "");
	desktop.Init(kWidth, kHeight);
	int32 source = -1;
	for (int32 i = 0; i < 6; i++) {
		WindowSpec spec;
		spec.content = IntRect{60 + i * 260, 80 + (i % 3) * 200, 580 + i * 260,
			500 + (i % 3) * 200};
		spec.title = "window";
		PixelBuffer* buffer = NULL;
		PixelBuffer::CreateInMemory(spec.content.Width(), spec.content.Height(), &buffer);
		desktop.CreateWindow(1, 1, spec, buffer, &source, NULL);
	}
	Compositor& compositor = desktop.GetCompositor();
	const int kFullFrames = 20;
	auto fullStart = std::chrono::steady_clock::now();
	for (int i = 0; i < kFullFrames; i++) {
		compositor.InvalidateAll();
		desktop.Compose();
	}
	double full = Seconds(std::chrono::steady_clock::now() - fullStart) / kFullFrames;

	std::vector<uint32> pixels(128 * 96, 0xc0a0c0e0);
	DragImage* image = NULL;
	DragImage::FromPixels(pixels.data(), 128, 96, 128 * 4, BPoint(64, 48), &image);
	BMessage message(B_ARCHIVED_OBJECT);
	std::vector<char> flat = Flat(message);
	SharedData* data = NULL;
	SharedData::Create(flat.data(), flat.size(), &data);
	Input(desktop, INPUT_MOUSE_DOWN, 1600, 700, 1);
	if (desktop.StartDrag(1, source, data, image) != B_OK) {
		state.SkipWithError("no drag");
		return;
	}
	desktop.Compose();

	double moving = 0;
	int64 pixelsBefore = compositor.PixelsWritten();
	float x = 300;
	for (auto _ : state) {
		x = x < 1700 ? x + 7 : 300;
		auto start = std::chrono::steady_clock::now();
		Input(desktop, INPUT_MOUSE_MOVED, x, 400, 1);
		desktop.Compose();
		moving += Seconds(std::chrono::steady_clock::now() - start);
	}
	state.counters["move_us"] = moving * 1e6 / state.iterations();
	state.counters["full_us"] = full * 1e6;
	state.counters["percent_of_full"] = 100 * moving / state.iterations() / full;
	state.counters["pixels_per_move"] = (double)(compositor.PixelsWritten() - pixelsBefore)
		/ state.iterations();
	Input(desktop, INPUT_MOUSE_UP, x, 400, 0);
}

void ClipboardMegabyte(benchmark::State& state)
{
	HeadlessBackend backend;
	ClipboardStore store(backend);
	std::string text(1024 * 1024, 'x');
	BMessage message;
	message.AddData("text/plain", B_MIME_TYPE, text.data(), text.size());
	for (auto _ : state) {
		std::vector<char> flat = Flat(message);
		SharedData* data = NULL;
		SharedData::Create(flat.data(), flat.size(), &data);
		uint32 count;
		store.Set("system", data, BMessenger(), NULL, &count);
		const SharedData* stored = NULL;
		BMessenger source;
		store.Get("system", &stored, &count, &source);
		std::vector<char> read(stored->Size());
		pread(stored->FD(), read.data(), read.size(), 0);
		BMessage pasted;
		pasted.Unflatten(read.data(), read.size());
		benchmark::DoNotOptimize(pasted.IsEmpty());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

}  // namespace

BENCHMARK(DragMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipboardMegabyte)->Unit(benchmark::kMillisecond);

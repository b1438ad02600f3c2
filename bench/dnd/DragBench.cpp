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
#include <ServerLink.h>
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

// The message sealed into shared data, as a client sends it.
status_t SealedMessage(const BMessage& message, SharedData** data)
{
	*data = NULL;
	int fd = -1;
	int64 size = 0;
	status_t status = BPrivate::ServerLink::CreateSealedMessage(message, &fd, &size);
	if (status != B_OK)
		return status;
	return SharedData::Adopt(fd, size, (size_t)size, data);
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
		if (PixelBuffer::CreateInMemory(spec.content.Width(), spec.content.Height(), &buffer)
				!= B_OK
			|| desktop.CreateWindow(1, 1, spec, buffer, &source, NULL) != B_OK) {
			state.SkipWithError("no window");
			return;
		}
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
	SharedData* data = NULL;
	if (DragImage::FromPixels(pixels.data(), 128, 96, 128 * 4, BPoint(64, 48), &image) != B_OK
		|| SealedMessage(BMessage(B_ARCHIVED_OBJECT), &data) != B_OK) {
		delete image;
		state.SkipWithError("no drag image or message");
		return;
	}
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
	Input(desktop, INPUT_MOUSE_UP, x, 400, 0);
	int64 pixelsWritten = compositor.PixelsWritten() - pixelsBefore;
	if (pixelsWritten == 0) {
		state.SkipWithError("the moves composed no pixels");
		return;
	}
	state.counters["move_us"] = moving * 1e6 / state.iterations();
	state.counters["full_us"] = full * 1e6;
	state.counters["percent_of_full"] = 100 * moving / state.iterations() / full;
	state.counters["pixels_per_move"] = (double)pixelsWritten / state.iterations();
}

void ClipboardMegabyte(benchmark::State& state)
{
	HeadlessBackend backend;
	ClipboardStore store(backend);
	std::string text(1024 * 1024, 'x');
	BMessage message;
	if (message.AddData("text/plain", B_MIME_TYPE, text.data(), text.size()) != B_OK) {
		state.SkipWithError("no text");
		return;
	}
	for (auto _ : state) {
		SharedData* data = NULL;
		uint32 count;
		const SharedData* stored = NULL;
		BMessenger source;
		if (SealedMessage(message, &data) != B_OK
			|| store.Set("system", data, BMessenger(), NULL, &count) != B_OK
			|| store.Get("system", &stored, &count, &source) != B_OK || stored == NULL) {
			state.SkipWithError("the clipboard refused the commit");
			break;
		}
		std::vector<char> read(stored->Size());
		BMessage pasted;
		if (pread(stored->FD(), read.data(), read.size(), 0) != (ssize_t)read.size()
			|| pasted.Unflatten(read.data(), read.size()) != B_OK) {
			state.SkipWithError("the clipboard's data cannot be read back");
			break;
		}
		benchmark::DoNotOptimize(pasted.IsEmpty());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}

}  // namespace

BENCHMARK(DragMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClipboardMegabyte)->Unit(benchmark::kMillisecond);

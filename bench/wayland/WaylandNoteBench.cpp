// A note on the user's own desktop, against the one-window session, in one
// run on this machine:
//   - `desknote --text` until a screenshot shows the change: on a real
//     compositor (headless sway, pixman; grim's screenshot) and on the
//     headless backend (deskctl's screenshot), both from the start of
//     `desknote --text`, both looked at with a full screenshot as fast as
//     the tool takes them; the ratio, and what one screenshot alone takes;
//   - what one note's update hands the compositor: the damage the server
//     tells on the note's surface (wl_surface.damage_buffer, read from the
//     server's WAYLAND_DEBUG trace) and the pixels it copied to do it,
//     against the note's own pixels and the output's.
//
// Usage: wayland_note_bench [repetitions]   (prints medians)
//
// Every step is checked: a step or a sample that fails stops the run with
// the reason on the standard error and exit status 1; exit status 2 when
// sway or grim is not installed.

#include <Font.h>
#include <Messenger.h>
#include <OS.h>

#include <DeskControl.h>
#include <ServerProtocol.h>
#include <TestSession.h>

#include "DesktopShelf.h"
#include "NoteOnShelf.h"
#include "SwaySession.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::CreateNoteOnShelf;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::SwaySession;
using testing_support::WaitUntil;

namespace {

const int32 kWidth = 640;
const int32 kHeight = 480;
const uint32 kBackground = 0x2a6f3c;
const BPoint kNotePlace(60, 70);

bool Fail(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "wayland_note_bench: ");
	vfprintf(stderr, format, arguments);
	fprintf(stderr, "\n");
	va_end(arguments);
	return false;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
	return std::chrono::duration<double, std::milli>(duration).count();
}

int32 Channel(uint32 pixel, int shift)
{
	return (int32)((pixel >> shift) & 0xff);
}

bool Near(uint32 one, uint32 other)
{
	for (int shift = 0; shift < 24; shift += 8) {
		if (abs(Channel(one, shift) - Channel(other, shift)) > 3)
			return false;
	}
	return true;
}

uint32 Blend(uint32 under, uint32 over, int32 alpha)
{
	uint32 result = 0;
	for (int shift = 0; shift < 24; shift += 8) {
		result |= (uint32)((Channel(over, shift) * alpha
							   + Channel(under, shift) * (255 - alpha))
					  / 255)
			<< shift;
	}
	return result;
}

// A note's border over a background.
uint32 BorderOver(uint32 background)
{
	return Blend(Blend(background, 0xffffff, 100), 0x000000, 200);
}

// The last column of a note's border, from its left edge and its text.
int32 RightEdge(const std::string& text)
{
	float width = be_plain_font->StringWidth(text.c_str()) + 10;
	return (int32)floorf(kNotePlace.x + width + 0.5f);
}

// One backend's session: the display server on it, the creator once (it
// records where the program's code lies), the desktop host, one note.
struct Session {
	PrivateSession files;
	std::unique_ptr<SwaySession> sway;
	ChildProcess server;
	ChildProcess host;
	DeskControl control;
	uint32 background = 0;
	int32 shots = 0;

	std::string Path(const char* name) const { return files.Root() + "/" + name; }

	bool Screenshot(PngImage* image)
	{
		if (sway != NULL)
			return sway->Screenshot(image);
		std::string path = Path("shot.png");
		unlink(path.c_str());
		ChildProcess tool;
		if (!tool.Start(BuiltProgram("deskctl"), {"screenshot", path}, "/dev/null", "/dev/null")
			|| tool.Wait() != 0)
			return false;
		return ReadPng(path, image) == B_OK;
	}

	bool HasWindow(const char* title)
	{
		std::vector<WindowInfo> windows;
		if (control.ListWindows(&windows) != B_OK)
			return false;
		for (const WindowInfo& window : windows) {
			if (window.title == title)
				return true;
		}
		return false;
	}

	bool Start(bool wayland)
	{
		std::vector<std::string> arguments = {"--backend", "headless", "--size", "640x480"};
		if (wayland) {
			sway.reset(new SwaySession(files.Root()));
			if (!sway->Start(kWidth, kHeight, kBackground))
				return Fail("sway did not start: %s", sway->Error().c_str());
			arguments = {"--backend", "wayland", "--mode", "notes"};
			// Every request the server makes of the compositor, for the
			// damage it tells.
			setenv("WAYLAND_DEBUG", "1", 1);
		}
		bool started = server.Start(BuiltProgram("display_server"), arguments,
			Path("server.out"), Path("server.err"));
		unsetenv("WAYLAND_DEBUG");
		if (!started)
			return Fail("cannot start the display server");
		if (!WaitUntil([&] { return control.Connect() == B_OK; }))
			return Fail("no display server within 10 s: %s",
				ReadFile(Path("server.err")).substr(0, 2000).c_str());
		{
			ChildProcess creator;
			if (!creator.Start(BuiltProgram("desknote"), {}, "/dev/null", "/dev/null")
				|| !WaitUntil([&] { return HasWindow("desknote"); }))
				return Fail("the creator's window did not come up within 10 s");
		}
		if (!host.Start(BuiltProgram("desktop_host"), {}, Path("host.out"), Path("host.err")))
			return Fail("cannot start the desktop host");
		BMessenger shelf;
		if (!WaitUntil([&] {
				return testing_support::FindDesktopShelf(&shelf, 2000000) == B_OK
					&& shelf.IsValid();
			}))
			return Fail("the Desktop's shelf did not answer within 10 s");
		PngImage shot;
		if (!Screenshot(&shot) || shot.width < kWidth || shot.height < kHeight)
			return Fail("no screenshot of the session");
		background = shot.PixelAt(20, 20);
		status_t status = CreateNoteOnShelf(shelf, "first", kNotePlace, 5000000);
		if (status != B_OK)
			return Fail("the shelf refused the note (%s)", strerror(status));
		if (!WaitUntil([&] { return Screenshot(&shot) && Shows(shot, "first"); }))
			return Fail("the note did not show within 10 s");
		return true;
	}

	// Whether the screenshot shows the note with that text: its border ends
	// where the text makes it end.
	bool Shows(const PngImage& shot, const std::string& text) const
	{
		int32 right = RightEdge(text);
		int32 y = (int32)kNotePlace.y + 3;
		return right + 1 < shot.width && Near(shot.PixelAt(right, y), BorderOver(background))
			&& Near(shot.PixelAt(right + 1, y), background);
	}

	// Runs `desknote --text 1 TEXT` and takes screenshots until one shows
	// it: how long from the start, at most 5 s.
	bool TextToShot(const std::string& text, double* milliseconds)
	{
		auto start = std::chrono::steady_clock::now();
		ChildProcess client;
		if (!client.Start(BuiltProgram("desknote"), {"--text", "1", text}, Path("client.out")))
			return Fail("cannot start desknote --text");
		PngImage shot;
		bool shown = false;
		while (!(shown = Screenshot(&shot) && Shows(shot, text))
			&& std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
		}
		auto end = std::chrono::steady_clock::now();
		if (client.Wait() != 0 || !ReadFile(Path("client.out")).empty())
			return Fail("desknote --text failed: %s", ReadFile(Path("client.out")).c_str());
		if (!shown)
			return Fail("\"%s\" did not show within 5 s", text.c_str());
		*milliseconds = Milliseconds(end - start);
		return true;
	}

	~Session()
	{
		host.Signal(SIGTERM);
		host.Wait();
		server.Signal(SIGTERM);
		server.Wait();
	}
};

// The area of every wl_surface.damage_buffer in a stretch of the trace, how
// many there were and the largest one.
int64 DamageIn(const std::string& trace, int32* requests, int64* largest)
{
	int64 area = 0;
	*requests = 0;
	*largest = 0;
	const std::string request = ".damage_buffer(";
	for (size_t at = trace.find(request); at != std::string::npos;
		 at = trace.find(request, at + 1)) {
		if (trace.rfind("wl_surface@", at) == std::string::npos)
			continue;
		int x, y, width, height;
		if (sscanf(trace.c_str() + at + request.size(), "%d, %d, %d, %d", &x, &y, &width,
				&height)
			== 4) {
			area += (int64)width * height;
			*largest = std::max(*largest, (int64)width * height);
			(*requests)++;
		}
	}
	return area;
}

const char* const kTexts[] = {"a short one", "a noticeably longer line of text"};

bool TimeTextToShot(Session& session, int32 repetitions, std::vector<double>* samples)
{
	for (int32 round = 0; round < repetitions; round++) {
		double milliseconds;
		if (!session.TextToShot(kTexts[round % 2], &milliseconds))
			return false;
		samples->push_back(milliseconds);
	}
	return true;
}

bool TimeScreenshots(Session& session, std::vector<double>* samples)
{
	for (int32 i = 0; i < 10; i++) {
		PngImage shot;
		auto start = std::chrono::steady_clock::now();
		if (!session.Screenshot(&shot))
			return Fail("a screenshot failed");
		samples->push_back(Milliseconds(std::chrono::steady_clock::now() - start));
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	int32 repetitions = argc > 1 ? atoi(argv[1]) : 15;
	if (repetitions < 2)
		repetitions = 2;
	std::string missing = SwaySession::MissingTools();
	if (!missing.empty()) {
		fprintf(stderr, "wayland_note_bench: %s\n", missing.c_str());
		return 2;
	}

	std::vector<double> headlessText, headlessShot, waylandText, waylandShot;
	{
		Session headless;
		if (!headless.Start(false) || !TimeScreenshots(headless, &headlessShot)
			|| !TimeTextToShot(headless, repetitions, &headlessText))
			return 1;
	}
	Session wayland;
	if (!wayland.Start(true) || !TimeScreenshots(wayland, &waylandShot)
		|| !TimeTextToShot(wayland, repetitions, &waylandText))
		return 1;

	// One update at a time: the damage the server told for it, and what it
	// copied.
	std::vector<double> damage, requests, copied, ofNote, oneOfNote;
	int32 noteHeight = 0;
	{
		font_height height;
		be_plain_font->GetHeight(&height);
		noteHeight = (int32)(ceilf(height.ascent) + ceilf(height.descent) + 4) + 1;
	}
	int64 largestNote = 0;
	for (int32 round = 0; round < repetitions; round++) {
		const char* text = kTexts[round % 2];
		BMessage before;
		if (wayland.control.Info(&before) != B_OK)
			return Fail("no info from the server");
		size_t traced = ReadFile(wayland.Path("server.err")).size();
		double unused;
		if (!wayland.TextToShot(text, &unused))
			return 1;
		if (wayland.control.Sync() != B_OK)
			return Fail("the server did not answer");
		BMessage after;
		if (wayland.control.Info(&after) != B_OK)
			return Fail("no info from the server");
		int32 count = 0;
		int64 largest = 0;
		int64 area = DamageIn(ReadFile(wayland.Path("server.err")).substr(traced), &count,
			&largest);
		damage.push_back((double)area);
		requests.push_back(count);
		copied.push_back(
			(double)(after.FindInt64(DS_SURFACE_PIXELS) - before.FindInt64(DS_SURFACE_PIXELS)));
		int64 note = (int64)(RightEdge(text) - (int32)kNotePlace.x + 1) * noteHeight;
		largestNote = std::max(largestNote, note);
		ofNote.push_back((double)area / note);
		oneOfNote.push_back((double)largest / note);
	}

	printf("desknote --text until a screenshot shows it (median of %d; screenshots taken "
		   "back to back):\n",
		(int)repetitions);
	printf("  headless backend, deskctl screenshot: %8.1f ms  (one screenshot %.1f ms)\n",
		Median(headlessText), Median(headlessShot));
	printf("  wayland backend, grim on sway:        %8.1f ms  (one screenshot %.1f ms)\n",
		Median(waylandText), Median(waylandShot));
	printf("  wayland / headless:                   %8.2f\n",
		Median(waylandText) / Median(headlessText));
	printf("one note's update under the wayland backend (median of %d):\n", (int)repetitions);
	printf("  damage told to the compositor:        %8.0f pixels in %.0f request(s) "
		   "(at most %.0f)\n",
		Median(damage), Median(requests), *std::max_element(requests.begin(), requests.end()));
	printf("  pixels the server copied for it:      %8.0f\n", Median(copied));
	printf("  the note's own pixels (largest text): %8lld\n", (long long)largestNote);
	printf("  damage / the note's pixels:           %8.2f (largest %.2f; of one request, "
		   "largest %.2f)\n",
		Median(ofNote), *std::max_element(ofNote.begin(), ofNote.end()),
		*std::max_element(oneOfNote.begin(), oneOfNote.end()));
	printf("  the output's pixels:                  %8d\n", (int)(kWidth * kHeight));
	return 0;
}

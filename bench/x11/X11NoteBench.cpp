// The x11 backend's figures next to the headless backend's, in one run:
// how long after `desknote --text` ends the new text is on the screen (for
// headless: the server's capture; for x11: the root window of Xvfb with
// Openbox, in notes mode and in desktop mode), and what the x11 backend
// hands to the X server for one such change (pixels put) against the
// note's own pixels and the whole screen's.
//
// Usage: x11_note_bench [repetitions]   (prints medians, in milliseconds)
//
// Every step is checked: a setup step or a sample that fails stops the run
// with the reason on the standard error and exit status 1, so no figure is
// ever printed from a broken session.

#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <DeskControl.h>
#include <ServerProtocol.h>
#include <TestSession.h>

#include "DesktopShelf.h"
#include "NoteOnShelf.h"
#include "X11Session.h"

#include <math.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::CreateNoteOnShelf;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;
using testing_support::X11Session;

namespace {

const int32 kWidth = 1024;
const int32 kHeight = 768;
const BPoint kNote(200, 500);

bool Fail(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "x11_note_bench: ");
	vfprintf(stderr, format, arguments);
	fprintf(stderr, "\n");
	va_end(arguments);
	return false;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// Blocks until process pid ends (at most timeout milliseconds), leaving it
// to be reaped: the moment it ended, as system_time(); -1 when it did not.
bigtime_t ExitTime(pid_t pid, int timeout)
{
	int descriptor = (int)syscall(SYS_pidfd_open, pid, 0);
	if (descriptor < 0)
		return -1;
	struct pollfd ended = {descriptor, POLLIN, 0};
	int ready = poll(&ended, 1, timeout);
	close(descriptor);
	return ready == 1 ? system_time() : -1;
}

// One session: a display server of a backend, the creator, the desktop host
// with one note, in a private HOME; an X11 desktop under it for x11.
struct Session {
	PrivateSession files;
	std::unique_ptr<X11Session> x11;
	ChildProcess server;
	ChildProcess creator;
	ChildProcess host;
	DeskControl control;
	std::function<uint32(int32, int32)> pixelAt;

	~Session()
	{
		host.Kill();
		creator.Kill();
		server.Kill();
	}

	int64 SurfacePixels()
	{
		BMessage info;
		if (control.Info(&info) != B_OK)
			return -1;
		return info.FindInt64(DS_SURFACE_PIXELS);
	}
};

bool HasWindow(DeskControl& control, const char* title)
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

// backend "headless", or "x11" with its mode: starts everything and puts
// the note on the Desktop.
bool StartSession(Session& session, const char* backend, const char* mode)
{
	std::vector<std::string> arguments = {"--backend", backend};
	if (strcmp(backend, "x11") == 0) {
		std::string missing = X11Session::MissingTools();
		if (!missing.empty())
			return Fail("%s", missing.c_str());
		session.x11.reset(new X11Session(session.files.Root()));
		if (!session.x11->Start(kWidth, kHeight, X11Session::NO_COMPOSITOR, 0x4060a0))
			return Fail("the X11 desktop did not come up: %s", session.x11->Error().c_str());
		arguments.insert(arguments.end(), {"--mode", mode});
		X11Session* x11 = session.x11.get();
		session.pixelAt = [x11](int32 x, int32 y) {
			xcb_connection_t* connection = x11->Connection();
			xcb_get_image_reply_t* image = xcb_get_image_reply(connection,
				xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x11->Root(), x, y, 1, 1,
					~0u),
				NULL);
			uint32 pixel = 0xffffffff;
			if (image != NULL && xcb_get_image_data_length(image) >= 4)
				pixel = *(const uint32*)xcb_get_image_data(image) & 0x00ffffff;
			free(image);
			return pixel;
		};
	} else {
		arguments.insert(arguments.end(),
			{"--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
		DeskControl* control = &session.control;
		session.pixelAt = [control](int32 x, int32 y) {
			Capture capture;
			BRect rect(x, y, x, y);
			if (control->CaptureScreen(&rect, &capture) != B_OK)
				return (uint32)0xffffffff;
			return capture.PixelAt(0, 0) & 0x00ffffff;
		};
	}
	if (!session.server.Start(BuiltProgram("display_server"), arguments, "/dev/null",
			session.files.Root() + "/server.log"))
		return Fail("cannot start the display server");
	if (!WaitUntil([&] { return session.control.Connect() == B_OK; }))
		return Fail("no display server to connect to: %s",
			ReadFile(session.files.Root() + "/server.log").c_str());
	if (!session.creator.Start(BuiltProgram("desknote"), {}, "/dev/null", "/dev/null"))
		return Fail("cannot start desknote");
	if (!WaitUntil([&] { return HasWindow(session.control, "desknote"); }))
		return Fail("the creator's window did not come up within 10 s");
	if (!session.host.Start(BuiltProgram("desktop_host"), {}, "/dev/null", "/dev/null"))
		return Fail("cannot start the desktop host");
	BMessenger shelf;
	if (!WaitUntil([&] {
			return testing_support::FindDesktopShelf(&shelf, 2000000) == B_OK
				&& shelf.IsValid();
		}))
		return Fail("the Desktop's shelf did not answer within 10 s");
	status_t status = CreateNoteOnShelf(shelf, "a short one", kNote, 5000000);
	if (status != B_OK)
		return Fail("the shelf refused the note (%s)", strerror(status));
	return true;
}

// `desknote --text 1 <text>` from its exit until the note's right border,
// which moves with the text, is on the screen (looked at every 1 ms, at
// most 3 s); and the pixels the backend handed over meanwhile.
bool TextToScreen(Session& session, int32 round, double* milliseconds, int64* pixels,
	int64* notePixels)
{
	std::string text = round % 2 == 0 ? "a short one" : "a noticeably longer line of text";
	font_height height;
	be_plain_font->GetHeight(&height);
	float width = be_plain_font->StringWidth(text.c_str()) + 10;
	float boxHeight = ceilf(height.ascent) + ceilf(height.descent) + 4;
	int32 x = (int32)roundf(kNote.x + width);
	int32 y = (int32)kNote.y + 8;
	uint32 before = session.pixelAt(x, y);
	int64 presented = session.SurfacePixels();
	ChildProcess client;
	std::string path = session.files.Root() + "/client.out";
	if (!client.Start(BuiltProgram("desknote"), {"--text", "1", text}, path))
		return Fail("cannot start desknote --text");
	bigtime_t start = ExitTime(client.Pid(), 10000);
	if (start < 0 || client.Wait() == -1)
		return Fail("desknote --text did not end within 10 s");
	auto changed = [&] {
		uint32 now = session.pixelAt(x, y);
		return now != before && (now & 0xff) < 0x60;
	};
	bool shown;
	while (!(shown = changed()) && system_time() - start < 3000000)
		snooze(1000);
	bigtime_t end = system_time();
	if (!ReadFile(path).empty())
		return Fail("desknote --text said: %s", ReadFile(path).c_str());
	if (!shown)
		return Fail("round %ld: \"%s\" was not on the screen within 3 s", (long)round,
			text.c_str());
	*milliseconds = (end - start) / 1000.0;
	// What the backend put for it, once it settled.
	snooze(100000);
	*pixels = session.SurfacePixels() - presented;
	float wider = be_plain_font->StringWidth("a noticeably longer line of text") + 10;
	*notePixels = (int64)(ceilf(wider) + 1) * (int64)(boxHeight + 1);
	return true;
}

bool Series(const char* label, const char* backend, const char* mode, int32 repetitions,
	double* median)
{
	Session session;
	if (!StartSession(session, backend, mode))
		return false;
	// The note is on the screen before the first round.
	double ignored;
	int64 pixels, notePixels;
	if (!TextToScreen(session, 1, &ignored, &pixels, &notePixels))
		return false;
	std::vector<double> samples, put;
	for (int32 i = 0; i < repetitions; i++) {
		double sample;
		if (!TextToScreen(session, i, &sample, &pixels, &notePixels))
			return false;
		samples.push_back(sample);
		put.push_back((double)pixels);
	}
	*median = Median(samples);
	if (strcmp(backend, "x11") == 0) {
		printf("%-44s median %.1f ms, %.0f pixels put (the note: at most %lld, the "
			   "screen: %lld)\n",
			label, Median(samples), Median(put), (long long)notePixels,
			(long long)kWidth * kHeight);
	} else
		printf("%-44s median %.1f ms\n", label, Median(samples));
	fflush(stdout);
	return true;
}

bool Run(int32 repetitions)
{
	printf("desknote --text, from its exit to the screen (%dx%d, looked at every 1 ms):\n",
		(int)kWidth, (int)kHeight);
	double headless, notes, desktop;
	if (!Series("  headless (the server's capture):", "headless", NULL, repetitions, &headless)
		|| !Series("  x11 notes mode (Xvfb with Openbox):", "x11", "notes", repetitions, &notes)
		|| !Series("  x11 desktop mode (Xvfb with Openbox):", "x11", "desktop", repetitions,
			&desktop))
		return false;
	if (headless > 0) {
		printf("  against headless: x11 notes mode %.1fx, desktop mode %.1fx\n",
			notes / headless, desktop / headless);
	}
	return true;
}

}  // namespace

int main(int argc, char** argv)
{
	int32 repetitions = argc > 1 ? atoi(argv[1]) : 15;
	if (argc > 2 || repetitions < 1) {
		fprintf(stderr, "usage: x11_note_bench [repetitions]\n");
		return 2;
	}
	return Run(repetitions) ? 0 : 1;
}

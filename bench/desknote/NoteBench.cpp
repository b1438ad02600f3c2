// desknote's own figures, on a real headless session: how long after
// `desknote --text` ends the new text is on the screen (with and without a
// background picture), the desktop host's CPU time for one capture cycle,
// how long after a change of the background a note shows it, and the host's
// CPU time for a workspace switch with 100 notes on the screen.
//
// Usage: note_bench [repetitions]   (prints medians, in milliseconds)
//
// Every step is checked: a setup step or a sample that fails stops the run
// with the reason on the standard error and exit status 1, so no figure is
// ever printed from a broken session.

#include <AppDefs.h>
#include <Font.h>
#include <Messenger.h>
#include <OS.h>

#include <DeskControl.h>
#include <TestSession.h>

#include "BackgroundSettings.h"
#include "DesktopShelf.h"
#include "NoteOnShelf.h"
#include "TestImages.h"

#include <dirent.h>
#include <math.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::CountNoteTraces;
using testing_support::CreateNoteOnShelf;
using testing_support::PrivateSession;
using testing_support::ReadFile;
using testing_support::WaitUntil;

namespace {

DeskControl sControl;
std::string sRoot;

// Says why the run stops; false, for `return Fail(...)`.
bool Fail(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	fprintf(stderr, "note_bench: ");
	vfprintf(stderr, format, arguments);
	fprintf(stderr, "\n");
	va_end(arguments);
	return false;
}

// The picture of workspace 1 at (x, y), and the note's translucent white box
// (alpha 100) over a pixel.
uint32 ImageAt(int32 x, int32 y)
{
	return ((x & 0xff) << 16) | ((y & 0xff) << 8) | 0x80;
}

uint32 BoxOver(uint32 under)
{
	auto channel = [](uint32 value) { return (255 * 100 + value * 155) / 255; };
	return (channel((under >> 16) & 0xff) << 16) | (channel((under >> 8) & 0xff) << 8)
		| channel(under & 0xff);
}

bool Near(uint32 pixel, uint32 expected)
{
	for (int32 shift = 0; shift <= 16; shift += 8) {
		if (abs((int32)((pixel >> shift) & 0xff) - (int32)((expected >> shift) & 0xff)) > 3)
			return false;
	}
	return true;
}

uint32 PixelAt(int32 x, int32 y)
{
	Capture capture;
	BRect rect(x, y, x, y);
	if (sControl.CaptureScreen(&rect, &capture) != B_OK)
		return 0xffffffff;
	return capture.PixelAt(0, 0) & 0x00ffffff;
}

struct Expected {
	int32 x;
	int32 y;
	uint32 pixel;
};

// The first expected pixel the screen does not show, said in words; empty
// when it shows them all. One captured line for each row of points.
std::string Mismatch(const std::vector<Expected>& points)
{
	std::map<int32, std::vector<Expected>> rows;
	for (const Expected& point : points)
		rows[point.y].push_back(point);
	for (const auto& [y, row] : rows) {
		int32 left = row[0].x, right = row[0].x;
		for (const Expected& point : row) {
			left = std::min(left, point.x);
			right = std::max(right, point.x);
		}
		Capture capture;
		BRect rect(left, y, right, y);
		if (sControl.CaptureScreen(&rect, &capture) != B_OK)
			return "no capture of the screen";
		for (const Expected& point : row) {
			uint32 pixel = capture.PixelAt(point.x - left, 0) & 0x00ffffff;
			if (!Near(pixel, point.pixel)) {
				char said[80];
				snprintf(said, sizeof(said), "(%ld, %ld) is %06lx, not %06lx", (long)point.x,
					(long)y, (unsigned long)pixel, (unsigned long)point.pixel);
				return said;
			}
		}
	}
	return "";
}

// Waits at most timeout for the screen to show every point; false, saying
// which one it does not show, when it does not.
bool WaitForScreen(const std::vector<Expected>& points, const char* what,
	std::chrono::seconds timeout = std::chrono::seconds(10))
{
	if (WaitUntil([&] { return Mismatch(points).empty(); }, timeout))
		return true;
	return Fail("%s not on the screen within %ld s: %s", what, (long)timeout.count(),
		Mismatch(points).c_str());
}

bool HasWindow(const char* title)
{
	std::vector<WindowInfo> windows;
	if (sControl.ListWindows(&windows) != B_OK)
		return false;
	for (const WindowInfo& window : windows) {
		if (window.title == title)
			return true;
	}
	return false;
}

// CPU time of every thread of a process, in milliseconds, from the
// scheduler's nanosecond counts (clock ticks are too coarse for one capture).
// False when the process is gone.
bool CpuMilliseconds(pid_t pid, double* milliseconds)
{
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	DIR* dir = opendir(tasks.c_str());
	if (dir == NULL)
		return false;
	double total = 0;
	int32 threads = 0;
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		std::string stat = ReadFile(tasks + "/" + entry->d_name + "/schedstat");
		if (stat.empty())
			continue;
		total += atof(stat.c_str()) / 1e6;
		threads++;
	}
	closedir(dir);
	*milliseconds = total;
	return threads > 0;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// Runs a desknote client to its end; false when it could not run or end.
bool RunClient(const std::vector<std::string>& arguments, std::string* output)
{
	ChildProcess client;
	std::string path = sRoot + "/client.out";
	if (!client.Start(BuiltProgram("desknote"), arguments, path))
		return Fail("cannot start desknote %s", arguments[0].c_str());
	if (client.Wait() == -1)
		return Fail("desknote %s did not end within 10 s", arguments[0].c_str());
	*output = ReadFile(path);
	return true;
}

// Blocks until process pid ends, at most timeout milliseconds, leaving it to
// be reaped: the moment it ended (as system_time()), or -1.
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

// Runs `desknote --text 1 <text>` and measures from its exit to the moment
// the note's right border, which moves with the text, is on the screen
// (looked at every millisecond, for at most 3 s).
bool TextToScreen(int32 round, BPoint leftTop, double* milliseconds)
{
	std::string text = round % 2 == 0 ? "a short one" : "a noticeably longer line of text";
	float width = be_plain_font->StringWidth(text.c_str()) + 10;
	int32 x = (int32)roundf(leftTop.x + width);
	int32 y = (int32)leftTop.y + 8;
	uint32 before = PixelAt(x, y);
	ChildProcess client;
	std::string path = sRoot + "/client.out";
	if (!client.Start(BuiltProgram("desknote"), {"--text", "1", text}, path))
		return Fail("cannot start desknote --text");
	bigtime_t start = ExitTime(client.Pid(), 10000);
	if (start < 0 || client.Wait() == -1)
		return Fail("desknote --text did not end within 10 s");
	auto changed = [&] {
		uint32 now = PixelAt(x, y);
		return now != before && (now & 0xff) < 0x60;
	};
	bool shown;
	while (!(shown = changed()) && system_time() - start < 3000000)
		snooze(1000);
	bigtime_t end = system_time();
	std::string said = ReadFile(path);
	if (!said.empty())
		return Fail("desknote --text said: %s", said.c_str());
	if (!shown)
		return Fail("round %ld: \"%s\" was not on the screen within 3 s", (long)round,
			text.c_str());
	*milliseconds = (end - start) / 1000.0;
	return true;
}

// The processes of one run, in a private session that outlives them.
struct Session {
	PrivateSession files;
	ChildProcess server;
	ChildProcess creator;
	ChildProcess host;
	std::string hostOut;
	BMessenger shelf;
	uint32 colour;  // workspace 0's, as 0xRRGGBB
};

// The display server, the creator, the desktop host with its shelf, and a
// picture on workspace 1 only.
bool StartSession(Session& session)
{
	sRoot = session.files.Root();
	session.hostOut = sRoot + "/host.out";
	if (!session.server.Start(BuiltProgram("display_server"), {"--backend", "headless"},
			"/dev/null", "/dev/null"))
		return Fail("cannot start the display server");
	if (!WaitUntil([] { return sControl.Connect() == B_OK; }))
		return Fail("no display server to connect to within 10 s");
	if (!session.creator.Start(BuiltProgram("desknote"), {}, "/dev/null", "/dev/null"))
		return Fail("cannot start desknote");
	// The creator records where the program's code lies before its window
	// comes up; the host needs that to load the notes.
	if (!WaitUntil([] { return HasWindow("desknote"); }))
		return Fail("the creator's window did not come up within 10 s");
	if (!session.host.Start(BuiltProgram("desktop_host"), {}, session.hostOut, "/dev/null"))
		return Fail("cannot start the desktop host");
	if (!WaitUntil([&] {
			return testing_support::FindDesktopShelf(&session.shelf, 2000000) == B_OK
				&& session.shelf.IsValid();
		}))
		return Fail("the Desktop's shelf did not answer within 10 s");

	std::vector<uint32_t> pixels(1024 * 768);
	for (int32 i = 0; i < 1024 * 768; i++)
		pixels[i] = 0xff000000u | ImageAt(i % 1024, i / 1024);
	std::string image = session.files.Home() + "/picture.png";
	BackgroundSettings settings;
	if (!test_images::WritePng(image, 1024, 768, pixels)
		|| settings.SetWorkspace(1, image.c_str(), 0, BPoint(0, 0)) != B_OK
		|| settings.WriteToDesktop() != B_OK
		|| BMessenger(testing_support::kDesktopSignature)
				.SendMessage(B_RESTORE_BACKGROUND_IMAGE)
			!= B_OK)
		return Fail("cannot give workspace 1 its picture");
	rgb_color color;
	if (sControl.DesktopColor(0, &color) != B_OK)
		return Fail("no colour for workspace 0");
	session.colour = ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
	return true;
}

// One figure of a series: the median of its samples, printed at once.
void PrintMedian(const char* label, const std::vector<double>& samples, int precision = 1)
{
	printf("%-51s median %.*f ms\n", label, precision, Median(samples));
	fflush(stdout);
}

// The first note, given its ID by a first --list, changed by `desknote
// --text` over the colour of workspace 0, then over the picture of 1.
bool TextFigures(Session& session, int32 repetitions, BPoint leftTop,
	const Expected& overColour, const Expected& overPicture)
{
	status_t status = CreateNoteOnShelf(session.shelf, "first", leftTop, 5000000);
	if (status != B_OK)
		return Fail("the shelf refused the first note (%s)", strerror(status));
	if (!WaitForScreen({overColour}, "the first note"))
		return false;
	std::string listed;
	if (!RunClient({"--list"}, &listed))
		return false;
	if (listed != "1: first\nThere are 1 desknote replicants out of 1 replicants.\n")
		return Fail("desknote --list said: %s", listed.c_str());

	// Rounds alternate the text, and the second series goes on from the
	// first so that each round changes it.
	printf("desknote --text, from its exit to the screen (looked at every 1 ms):\n");
	std::vector<double> plain, picture;
	for (int32 i = 0; i < repetitions; i++) {
		double sample;
		if (!TextToScreen(i, leftTop, &sample))
			return false;
		plain.push_back(sample);
	}
	PrintMedian("  colour only:", plain);

	if (sControl.ActivateWorkspace(1) != B_OK)
		return Fail("cannot switch to workspace 1");
	if (!WaitForScreen({{700, 300, ImageAt(700, 300)}, overPicture},
			"the picture and the note over it"))
		return false;
	for (int32 i = 0; i < repetitions; i++) {
		double sample;
		if (!TextToScreen(repetitions + i, leftTop, &sample))
			return false;
		picture.push_back(sample);
	}
	PrintMedian("  over a picture:", picture);
	return true;
}

// One capture cycle: a click on the note, on the picture, until the note
// has taken its capture and shows it again.
bool CaptureFigure(Session& session, int32 repetitions, BPoint leftTop,
	const Expected& overPicture)
{
	std::vector<double> capture;
	for (int32 i = 0; i < repetitions; i++) {
		int32 traces = CountNoteTraces(ReadFile(session.hostOut));
		double before, after;
		if (!CpuMilliseconds(session.host.Pid(), &before))
			return Fail("the desktop host is gone");
		if (sControl.Click(BPoint(leftTop.x + 3, leftTop.y + 3)) != B_OK)
			return Fail("cannot click the note");
		if (!WaitUntil([&] { return CountNoteTraces(ReadFile(session.hostOut)) > traces; }))
			return Fail("the click on the note made no capture within 10 s");
		if (!WaitForScreen({overPicture}, "the note's capture"))
			return false;
		if (!CpuMilliseconds(session.host.Pid(), &after))
			return Fail("the desktop host is gone");
		capture.push_back(after - before);
	}
	PrintMedian("host CPU for one capture cycle (click, picture):", capture, 2);
	return true;
}

// Waits for the screen to show the point, looking every millisecond for at
// most 3 s; the milliseconds since start, or false.
bool TimeToScreen(const Expected& point, bigtime_t start, const char* what,
	double* milliseconds)
{
	bool shown;
	while (!(shown = Near(PixelAt(point.x, point.y), point.pixel))
		&& system_time() - start < 3000000)
		snooze(1000);
	if (!shown)
		return Fail("%s not on the screen within 3 s: %s", what, Mismatch({point}).c_str());
	*milliseconds = (system_time() - start) / 1000.0;
	return true;
}

// Changes of workspace 1's background under the first note, from the
// request to the note showing the new one: its picture set and taken away
// (the settings written and B_RESTORE_BACKGROUND_IMAGE sent, as deskctl
// background does), then its colour set through the screen. Leaves the
// picture set.
bool BackgroundFigures(Session& session, int32 repetitions, BPoint leftTop,
	const Expected& overPicture)
{
	std::string image = session.files.Home() + "/picture.png";
	BMessenger desktop(testing_support::kDesktopSignature);
	rgb_color original;
	if (sControl.DesktopColor(1, &original) != B_OK)
		return Fail("no colour for workspace 1");
	Expected overColour = {overPicture.x, overPicture.y,
		BoxOver(((uint32)original.red << 16) | ((uint32)original.green << 8) | original.blue)};

	printf("a background change, from the request to the note showing it (every 1 ms):\n");
	std::vector<double> pictureSet, pictureGone, colour;
	for (int32 i = 0; i < repetitions * 2; i++) {
		bool set = i % 2 == 1;
		BackgroundSettings settings;
		status_t status = settings.ReadFromDesktop();
		if (status == B_OK || status == B_ENTRY_NOT_FOUND) {
			status = set ? settings.SetWorkspace(1, image.c_str(), 0, BPoint(0, 0))
						 : settings.ClearWorkspace(1);
		}
		if (status == B_OK)
			status = settings.WriteToDesktop();
		bigtime_t start = system_time();
		if (status != B_OK || desktop.SendMessage(B_RESTORE_BACKGROUND_IMAGE) != B_OK)
			return Fail("cannot change workspace 1's picture");
		double sample;
		if (!TimeToScreen(set ? overPicture : overColour, start,
				set ? "the note over the new picture" : "the note without the picture",
				&sample))
			return false;
		(set ? pictureSet : pictureGone).push_back(sample);
	}
	PrintMedian("  picture set (a capture, 50 ms after posing):", pictureSet);
	PrintMedian("  picture taken away:", pictureGone);

	if (!WaitForScreen({overPicture}, "the note over the picture"))
		return false;
	BackgroundSettings settings;
	if (settings.ReadFromDesktop() != B_OK || settings.ClearWorkspace(1) != B_OK
		|| settings.WriteToDesktop() != B_OK
		|| desktop.SendMessage(B_RESTORE_BACKGROUND_IMAGE) != B_OK
		|| !WaitForScreen({overColour}, "the note without the picture"))
		return Fail("cannot take workspace 1's picture away");
	for (int32 i = 0; i < repetitions; i++) {
		rgb_color next = i % 2 == 0 ? make_color(40, 160, 90) : original;
		Expected shown = {overPicture.x, overPicture.y,
			BoxOver(((uint32)next.red << 16) | ((uint32)next.green << 8) | next.blue)};
		bigtime_t start = system_time();
		if (sControl.SetDesktopColor(1, next, false) != B_OK)
			return Fail("cannot set workspace 1's colour");
		double sample;
		if (!TimeToScreen(shown, start, "the note over the new colour", &sample))
			return false;
		colour.push_back(sample);
	}
	PrintMedian("  colour set through the screen:", colour);

	if (sControl.SetDesktopColor(1, original, false) != B_OK
		|| settings.SetWorkspace(1, image.c_str(), 0, BPoint(0, 0)) != B_OK
		|| settings.WriteToDesktop() != B_OK
		|| desktop.SendMessage(B_RESTORE_BACKGROUND_IMAGE) != B_OK)
		return Fail("cannot give workspace 1 its picture back");
	return WaitForScreen({overPicture}, "the note over the picture again");
}

// 99 more notes, then switches between the two workspaces, each until
// every note shows what is under it.
bool SwitchFigures(Session& session, int32 repetitions, const Expected& firstOverColour,
	const Expected& firstOverPicture)
{
	// The notes under the creator's window (with its tab and border) are
	// not checked.
	std::vector<WindowInfo> windows;
	if (sControl.ListWindows(&windows) != B_OK)
		return Fail("cannot list the windows");
	auto covered = [&](int32 x, int32 y) {
		for (const WindowInfo& window : windows) {
			BRect around = window.frame;
			around.InsetBy(-40, -40);
			if (window.title == "desknote" && around.Contains(BPoint(x, y)))
				return true;
		}
		return false;
	};
	// A note wider than the 95 pixels between two holds the next one's
	// left end over its own and the previous one's right end in its capture:
	// each is checked just inside its right end, short of the next.
	const char* text = "one of a hundred";
	int32 inside = (int32)std::min(be_plain_font->StringWidth(text) + 10, 95.0f) - 3;
	std::vector<Expected> overPicture = {firstOverPicture}, overColour = {firstOverColour};
	for (int32 i = 0; i < 99; i++) {
		BPoint where(20 + (i % 10) * 95, 20 + (i / 10) * 40);
		status_t status = CreateNoteOnShelf(session.shelf, text, where, 5000000);
		if (status != B_OK)
			return Fail("the shelf refused note %ld (%s)", (long)i + 2, strerror(status));
		int32 x = (int32)where.x + inside, y = (int32)where.y + 1;
		if (covered(x, y))
			continue;
		overPicture.push_back({x, y, BoxOver(ImageAt(x, y))});
		overColour.push_back({x, y, BoxOver(session.colour)});
	}
	if (!WaitForScreen(overPicture, "the 100 notes on the picture", std::chrono::seconds(30)))
		return false;

	auto switchTo =
		[&](int32 workspace, const std::vector<Expected>& shown, std::vector<double>* samples) {
		double before, after;
		if (!CpuMilliseconds(session.host.Pid(), &before))
			return Fail("the desktop host is gone");
		if (sControl.ActivateWorkspace(workspace) != B_OK)
			return Fail("cannot switch to workspace %ld", (long)workspace);
		if (!WaitForScreen(shown, "the 100 notes after a switch", std::chrono::seconds(30)))
			return false;
		if (!CpuMilliseconds(session.host.Pid(), &after))
			return Fail("the desktop host is gone");
		if (samples != NULL)
			samples->push_back(after - before);
		return true;
	};
	if (!switchTo(0, overColour, NULL))
		return false;
	std::vector<double> toPicture, toPlain;
	for (int32 i = 0; i < std::max<int32>(3, repetitions / 3); i++) {
		if (!switchTo(1, overPicture, &toPicture) || !switchTo(0, overColour, &toPlain))
			return false;
	}
	PrintMedian("host CPU, 100 notes, switch to the picture:", toPicture);
	PrintMedian("host CPU, 100 notes, switch to the colour:", toPlain);
	return true;
}

bool Run(int32 repetitions)
{
	Session session;
	if (!StartSession(session))
		return false;
	BPoint leftTop(100, 600);
	int32 x = (int32)leftTop.x + 2, y = (int32)leftTop.y + 1;
	Expected overColour = {x, y, BoxOver(session.colour)};
	Expected overPicture = {x, y, BoxOver(ImageAt(x, y))};
	return TextFigures(session, repetitions, leftTop, overColour, overPicture)
		&& CaptureFigure(session, repetitions, leftTop, overPicture)
		&& BackgroundFigures(session, repetitions, leftTop, overPicture)
		&& SwitchFigures(session, repetitions, overColour, overPicture);
}

}  // namespace

int main(int argc, char** argv)
{
	int32 repetitions = argc > 1 ? atoi(argv[1]) : 15;
	if (argc > 2 || repetitions < 1) {
		fprintf(stderr, "usage: note_bench [repetitions]\n");
		return 2;
	}
	return Run(repetitions) ? 0 : 1;
}

// desknote's own figures, on a real headless session: how long after
// `desknote --text` returns the new text is on the screen (with and without a
// background picture), and the desktop host's CPU time for one capture cycle
// and for a workspace switch with 100 notes on the screen.
//
// Usage: note_bench [repetitions]   (prints medians, in milliseconds)

#include <AppDefs.h>
#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <DeskControl.h>
#include <TestSession.h>

#include "BackgroundSettings.h"
#include "DesktopShelf.h"
#include "TestImages.h"
#include "desknoteReplicant.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ChildProcess;
using testing_support::PrivateSession;
using testing_support::WaitUntil;

namespace {

DeskControl sControl;

BMessenger Shelf()
{
	BMessenger shelf;
	testing_support::FindDesktopShelf(&shelf, 2000000);
	return shelf;
}

void PlaceNote(const char* text, BPoint where)
{
	BMessage archive;
	{
		desknoteReplicant note(text);
		note.Archive(&archive, true);
	}
	BMessage create(B_CREATE_PROPERTY);
	create.AddSpecifier("Replicant");
	create.AddMessage("data", &archive);
	create.AddPoint("location", where);
	BMessage reply;
	Shelf().SendMessage(&create, &reply, 5000000, 5000000);
}

uint32 PixelAt(int32 x, int32 y)
{
	Capture capture;
	BRect rect(x, y, x, y);
	if (sControl.CaptureScreen(&rect, &capture) != B_OK)
		return 0xffffffff;
	return capture.PixelAt(0, 0) & 0x00ffffff;
}

// CPU time of every thread of a process, in milliseconds, from the
// scheduler's nanosecond counts (clock ticks are too coarse for one capture).
double CpuMilliseconds(pid_t pid)
{
	std::string tasks = "/proc/" + std::to_string(pid) + "/task";
	double total = 0;
	DIR* dir = opendir(tasks.c_str());
	if (dir == NULL)
		return 0;
	while (struct dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		std::string stat = testing_support::ReadFile(tasks + "/" + entry->d_name + "/schedstat");
		total += atof(stat.c_str()) / 1e6;
	}
	closedir(dir);
	return total;
}

double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

// Runs `desknote --text 1 <text>` and measures from its exit to the moment
// the note's right border, which moves with the text, is on the screen.
double TextToScreen(int32 round, BPoint leftTop)
{
	std::string text = round % 2 == 0 ? "a short one" : "a noticeably longer line of text";
	float width = be_plain_font->StringWidth(text.c_str()) + 10;
	int32 x = (int32)roundf(leftTop.x + width);
	int32 y = (int32)leftTop.y + 8;
	uint32 before = PixelAt(x, y);
	ChildProcess client;
	client.Start(BuiltProgram("desknote"), {"--text", "1", text}, "/dev/null");
	client.Wait();
	bigtime_t start = system_time();
	WaitUntil([&] {
		uint32 now = PixelAt(x, y);
		return now != before && (now & 0xff) < 0x60;
	}, std::chrono::milliseconds(3000));
	return (system_time() - start) / 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
	int32 repetitions = argc > 1 ? atoi(argv[1]) : 15;
	PrivateSession session;
	ChildProcess server, creator, host;
	server.Start(BuiltProgram("display_server"), {"--backend", "headless"}, "/dev/null",
		"/dev/null");
	WaitUntil([] { return sControl.Connect() == B_OK; });
	creator.Start(BuiltProgram("desknote"), {}, "/dev/null", "/dev/null");
	snooze(500000);
	host.Start(BuiltProgram("desktop_host"), {}, "/dev/null", "/dev/null");
	WaitUntil([] { return Shelf().IsValid(); });

	// A picture on workspace 1 only.
	std::vector<uint32_t> pixels(1024 * 768);
	for (int32 i = 0; i < 1024 * 768; i++)
		pixels[i] = 0xff000000u | ((i % 1024 & 0xff) << 16) | ((i / 1024 & 0xff) << 8) | 0x80;
	std::string image = session.Home() + "/picture.png";
	test_images::WritePng(image, 1024, 768, pixels);
	BackgroundSettings settings;
	settings.SetWorkspace(1, image.c_str(), 0, BPoint(0, 0));
	settings.WriteToDesktop();
	BMessenger("application/x-vnd.Be-TRAK").SendMessage(B_RESTORE_BACKGROUND_IMAGE);

	BPoint leftTop(100, 600);
	PlaceNote("first", leftTop);
	ChildProcess lister;
	lister.Start(BuiltProgram("desknote"), {"--list"}, "/dev/null");
	lister.Wait();

	std::vector<double> plain, picture, capture;
	for (int32 i = 0; i < repetitions; i++)
		plain.push_back(TextToScreen(i, leftTop));
	sControl.ActivateWorkspace(1);
	snooze(300000);
	for (int32 i = 0; i < repetitions; i++)
		picture.push_back(TextToScreen(i, leftTop));

	// One capture cycle: a click on the note, on the picture.
	for (int32 i = 0; i < repetitions; i++) {
		double before = CpuMilliseconds(host.Pid());
		sControl.Click(BPoint(leftTop.x + 3, leftTop.y + 3));
		snooze(300000);
		capture.push_back(CpuMilliseconds(host.Pid()) - before);
	}

	// 100 notes, then switches between the two workspaces.
	for (int32 i = 0; i < 99; i++)
		PlaceNote("one of a hundred", BPoint(20 + (i % 10) * 95, 20 + (i / 10) * 40));
	snooze(1000000);
	std::vector<double> toPicture, toPlain;
	for (int32 i = 0; i < std::max<int32>(3, repetitions / 3); i++) {
		sControl.ActivateWorkspace(0);
		snooze(600000);
		double before = CpuMilliseconds(host.Pid());
		sControl.ActivateWorkspace(1);
		snooze(1500000);
		toPicture.push_back(CpuMilliseconds(host.Pid()) - before);
		before = CpuMilliseconds(host.Pid());
		sControl.ActivateWorkspace(0);
		snooze(600000);
		toPlain.push_back(CpuMilliseconds(host.Pid()) - before);
	}

	printf("desknote --text to the screen, colour only:        median %.1f ms\n", Median(plain));
	printf("desknote --text to the screen, over a picture:     median %.1f ms\n",
		Median(picture));
	printf("host CPU for one capture cycle (click, picture):   median %.2f ms\n",
		Median(capture));
	printf("host CPU, 100 notes, switch to the picture:        median %.1f ms\n",
		Median(toPicture));
	printf("host CPU, 100 notes, switch to the colour:         median %.1f ms\n",
		Median(toPlain));
	return 0;
}

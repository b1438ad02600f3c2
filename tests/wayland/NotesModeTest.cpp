// Notes mode on a real compositor (headless sway): the desktop host's notes
// are surfaces of their own on the compositor's desktop, at their shelf
// places, their translucent box and text blending over the compositor's own
// background exactly as over a capture of the one-window session, and they
// follow every addition, move, resize and removal at once.
#include "NotesSession.h"

using namespace notes_session;

TEST_F(NotesSessionTest, NotesBlendOverTheCompositorsBackgroundAsOverACapture)
{
	// The one-window session, its desktop the compositor's colour: what the
	// note looks like there.
	char size[32];
	snprintf(size, sizeof(size), "%dx%d", (int)kWidth, (int)kHeight);
	StartServer({"--backend", "headless", "--size", size});
	rgb_color color = make_color(kBackground >> 16, (kBackground >> 8) & 0xff,
		kBackground & 0xff);
	ASSERT_EQ(B_OK, fControl->SetDesktopColor(0, color, false));
	StartHost(true);
	int32 id = -1;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(100, 80), 5000000, &id));
	BRect area(98, 78, 100 + NoteWidth(100) + 1, 80 + NoteHeight(80) + 1);
	Capture reference;
	ASSERT_TRUE(WaitUntil([&] {
		return fControl->Sync() == B_OK && fControl->CaptureScreen(&area, &reference) == B_OK
			&& Difference(reference.PixelAt(2, 2), BorderOver(kBackground)) <= 2;
	})) << ReadFile(Path("host.err"));
	StopSession();

	// Notes mode on the compositor: the same shelf comes back, the note at
	// the same place, each pixel within 2 of the reference, over the
	// compositor's own background (not a colour of ours).
	StartSway();
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(false);
	PngImage shot;
	Box note = WaitForNoteAt(100, 80, NoteWidth(100), &shot);
	ASSERT_EQ(100, note.left) << ReadFile(Path("server.err")) << ReadFile(Path("host.err"));
	ASSERT_EQ(80, note.top);
	int32 worst = 0;
	int32 worstX = 0;
	int32 worstY = 0;
	for (int32 y = 0; y < reference.height; y++) {
		for (int32 x = 0; x < reference.width; x++) {
			int32 difference = Difference(shot.PixelAt(98 + x, 78 + y),
				reference.PixelAt(x, y));
			if (difference > worst) {
				worst = difference;
				worstX = x;
				worstY = y;
			}
		}
	}
	EXPECT_LE(worst, 2) << "at " << 98 + worstX << "," << 78 + worstY << ": " << std::hex
						<< shot.PixelAt(98 + worstX, 78 + worstY) << " for "
						<< reference.PixelAt(worstX, worstY);
	// Around the note the compositor's background shows untouched: the
	// Desktop window itself is not shown.
	EXPECT_EQ(kBackground, shot.PixelAt(99, 79));
	EXPECT_EQ(kBackground, shot.PixelAt(5, 5));
	EXPECT_EQ(kBackground, shot.PixelAt(kWidth - 1, kHeight - 1));
	// The shell client still finds it.
	EXPECT_NE(std::string::npos, Client({"--list"}).find(kText));
}

TEST_F(NotesSessionTest, NotesFollowAdditionsMovesResizesAndRemovals)
{
	StartSway();
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(true);
	PngImage shot;
	int32 first = -1;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(40, 50), 5000000, &first));
	Box note = WaitForNoteAt(40, 50, NoteWidth(40), &shot);
	ASSERT_EQ(40, note.left) << ReadFile(Path("server.err")) << ReadFile(Path("host.err"));

	// A second note: a second surface, where it was put.
	int32 second = -1;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(300, 250), 5000000, &second));
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		Box both = FindNear(image, BorderOver(kBackground));
		return both.left == 40 && both.top == 50 && both.right == 300 + NoteWidth(300)
			&& both.bottom == 250 + NoteHeight(250);
		},
		&shot))
		<< ReadFile(Path("server.err"));

	// Longer text: the note grows in place.
	std::string longer = std::string(kText) + ", and some more";
	Client({"--text", std::to_string(first), longer});
	int32 grown = Pixels(40, be_plain_font->StringWidth(longer.c_str()) + 10);
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return Difference(image.PixelAt(40 + grown - 1, 55), BorderOver(kBackground)) <= 2
			&& image.PixelAt(40 + grown, 55) == kBackground;
		},
		&shot))
		<< ReadFile(Path("host.out"));

	// The first one goes: only the second remains.
	BMessage remove(B_DELETE_PROPERTY);
	BMessage byID(B_ID_SPECIFIER);
	byID.AddInt32("id", first);
	byID.AddString("property", "Replicant");
	remove.AddSpecifier(&byID);
	BMessage reply;
	ASSERT_EQ(B_OK, Shelf().SendMessage(&remove, &reply, 5000000, 5000000));
	Box left{0, 0, 0, 0};
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		left = FindNear(image, BorderOver(kBackground));
		return left.left == 300 && left.top == 250;
		},
		&shot))
		<< left.left << "," << left.top << " " << left.right << "," << left.bottom
		<< ReadFile(Path("server.err"));
	EXPECT_EQ(kBackground, shot.PixelAt(45, 55));

	// Dragged by its dragger, the second one moves: the compositor keeps the
	// pointer on the note while the button is down, and the Desktop takes
	// the drop where it is released.
	auto* pointer = fSway->Pointer();
	ASSERT_NE(nullptr, pointer);
	int32 x = 300 + NoteWidth(300) - 4;
	int32 y = 250 + NoteHeight(250) - 4;
	ASSERT_TRUE(pointer->Command("move " + std::to_string(x) + " " + std::to_string(y)));
	ASSERT_TRUE(pointer->Command("down"));
	for (int step = 1; step <= 10; step++) {
		ASSERT_TRUE(pointer->Command(
			"move " + std::to_string(x - step * 20) + " " + std::to_string(y - step * 10)));
	}
	// Meanwhile the compositor shows a translucent copy of the note by the
	// pointer, light as the note is (its own alpha kept), not darkened.
	int32 pointerX = x - 200;
	int32 pointerY = y - 100;
	uint32 dark = Blend(kBackground, 0x646464, 176);
	auto count = [&](const PngImage& image, uint32 color) {
		int32 found = 0;
		for (int32 dy = -NoteHeight(0); dy <= NoteHeight(0); dy++) {
			for (int32 dx = -NoteWidth(0); dx <= NoteWidth(0); dx++) {
				int32 px = pointerX + dx, py = pointerY + dy;
				if (px >= 0 && py >= 0 && px < image.width && py < image.height
					&& Difference(image.PixelAt(px, py), color) <= 3)
					found++;
			}
		}
		return found;
	};
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return DragImagePixels(image, pointerX, pointerY) > 200 && count(image, dark) < 50;
		},
		&shot))
		<< DragImagePixels(shot, pointerX, pointerY) << " light, " << count(shot, dark)
		<< " dark";
	ASSERT_TRUE(pointer->Command("up"));
	Box moved = WaitForNoteAt(100, 150, NoteWidth(100), &shot);
	EXPECT_EQ(100, moved.left) << ReadFile(Path("server.err")) << ReadFile(Path("host.err"));
	EXPECT_EQ(150, moved.top);
}

TEST_F(NotesSessionTest, AutoTakesNotesModeOnACompositorWithTheLayerShellAndSaysSo)
{
	StartSway();
	StartServer({});
	BMessage info;
	ASSERT_EQ(B_OK, fControl->Info(&info));
	const char* backend = "";
	info.FindString(DS_BACKEND, &backend);
	EXPECT_STREQ("wayland", backend);
	std::string said = ReadFile(Path("server.err"));
	EXPECT_NE(std::string::npos, said.find("wayland backend in notes mode")) << said;
	EXPECT_NE(std::string::npos, said.find("--backend sdl")) << said;
}

TEST_F(NotesSessionTest, NotesAreTheDesktopsOwnMemoryShownWithoutACopy)
{
	StartSway();
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(true);
	int32 id = -1;
	ASSERT_EQ(B_OK, CreateNoteOnShelf(Shelf(), kText, BPoint(60, 70), 5000000, &id));
	PngImage shot;
	ASSERT_EQ(60, WaitForNoteAt(60, 70, NoteWidth(60), &shot).left)
		<< ReadFile(Path("server.err"));

	// Every change of the note is shown from the Desktop's own buffers: the
	// server copies no pixel of it, and the Desktop never waits for the
	// server to let go of a buffer.
	BMessage before;
	ASSERT_EQ(B_OK, fControl->Info(&before));
	for (const char* text : {"one", "two, a longer one", "three"}) {
		Client({"--text", std::to_string(id), text});
		int32 width = Pixels(60, be_plain_font->StringWidth(text) + 10);
		ASSERT_EQ(60, WaitForNoteAt(60, 70, width, &shot).left) << text;
	}
	BMessage after;
	ASSERT_EQ(B_OK, fControl->Info(&after));
	EXPECT_GT(after.FindInt64(DS_DIRECT_FRAMES), before.FindInt64(DS_DIRECT_FRAMES));
	// (The creator that recorded the program may have drawn its window
	// before.)
	EXPECT_EQ(before.FindInt64(DS_SURFACE_PIXELS), after.FindInt64(DS_SURFACE_PIXELS));
	EXPECT_EQ(std::string::npos, ReadFile(Path("host.err")).find("takes no update"))
		<< ReadFile(Path("host.err"));
}

TEST_F(NotesSessionTest, ANoteDraggedOutOfItsWindowLandsOnTheDesktopWhereItWasDropped)
{
	StartSway();
	StartServer({"--backend", "wayland", "--mode", "notes"});
	StartHost(true);
	ChildProcess creator;
	ASSERT_TRUE(
		creator.Start(BuiltProgram("desknote"), {}, Path("creator.out"), Path("creator.err")));
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("desknote"); }));
	// A line typed into the creator, Enter: the note's window, a window of
	// the compositor wherever it puts it.
	ASSERT_TRUE(WaitUntil([&] {
		std::vector<WindowInfo> windows;
		fControl->ListWindows(&windows);
		for (const WindowInfo& window : windows) {
			if (window.title == "desknote" && window.active)
				return true;
		}
		return false;
	}));
	ASSERT_EQ(B_OK, fControl->TypeText("drag me"));
	ASSERT_EQ(B_OK, fControl->PressKey("Enter"));
	ASSERT_TRUE(WaitUntil([&] { return HasWindow("Replicant!"); }));
	// The note in its window: its border over the window's grey.
	PngImage shot;
	Box inWindow{0, 0, 0, 0};
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		// The note's window is the active one: below its yellow tab.
		Box tab = FindNear(image, 0xffcb00);
		if (tab.IsEmpty())
			return false;
		// Its box: white over the window's grey, inside the border.
		inWindow = FirstRun(image, Blend(0xd8d8d8, 0xffffff, 100),
			Box{tab.left, tab.bottom, tab.left + 240, tab.bottom + 60});
		inWindow = Box{inWindow.left - 1, inWindow.top - 1, inWindow.right + 1,
			inWindow.bottom + 1};
		// Within a pixel: where its fractional edges round depends on its
		// place.
		return abs(inWindow.Width() - Pixels(0, be_plain_font->StringWidth("drag me") + 10))
			<= 1;
		},
		&shot))
		<< inWindow.left << "," << inWindow.top << " " << inWindow.Width();

	// Dragged by its dragger (bottom-right) onto the bare desktop.
	auto* pointer = fSway->Pointer();
	ASSERT_NE(nullptr, pointer);
	int32 grabX = inWindow.right - 4;
	int32 grabY = inWindow.bottom - 4;
	int32 dropX = 560;
	int32 dropY = 420;
	ASSERT_TRUE(
		pointer->Command("move " + std::to_string(grabX) + " " + std::to_string(grabY)));
	ASSERT_TRUE(pointer->Command("down"));
	for (int step = 1; step <= 12; step++) {
		ASSERT_TRUE(
			pointer->Command("move " + std::to_string(grabX + (dropX - grabX) * step / 12) + " "
				+ std::to_string(grabY + (dropY - grabY) * step / 12)));
	}
	DropAt(pointer, dropX, dropY);

	EXPECT_TRUE(WaitUntil([&] {
		return Client({"--list"})
			== "1: drag me\nThere are 1 desknote replicants out of 1 replicants.\n";
	})) << ReadFile(Path("host.err"))
		<< ReadFile(Path("server.err"));
	// On the desktop, where it was dropped: the drop point less where the
	// dragger was grabbed in it.
	int32 left = dropX - (grabX - inWindow.left);
	int32 top = dropY - (grabY - inWindow.top);
	Box landed{0, 0, 0, 0};
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		landed = FindNear(image, BorderOver(kBackground));
		return abs(landed.left - left) <= 1 && abs(landed.top - top) <= 1;
		},
		&shot))
		<< landed.left << "," << landed.top << " for " << left << "," << top;

	// Saved where it lies: a new host shows it at exactly that place.
	fHost.Signal(SIGTERM);
	ASSERT_NE(-1, fHost.Wait());
	ASSERT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		return FindNear(image, BorderOver(kBackground)).IsEmpty();
		},
		&shot));
	StartHost(false);
	Box again{0, 0, 0, 0};
	EXPECT_TRUE(WaitForShot(
		[&](const PngImage& image) {
		again = FindNear(image, BorderOver(kBackground));
		return again.left == landed.left && again.top == landed.top
			&& again.right == landed.right && again.bottom == landed.bottom;
		},
		&shot))
		<< again.left << "," << again.top << " for " << landed.left << "," << landed.top;
}

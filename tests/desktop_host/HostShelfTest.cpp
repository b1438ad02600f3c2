// The real host's shelf across restarts (order, IDs, texts, zombies written
// back byte for byte, a damaged file set aside), what it says about the
// archives it cannot take, drops and moves from another team, and what the
// replicants look like on the screen.

#include "HostFixture.h"

#include "MessagePrivate.h"

#include <sys/stat.h>

#include <fstream>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

using namespace desktop_host_test;

namespace {

uint32 RGB(uint8 red, uint8 green, uint8 blue)
{
	return ((uint32)red << 16) | ((uint32)green << 8) | blue;
}

uint32 ScreenPixel(const Capture& capture, int32 x, int32 y)
{
	return capture.PixelAt(x, y) & 0xffffff;
}

BMessage Specified(uint32 what, std::vector<BMessage> specifiers)
{
	BMessage message(what);
	for (const BMessage& specifier : specifiers)
		message.AddSpecifier(&specifier);
	return message;
}

BMessage Spec(int32 form, const char* property, const char* name = NULL, int32 index = 0)
{
	BMessage specifier(form);
	specifier.AddString("property", property);
	if (name != NULL)
		specifier.AddString("name", name);
	if (form == B_INDEX_SPECIFIER)
		specifier.AddInt32("index", index);
	return specifier;
}

// The text the save file holds for the replicant with the ID; empty when
// the file or the replicant is missing or it has no text.
std::string SavedText(const std::string& path, int32 id)
{
	ShelfContents saved;
	if (ShelfStore(path.c_str()).Load(&saved) != B_OK)
		return "";
	for (const ShelfReplicant& replicant : saved.replicants) {
		const char* text;
		if (replicant.uniqueID == id && replicant.archive.FindString("text", &text) == B_OK)
			return text;
	}
	return "";
}

}  // namespace

TEST_F(HostFixture, ReplicantsComeBackInOrderWithTheirIDsAfterARestart)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	BMessage zombie = MissingArchive();
	ASSERT_EQ(1, CreateID(ClockArchive(), BPoint(10, 10)));
	ASSERT_EQ(2, CreateID(NoteArchive("one"), BPoint(10, 40)));
	ASSERT_EQ(3, CreateID(zombie, BPoint(200, 100)));
	ASSERT_EQ(4, CreateID(NoteArchive("two"), BPoint(10, 70)));
	ASSERT_EQ(5, CreateID(ClockArchive(), BPoint(100, 10)));
	// The text replicants learn their IDs at the places they took.
	EXPECT_EQ("2: one\n4: two\nThere are 2 desknote replicants out of 5 replicants.\n",
		RunClient({"--list"}).out);
	EXPECT_EQ("I am 2\nI am 4\n", HostOut());
	BMessage remove = Specified(B_DELETE_PROPERTY,
		{Spec(B_INDEX_SPECIFIER, "Replicant", NULL, 0)});
	BMessage reply;
	ASSERT_EQ(B_OK, fShelf.SendMessage(&remove, &reply, kWatchdog, kWatchdog));
	ASSERT_EQ(B_OK, reply.FindInt32("error"));
	EXPECT_EQ("2: one\n4: two\nThere are 2 desknote replicants out of 4 replicants.\n",
		RunClient({"--list"}).out);
	EXPECT_EQ("", RunClient({"--text", "4", "changed"}).out);
	std::vector<Seen> before = Walk();
	EXPECT_EQ((std::vector<Seen>{{2, "desknote", true, "one"}, {3, "stranger", false, ""},
				  {4, "desknote", true, "changed"}, {5, "clock", false, ""}}),
		before);

	// The replicants and the zombie's placeholder on the screen.
	Capture screen = Screen();
	EXPECT_EQ(kNoteColor, ScreenPixel(screen, 20, 45));
	EXPECT_EQ(RGB(220, 220, 220), ScreenPixel(screen, 210, 110));
	EXPECT_EQ(kClockColor, ScreenPixel(screen, 110, 15));
	EXPECT_EQ(RGB(51, 102, 152), ScreenPixel(screen, 20, 15)) << "the deleted one still shows";

	// Saved on SIGTERM, and within about a second of the last change
	// without it (a kill -9 long after). Before the kill the file is made to
	// hold another text, so that the state of before comes back only if the
	// change back to it was saved.
	for (bool gently : {true, false}) {
		SCOPED_TRACE(gently ? "after SIGTERM" : "after SIGKILL");
		if (gently) {
			StopHost();
		} else {
			EXPECT_EQ("", RunClient({"--text", "4", "interim"}).out);
			ASSERT_TRUE(WaitUntil([&] { return SavedText(ShelfPath(), 4) == "interim"; }))
				<< "the change was not saved without SIGTERM";
			EXPECT_EQ("", RunClient({"--text", "4", "changed"}).out);
			ASSERT_TRUE(WaitUntil([&] { return SavedText(ShelfPath(), 4) == "changed"; }))
				<< "the change back was not saved without SIGTERM";
			fHost.Kill();
		}
		StartHost();
		ASSERT_FALSE(HasFatalFailure());
		EXPECT_EQ(before, Walk());
		// They knew their IDs, so none had to learn them again.
		EXPECT_EQ("", HostOut());
		EXPECT_EQ("", RunClient({"--text", "4", "changed"}).out);
	}
	EXPECT_EQ(before, Walk());
	EXPECT_EQ(6, CreateID(ClockArchive())) << "an ID was given twice";

	// The zombie's archive went back to the file exactly as it came.
	ShelfContents saved;
	ASSERT_TRUE(WaitUntil([&] {
		return ShelfStore(ShelfPath().c_str()).Load(&saved) == B_OK
			&& saved.replicants.size() == 5;
	}));
	EXPECT_EQ(3, saved.replicants[1].uniqueID);
	EXPECT_EQ(BPoint(200, 100), saved.replicants[1].position);
	EXPECT_EQ(Flat(zombie), Flat(saved.replicants[1].archive));
}

// Queries change nothing a replicant archives: the snapshots they cause
// find the same bytes, and the file is not written again.
TEST_F(HostFixture, QueriesDoNotRewriteTheSaveFile)
{
	// A change is written a tenth of a second after it: a save that queries
	// caused would land well within the watch below, whose length the set at
	// the end shows to be enough.
	const std::chrono::milliseconds kWatch(1500);
	WriteShelf({"1 clock", "2 desknote two", "3 desknote three"});
	StartHost({"--save-delay", "100"});
	ASSERT_FALSE(HasFatalFailure());
	// The first start writes the file in the host's own form.
	struct stat first;
	ASSERT_TRUE(WaitUntil([&] {
		ShelfContents saved;
		return ShelfStore(ShelfPath().c_str()).Load(&saved) == B_OK
			&& saved.replicants.size() == 3 && saved.replicants[1].archive.HasInt32("color");
	}));
	std::this_thread::sleep_for(kWatch);
	ASSERT_EQ(0, stat(ShelfPath().c_str(), &first));

	for (int i = 0; i < 5; i++)
		EXPECT_EQ("2: two\n3: three\nThere are 2 desknote replicants out of 3 replicants.\n",
			RunClient({"--list"}).out);
	std::this_thread::sleep_for(kWatch);
	struct stat second;
	ASSERT_EQ(0, stat(ShelfPath().c_str(), &second));
	EXPECT_EQ(first.st_ino, second.st_ino) << "the file was replaced";
	EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);

	// A set does change it.
	EXPECT_EQ("", RunClient({"--text", "2", "changed"}).out);
	EXPECT_TRUE(WaitUntil(
		[&] {
		struct stat third;
		return stat(ShelfPath().c_str(), &third) == 0 && third.st_ino != first.st_ino;
		},
		kWatch))
		<< "a save takes longer than the watch for one";
}

TEST_F(HostFixture, ADamagedSaveFileIsSetAside)
{
	std::string garbage = "this is no shelf";
	ASSERT_EQ(0, system(("mkdir -p '" + fSession.Home() + "/.config/desknote'").c_str()));
	std::ofstream(ShelfPath()) << garbage;
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	EXPECT_NE(std::string::npos, HostErr().find("is damaged; it is kept as")) << HostErr();
	std::string aside = HostErr().substr(HostErr().find("kept as ") + 8);
	aside = aside.substr(0, aside.find('\n'));
	EXPECT_EQ(garbage, ReadFile(aside));

	EXPECT_EQ(std::vector<Seen>(), Walk());
	ASSERT_EQ(1, CreateID(NoteArchive("fresh start")));
	ShelfContents saved;
	EXPECT_TRUE(WaitUntil([&] {
		return ShelfStore(ShelfPath().c_str()).Load(&saved) == B_OK
			&& saved.replicants.size() == 1;
	}));
}

namespace {

struct RefusalCase {
	const char* name;
	BMessage archive;
	status_t error;
	bool zombie;
	std::string said;  // what standard error says after class and add-on
};

void PrintTo(const RefusalCase& test, std::ostream* out)
{
	*out << test.name;
}

class HostRefusalTest : public HostFixture, public testing::WithParamInterface<RefusalCase> {};

const char* const kUnsafeSignature = "application/x-vnd.desknote-test-unsafe";

BMessage UnsafeArchive()
{
	BMessage archive = NoteArchive("unsafe");
	archive.ReplaceString("add_on", kUnsafeSignature);
	return archive;
}

BMessage NoClassArchive()
{
	BMessage archive = ClockArchive();
	archive.RemoveName("class");
	return archive;
}

const RefusalCase kRefusalCases[] = {
	{"NotInTheDatabase", MissingArchive(), B_OK, true,
		"kept as a zombie: its add-on is not in the application database"},
	{"AddOnFileRefused", UnsafeArchive(), B_OK, true, "kept as a zombie: the add-on image "},
	{"NoInstantiateInTheImage", ViewArchive("NoSuchClass", "nothing", BRect(0, 0, 9, 9)), B_OK,
		true, "has no Instantiate() for the class"},
	{"InstantiateReturnsNull", ViewArchive("DesktopTestRefuser", "x", BRect(0, 0, 9, 9)),
		B_MISMATCHED_VALUES, false, "refused: its Instantiate() returned NULL"},
	{"InstantiateThrows", ViewArchive("DesktopTestThrower", "x", BRect(0, 0, 9, 9)), B_ERROR,
		false,
		"refused: its Instantiate() threw an exception: the archive is not to my liking"},
	{"NotAView", ViewArchive("DesktopTestNotAView", "x", BRect(0, 0, 9, 9)), B_BAD_TYPE, false,
		"refused: the archived object is not a view"},
	{"NoClass", NoClassArchive(), B_BAD_VALUE, false, "refused: the archive names no class"},
};

}  // namespace

// What cannot be taken gives no replicant (or, when its code is missing, a
// zombie), no crash, and one line on standard error saying which class,
// which add-on and why.
TEST_P(HostRefusalTest, SaysWhy)
{
	const RefusalCase& test = GetParam();
	// An add-on image that others may write to: never loaded.
	std::string unsafe = fSession.Root() + "/unsafe-addon.so";
	ASSERT_EQ(0, system(("cp '" + TestAddOnPath() + "' '" + unsafe + "'").c_str()));
	ASSERT_EQ(0, chmod(unsafe.c_str(), 0666));
	BPrivate::AppRecord record;
	record.signature = kUnsafeSignature;
	record.executable = "/bin/true";
	record.addOn = unsafe;
	ASSERT_EQ(B_OK, BPrivate::RecordApplication(record));

	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(ClockArchive()));
	BMessage reply = Create(test.archive);
	EXPECT_EQ((uint32)B_REPLY, reply.what);
	EXPECT_EQ(test.error, reply.FindInt32("error"));
	EXPECT_EQ(test.zombie, reply.HasInt32("id"));

	const char* className = "(none)";
	test.archive.FindString("class", &className);
	std::string line = std::string("BShelf \"Desktop\": replicant of class \"") + className
		+ "\" from add-on \"" + test.archive.FindString("add_on") + "\" ";
	std::string err = HostErr();
	size_t at = err.find(line);
	ASSERT_NE(std::string::npos, at) << err;
	EXPECT_NE(std::string::npos, err.find(test.said, at)) << err;

	std::vector<Seen> shelf = Walk();
	ASSERT_EQ(test.zombie ? 2u : 1u, shelf.size());
	EXPECT_EQ("clock", shelf[0].name);
	EXPECT_TRUE(fHost.Running());
}

INSTANTIATE_TEST_SUITE_P(Archives, HostRefusalTest, testing::ValuesIn(kRefusalCases),
	[](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// A drop reaching the container view makes a replicant under the drop; a
// drop whose return address is one of the shelf's own draggers moves that
// replicant instead, keeping its ID; the place is saved.
TEST_F(HostFixture, DropsFromAnotherTeamAddAndMove)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	BMessage query = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Messenger"), Spec(B_NAME_SPECIFIER, "View", "PoseView"),
			Spec(B_NAME_SPECIFIER, "Window", "Desktop")});
	BMessage reply;
	BMessenger poseView;
	ASSERT_EQ(B_OK,
		BMessenger("application/x-vnd.Be-TRAK")
			.SendMessage(&query, &reply, kWatchdog, kWatchdog));
	ASSERT_EQ(B_OK, reply.FindMessenger("result", &poseView));

	BMessage drop = NoteArchive("dropped", BRect(0, 0, 59, 19));
	drop.AddPoint("_drop_point_", BPoint(310, 205));
	drop.AddPoint("_drop_offset_", BPoint(10, 5));
	BMessage::Private(&drop).SetWasDropped(true);
	ASSERT_EQ(B_OK, poseView.SendMessage(&drop, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	EXPECT_EQ(1, reply.FindInt32("id"));

	BMessage frame = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Frame"), Spec(B_DIRECT_SPECIFIER, "View"),
			Spec(B_INDEX_SPECIFIER, "Replicant", NULL, 0)});
	ASSERT_EQ(B_OK, fShelf.SendMessage(&frame, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ(BRect(300, 200, 359, 219), reply.FindRect("result"));

	// The replicant's dragger, as the drag's return address.
	BMessage draggerQuery = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Messenger"), Spec(B_NAME_SPECIFIER, "View", "_dragger_"),
			Spec(B_DIRECT_SPECIFIER, "View"), Spec(B_INDEX_SPECIFIER, "Replicant", NULL, 0)});
	BMessenger dragger;
	ASSERT_EQ(B_OK, fShelf.SendMessage(&draggerQuery, &reply, kWatchdog, kWatchdog));
	ASSERT_EQ(B_OK, reply.FindMessenger("result", &dragger)) << reply.what;
	BMessage move = NoteArchive("dropped", BRect(0, 0, 59, 19));
	move.AddPoint("_drop_point_", BPoint(50, 60));
	move.AddPoint("_drop_offset_", BPoint(0, 0));
	BMessage::Private(&move).SetWasDropped(true);
	ASSERT_EQ(B_OK, poseView.SendMessage(&move, dragger));
	Settle();
	ASSERT_EQ(B_OK, fShelf.SendMessage(&frame, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ(BRect(50, 60, 109, 79), reply.FindRect("result"));
	EXPECT_EQ("1: dropped\nThere are 1 desknote replicants out of 1 replicants.\n",
		RunClient({"--list"}).out);

	StopHost();
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(B_OK, fShelf.SendMessage(&frame, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ(BRect(50, 60, 109, 79), reply.FindRect("result"));
}

// The title older clients use for the Desktop window: its directory's path.
TEST_F(HostFixture, TheDesktopAnswersToItsDirectorysPath)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	std::string path = fSession.Home() + "/Desktop";
	BMessage query = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Messenger"), Spec(B_DIRECT_SPECIFIER, "Shelf"),
			Spec(B_NAME_SPECIFIER, "View", "PoseView"),
			Spec(B_NAME_SPECIFIER, "Window", path.c_str())});
	BMessage reply;
	ASSERT_EQ(B_OK,
		BMessenger("application/x-vnd.Be-TRAK")
			.SendMessage(&query, &reply, kWatchdog, kWatchdog));
	BMessenger shelf;
	ASSERT_EQ(B_OK, reply.FindMessenger("result", &shelf));
	EXPECT_EQ(fShelf, shelf);

	BMessage other = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Title"),
			Spec(B_NAME_SPECIFIER, "Window", "/somewhere/else")});
	ASSERT_EQ(B_OK,
		BMessenger("application/x-vnd.Be-TRAK")
			.SendMessage(&other, &reply, kWatchdog, kWatchdog));
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what);
	EXPECT_EQ(B_NAME_NOT_FOUND, reply.FindInt32("error"));

	// The window itself: the whole screen, behind everything, everywhere.
	std::vector<WindowInfo> windows;
	ASSERT_EQ(B_OK, control.ListWindows(&windows));
	ASSERT_FALSE(windows.empty());
	EXPECT_EQ("Desktop", windows[0].title);
	EXPECT_EQ(BRect(0, 0, kWidth - 1, kHeight - 1), windows[0].frame);
	EXPECT_EQ(0xffffffffu, windows[0].workspaces);
	EXPECT_EQ(1024, windows[0].feel);
	EXPECT_EQ(19, windows[0].look);
}

// A real drag by the replicant's dragger on the display server moves the
// replicant within the Desktop, keeping its ID.
TEST_F(HostFixture, DraggingAReplicantByItsDraggerMovesIt)
{
	StartHost();
	ASSERT_FALSE(HasFatalFailure());
	ASSERT_EQ(1, CreateID(NoteArchive("drag me", BRect(0, 0, 79, 19)), BPoint(100, 100)));
	Settle();
	// The dragger's handle: the note's bottom-right 8 x 8 pixels. The
	// pointer moves as a hand does, each step seen by the host before the
	// next, so that the drag starts while the button is still down.
	ASSERT_EQ(B_OK, control.PressButtons(BPoint(176, 116), 1));
	for (int step = 1; step <= 20; step++) {
		ASSERT_EQ(B_OK, control.MovePointer(BPoint(176 + step * 10, 116 + step * 5)));
		ASSERT_EQ(B_OK, control.Sync());
		Settle();
	}
	ASSERT_EQ(B_OK, control.ReleaseButtons(BPoint(376, 216), 1));
	BMessage frame = Specified(B_GET_PROPERTY,
		{Spec(B_DIRECT_SPECIFIER, "Frame"), Spec(B_DIRECT_SPECIFIER, "View"),
			Spec(B_INDEX_SPECIFIER, "Replicant", NULL, 0)});
	BMessage reply;
	EXPECT_TRUE(WaitUntil(
		[&] {
		return fShelf.SendMessage(&frame, &reply, kWatchdog, kWatchdog) == B_OK
			&& reply.FindRect("result") == BRect(300, 200, 379, 219);
		},
		std::chrono::milliseconds(5000)))
		<< "left-top " << reply.FindRect("result").left << "," << reply.FindRect("result").top
		<< "; the host said: " << HostErr();
	EXPECT_EQ((std::vector<Seen>{{1, "desknote", true, "drag me"}}), Walk());
}

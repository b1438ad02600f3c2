// BShelf in a window of the test process (no display server): IDs and the
// list, the hooks in their order, refused archives, zombies, the save
// message and its reading, drops, moves and the delete command.

#include "TestReplicantArchives.h"
#include "WindowTestSupport.h"

#include <AppDefs.h>
#include <DataIO.h>
#include <Dragger.h>
#include <Messenger.h>
#include <Shelf.h>

#include "MessagePrivate.h"
#include "ShelfPrivate.h"
#include "ZombieReplicantView.h"

#include <math.h>

#include <string>
#include <vector>

using namespace desktop_host_test;

namespace {

// A shelf whose hooks can refuse, move, and say when they were called.
class TestShelf : public BShelf {
public:
	TestShelf(BView* container, BDataIO* stream = NULL) :
		BShelf(stream, container, true, "Desktop")
	{
	}

	bool CanAcceptReplicantMessage(BMessage* archive) const override
	{
		log.push_back("message");
		return acceptMessage;
	}
	bool CanAcceptReplicantView(BRect frame, BView* view, BMessage* archive) const override
	{
		log.push_back(std::string("view ") + (view->Name() != NULL ? view->Name() : ""));
		return acceptView;
	}
	BPoint AdjustReplicantBy(BRect frame, BMessage* archive) const override
	{
		log.push_back("adjust");
		return adjustment;
	}
	void ReplicantDeleted(int32 index, const BMessage* archive, const BView* view) override
	{
		log.push_back("deleted " + std::to_string(index) + " "
			+ (view != NULL && view->Name() != NULL ? view->Name() : "-"));
	}

	mutable std::vector<std::string> log;
	bool acceptMessage = true;
	bool acceptView = true;
	BPoint adjustment;
};

class ShelfTest : public NoServerTest {
protected:
	void SetUp() override
	{
		NoServerTest::SetUp();
		ASSERT_EQ(B_OK, RecordTestApplication());

		window = new TestWindow(BRect(0, 0, 399, 299), "Desktop");
		container = new BView(window->Bounds(), "PoseView", B_FOLLOW_ALL, 0);
		window->AddChild(container);
		shelf = new TestShelf(container, stream);
		window->Show();
		ASSERT_TRUE(window->Settle());
	}

	void TearDown() override
	{
		EXPECT_TRUE(window->Call([this] { delete shelf; }));
		if (window->Lock())
			window->Quit();
		NoServerTest::TearDown();
	}

	status_t Add(BMessage archive, BPoint location, int32* id = NULL)
	{
		status_t status = B_ERROR;
		EXPECT_TRUE(window->Call([&] {
			int32 before = shelf->CountReplicants();
			status = shelf->AddReplicant(&archive, location);
			if (id != NULL && status == B_OK && shelf->CountReplicants() > before) {
				uint32 uid;
				shelf->ReplicantAt(shelf->CountReplicants() - 1, NULL, &uid);
				*id = (int32)uid;
			}
		}));
		return status;
	}

	// The replicants as "<id> <view name>", and the container's children by
	// name, in order.
	std::vector<std::string> Replicants()
	{
		std::vector<std::string> list;
		EXPECT_TRUE(window->Call([&] {
			for (int32 i = 0; i < shelf->CountReplicants(); i++) {
				BView* view;
				uint32 uid;
				shelf->ReplicantAt(i, &view, &uid);
				list.push_back(std::to_string(uid) + " "
					+ (view != NULL && view->Name() != NULL ? view->Name() : "-"));
			}
		}));
		return list;
	}

	std::vector<std::string> Children()
	{
		std::vector<std::string> names;
		EXPECT_TRUE(window->Call([&] {
			for (int32 i = 0; i < container->CountChildren(); i++)
				names.push_back(container->ChildAt(i)->Name());
		}));
		return names;
	}

	BRect FrameOf(int32 index)
	{
		BRect frame;
		EXPECT_TRUE(window->Call([&] {
			BView* view = NULL;
			shelf->ReplicantAt(index, &view);
			if (view != NULL)
				frame = view->Frame();
		}));
		return frame;
	}

	BDataIO* stream = NULL;
	TestWindow* window = NULL;
	BView* container = NULL;
	TestShelf* shelf = NULL;
};

std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	EXPECT_EQ(B_OK, message.Flatten(bytes.data(), (ssize_t)bytes.size()));
	return bytes;
}

}  // namespace

TEST_F(ShelfTest, ReplicantsGetIDsFromOneThatAreNeverGivenAgain)
{
	int32 first, second, third, fourth;
	ASSERT_EQ(B_OK, Add(NoteArchive("a"), BPoint(10, 10), &first));
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(100, 10), &second));
	ASSERT_EQ(B_OK, Add(NoteArchive("b"), BPoint(10, 50), &third));
	EXPECT_EQ((std::vector<std::string>{"1 desknote", "2 clock", "3 desknote"}), Replicants());
	// Each view is the last child when it comes, with its dragger inside.
	EXPECT_EQ((std::vector<std::string>{"desknote", "clock", "desknote"}), Children());
	EXPECT_EQ(BRect(100, 10, 139, 29), FrameOf(1));

	ASSERT_TRUE(window->Call([&] { EXPECT_EQ(B_OK, shelf->DeleteReplicant(1)); }));
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0), &fourth));
	EXPECT_EQ(4, fourth);
	EXPECT_EQ((std::vector<std::string>{"1 desknote", "3 desknote", "4 clock"}), Replicants());

	ASSERT_TRUE(window->Call([&] {
		BView* view = (BView*)0x1;
		uint32 uid = 0;
		status_t error = B_OK;
		EXPECT_EQ(nullptr, shelf->ReplicantAt(3, &view, &uid, &error));
		EXPECT_EQ(nullptr, view);
		EXPECT_EQ(0xffffffffu, uid);
		EXPECT_EQ(B_BAD_INDEX, error);

		BView* second;
		BMessage* archive = shelf->ReplicantAt(1, &second);
		EXPECT_EQ(1, shelf->IndexOf(second));
		EXPECT_EQ(-1, shelf->IndexOf(second->FindView("_dragger_")));
		EXPECT_EQ(1, shelf->IndexOf(archive));
		EXPECT_EQ(2, shelf->IndexOf((uint32)4));
		EXPECT_EQ(-1, shelf->IndexOf((uint32)2));
		// The kept archive is the one given, as it came.
		EXPECT_STREQ("b", archive->FindString("text"));
		EXPECT_EQ(B_BAD_INDEX, shelf->DeleteReplicant(7));
		EXPECT_EQ(B_NAME_NOT_FOUND, shelf->DeleteReplicant(container));
	}));
}

TEST_F(ShelfTest, HooksAreAskedInOrderAndMayRefuseOrMove)
{
	shelf->adjustment = BPoint(5, 7);
	ASSERT_EQ(B_OK, Add(NoteArchive("a"), BPoint(20, 30)));
	EXPECT_EQ((std::vector<std::string>{"message", "view desknote", "adjust"}), shelf->log);
	EXPECT_EQ(BPoint(25, 37), FrameOf(0).LeftTop());

	shelf->log.clear();
	shelf->acceptMessage = false;
	EXPECT_EQ(B_NOT_ALLOWED, Add(NoteArchive("b"), BPoint(0, 0)));
	// Refused before anything is instantiated.
	EXPECT_EQ((std::vector<std::string>{"message"}), shelf->log);

	shelf->log.clear();
	shelf->acceptMessage = true;
	shelf->acceptView = false;
	EXPECT_EQ(B_NOT_ALLOWED, Add(ClockArchive(), BPoint(0, 0)));
	EXPECT_EQ((std::vector<std::string>{"message", "view clock"}), shelf->log);
	EXPECT_EQ((std::vector<std::string>{"1 desknote"}), Replicants());
	EXPECT_EQ((std::vector<std::string>{"desknote"}), Children());

	shelf->log.clear();
	ASSERT_TRUE(window->Call([&] { EXPECT_EQ(B_OK, shelf->DeleteReplicant((int32)0)); }));
	EXPECT_EQ((std::vector<std::string>{"deleted 0 desknote"}), shelf->log);
	EXPECT_EQ(std::vector<std::string>(), Children());
}

TEST_F(ShelfTest, ShelfTypeAndUniqueReplicants)
{
	BMessage typed = NoteArchive("typed");
	typed.AddString("shelf_type", "Deskbar");
	ASSERT_TRUE(window->Call([&] { shelf->SetTypeEnforced(true); }));
	EXPECT_EQ(B_MISMATCHED_VALUES, Add(typed, BPoint(0, 0)));
	EXPECT_EQ(B_MISMATCHED_VALUES, Add(NoteArchive("untyped"), BPoint(0, 0)));
	typed.ReplaceString("shelf_type", "Desktop");
	EXPECT_EQ(B_OK, Add(typed, BPoint(0, 0)));
	ASSERT_TRUE(window->Call([&] { shelf->SetTypeEnforced(false); }));

	BMessage unique = ClockArchive();
	unique.AddBool("be:unique_replicant", true);
	EXPECT_EQ(B_OK, Add(unique, BPoint(0, 0)));
	EXPECT_EQ(B_NAME_IN_USE, Add(unique, BPoint(50, 0)));
	EXPECT_EQ(B_OK, Add(NoteArchive("another kind"), BPoint(0, 0)));
	EXPECT_EQ(3u, Replicants().size());
}

// Places from archives and peers are hostile: a position or frame that no
// screen could show refuses the archive instead of placing a view there.
TEST_F(ShelfTest, PlacesOutOfAnyScreensRangeAreRefused)
{
	EXPECT_EQ(B_BAD_VALUE, Add(NoteArchive("nan"), BPoint(NAN, 0)));
	EXPECT_EQ(B_BAD_VALUE, Add(NoteArchive("far"), BPoint(0, 2e9f)));
	EXPECT_EQ(B_BAD_VALUE, Add(NoteArchive("huge", BRect(0, 0, 1e30f, 10)), BPoint(0, 0)));
	EXPECT_EQ(std::vector<std::string>(), Replicants());
	// A zombie keeps its archive, and a place it can be shown at.
	BMessage missing = MissingArchive();
	missing.ReplaceRect("_frame", BRect(-INFINITY, 0, 10, 10));
	ASSERT_TRUE(window->Call([&] { shelf->SetDisplaysZombies(true); }));
	ASSERT_EQ(B_OK, Add(missing, BPoint(INFINITY, 5)));
	EXPECT_EQ(BRect(0, 0, 31, 31), FrameOf(0));
}

namespace {

struct RefusedCase {
	const char* name;
	BMessage archive;
	status_t status;
};

void PrintTo(const RefusedCase& test, std::ostream* out)
{
	*out << test.name;
}

BMessage WithoutClass()
{
	BMessage archive = NoteArchive("x");
	archive.RemoveName("class");
	return archive;
}

class RefusedArchiveTest : public ShelfTest, public testing::WithParamInterface<RefusedCase> {};

}  // namespace

// Code that runs and gives no view leaves no replicant and no zombie,
// whatever the zombie settings.
TEST_P(RefusedArchiveTest, LeavesNoReplicant)
{
	ASSERT_TRUE(window->Call([&] { shelf->SetDisplaysZombies(true); }));
	EXPECT_EQ(GetParam().status, Add(GetParam().archive, BPoint(0, 0)));
	EXPECT_EQ(std::vector<std::string>(), Replicants());
	EXPECT_EQ(std::vector<std::string>(), Children());
	int32 id;
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0), &id));
	EXPECT_EQ(1, id) << "a refused archive took an ID";
}

INSTANTIATE_TEST_SUITE_P(Archives, RefusedArchiveTest,
	testing::Values(RefusedCase{"NoClass", WithoutClass(), B_BAD_VALUE},
		RefusedCase{"NotAView", ViewArchive("DesktopTestNotAView", "x", BRect(0, 0, 9, 9)),
			B_BAD_TYPE},
		RefusedCase{"InstantiateReturnsNull",
			ViewArchive("DesktopTestRefuser", "x", BRect(0, 0, 9, 9)), B_MISMATCHED_VALUES},
		RefusedCase{"InstantiateThrows",
			ViewArchive("DesktopTestThrower", "x", BRect(0, 0, 9, 9)), B_ERROR}),
	[](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The same archives restored from a save are kept, as zombies, whatever the
// zombie settings: the save they came from is their only copy.
TEST_P(RefusedArchiveTest, RestoredStaysAZombie)
{
	ASSERT_TRUE(window->Call([&] {
		shelf->SetAllowsZombies(false);
		BMessage archive = GetParam().archive;
		int32 id = 0;
		EXPECT_EQ(B_OK,
			BShelf::Private(shelf).RestoreReplicant(&archive, BPoint(5, 6), 7, &id));
		EXPECT_EQ(7, id);
		ASSERT_EQ(1, shelf->CountReplicants());
		EXPECT_NE(nullptr, BShelf::Private(shelf).ZombieReason(0));
		BMessage contents, item, saved;
		ASSERT_EQ(B_OK, BShelf::Private(shelf).ArchiveContents(&contents));
		ASSERT_EQ(B_OK, contents.FindMessage("replicant", 0, &item));
		ASSERT_EQ(B_OK, item.FindMessage("message", &saved));
		EXPECT_EQ(Flat(GetParam().archive), Flat(saved));
		EXPECT_EQ(BPoint(5, 6), item.FindPoint("position"));
	}));
}

// What the shelf or its hooks would refuse in a new archive does not drop a
// restored one either; a restored ID is given even once the counter has
// given its last one.
TEST_F(ShelfTest, RestoredArchivesAreNeverRefused)
{
	BMessage unique = ClockArchive();
	unique.AddBool("be:unique_replicant", true);
	ASSERT_TRUE(window->Call([&] {
		BShelf::Private restore(shelf);
		BMessage archive = unique;
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 0), 1));
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 0), 2));
		archive = NoteArchive("far away");
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 2e9f), 3));
		shelf->acceptMessage = false;
		archive = NoteArchive("unwanted");
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 0), 4));
		shelf->acceptMessage = true;
		archive = NoteArchive("last");
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 0), INT32_MAX));
		archive = NoteArchive("saved before the last");
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&archive, BPoint(0, 0), 5));
		// A new archive is refused, and none takes an ID twice.
		archive = ClockArchive();
		EXPECT_EQ(B_NOT_ALLOWED, shelf->AddReplicant(&archive, BPoint(0, 0)));
		EXPECT_EQ(B_NOT_ALLOWED, restore.RestoreReplicant(&archive, BPoint(0, 0), 5));
	}));
	EXPECT_EQ((std::vector<std::string>{"1 clock", "2 -", "3 -", "4 -",
				  std::to_string(INT32_MAX) + " desknote", "5 desknote"}),
		Replicants());

	// From a save location, the same.
	BMallocIO saved;
	ASSERT_TRUE(window->Call([&] {
		BMessage contents;
		ASSERT_EQ(B_OK, BShelf::Private(shelf).ArchiveContents(&contents));
		ASSERT_EQ(B_OK, contents.Flatten(&saved));
		saved.Seek(0, SEEK_SET);
		delete shelf;
		shelf = new TestShelf(container, &saved);
		EXPECT_EQ(6, shelf->CountReplicants());
		shelf->SetSaveLocation(NULL);
	}));
}

TEST_F(ShelfTest, ZombiesKeepTheirPlaceAndTheirArchive)
{
	BMessage missing = MissingArchive();
	ASSERT_EQ(B_OK, Add(NoteArchive("a"), BPoint(0, 0)));
	// Allowed but not displayed (the default): counted, saved, not shown.
	int32 zombieID;
	ASSERT_EQ(B_OK, Add(missing, BPoint(60, 70), &zombieID));
	EXPECT_EQ(2, zombieID);
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0)));
	EXPECT_EQ((std::vector<std::string>{"1 desknote", "2 -", "3 clock"}), Replicants());
	EXPECT_EQ((std::vector<std::string>{"desknote", "clock"}), Children());

	// Displayed, the placeholder takes the zombie's place among the views.
	ASSERT_TRUE(window->Call([&] { shelf->SetDisplaysZombies(true); }));
	EXPECT_EQ((std::vector<std::string>{"desknote", "stranger", "clock"}), Children());
	ASSERT_TRUE(window->Call([&] {
		BView* view;
		shelf->ReplicantAt(1, &view);
		ASSERT_NE(nullptr, dynamic_cast<BPrivate::ZombieReplicantView*>(view));
		EXPECT_EQ(BRect(60, 70, 109, 99), view->Frame());
		rgb_color grey = view->ViewColor();
		EXPECT_EQ(220, grey.red);
		EXPECT_EQ(220, grey.green);
		EXPECT_EQ(220, grey.blue);
		EXPECT_NE(nullptr, dynamic_cast<BDragger*>(view->FindView("_dragger_")));
		EXPECT_NE(nullptr, BShelf::Private(shelf).ZombieReason(1));
		EXPECT_EQ(nullptr, BShelf::Private(shelf).ZombieReason(0));

		// The save message holds the zombie's archive as it came, the
		// others afresh.
		BMessage contents;
		ASSERT_EQ(B_OK, BShelf::Private(shelf).ArchiveContents(&contents));
		BMessage item, archive;
		ASSERT_EQ(B_OK, contents.FindMessage("replicant", 1, &item));
		ASSERT_EQ(B_OK, item.FindMessage("message", &archive));
		EXPECT_EQ(Flat(missing), Flat(archive));
		EXPECT_EQ(BPoint(60, 70), item.FindPoint("position"));
		EXPECT_EQ(2, item.FindInt32("uniqueid"));
		EXPECT_EQ(4, contents.FindInt32("_sg_cnt"));
	}));

	ASSERT_TRUE(window->Call([&] { shelf->SetDisplaysZombies(false); }));
	EXPECT_EQ((std::vector<std::string>{"desknote", "clock"}), Children());

	// Without zombies the archive is refused with the reason for it.
	ASSERT_TRUE(window->Call([&] { shelf->SetAllowsZombies(false); }));
	EXPECT_EQ(B_NAME_NOT_FOUND, Add(missing, BPoint(0, 0)));
	EXPECT_EQ(3u, Replicants().size());
}

TEST_F(ShelfTest, SavedReplicantsComeBackWithTheirIDs)
{
	BMallocIO saved;
	ASSERT_TRUE(window->Call([&] { EXPECT_EQ(B_OK, shelf->SetSaveLocation(&saved)); }));
	ASSERT_EQ(B_OK, Add(NoteArchive("one"), BPoint(10, 10)));
	ASSERT_EQ(B_OK, Add(MissingArchive(), BPoint(20, 20)));
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(30, 30)));
	ASSERT_EQ(B_OK, Add(NoteArchive("four"), BPoint(40, 40)));
	ASSERT_TRUE(window->Call([&] {
		EXPECT_EQ(B_OK, shelf->DeleteReplicant((int32)0));
		EXPECT_TRUE(shelf->IsDirty());
		EXPECT_EQ(B_OK, shelf->Save());
		EXPECT_FALSE(shelf->IsDirty());
		shelf->SetSaveLocation(NULL);
		delete shelf;
		saved.Seek(0, SEEK_SET);
		shelf = new TestShelf(container, &saved);
	}));
	EXPECT_EQ((std::vector<std::string>{"2 -", "3 clock", "4 desknote"}), Replicants());
	EXPECT_EQ(BPoint(30, 30), FrameOf(1).LeftTop());
	EXPECT_EQ(BPoint(40, 40), FrameOf(2).LeftTop());
	int32 id;
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0), &id));
	EXPECT_EQ(5, id);

	// A stream that is not a save message is said to be so, and leaves an
	// empty shelf.
	BMallocIO garbage;
	garbage.Write("not a message", 13);
	garbage.Seek(0, SEEK_SET);
	ASSERT_TRUE(window->Call([&] {
		shelf->SetSaveLocation(NULL);
		delete shelf;
		shelf = new TestShelf(container, &garbage);
		EXPECT_EQ(0, shelf->CountReplicants());
		shelf->SetSaveLocation(NULL);
	}));
}

// A save location is read as the desktop host reads its save file: an ID
// that is missing or taken gets a fresh one above every saved ID and the
// counter, and a position that is no number becomes (0, 0).
TEST_F(ShelfTest, ASavedStreamIsMendedAsTheHostMendsItsSaveFile)
{
	struct Entry {
		int32 id;
		BMessage archive;
		BPoint position;
	} entries[] = {
		{3, NoteArchive("a"), BPoint(10, 10)},
		{3, NoteArchive("b"), BPoint(20, 20)},
		{0, ClockArchive(), BPoint(30, 30)},
		{7, NoteArchive("c"), BPoint(NAN, 5)},
	};
	BMessage contents;
	contents.AddString("class", "BShelf");
	contents.AddInt32("_sg_cnt", 2);
	for (const Entry& entry : entries) {
		BMessage item(B_ARCHIVED_OBJECT);
		item.AddInt32("uniqueid", entry.id);
		item.AddMessage("message", &entry.archive);
		item.AddPoint("position", entry.position);
		contents.AddMessage("replicant", &item);
	}
	BMallocIO saved;
	ASSERT_EQ(B_OK, contents.Flatten(&saved));
	saved.Seek(0, SEEK_SET);
	ASSERT_TRUE(window->Call([&] {
		delete shelf;
		shelf = new TestShelf(container, &saved);
		shelf->SetSaveLocation(NULL);
	}));
	EXPECT_EQ((std::vector<std::string>{"3 desknote", "8 desknote", "9 clock", "7 desknote"}),
		Replicants());
	EXPECT_EQ(BPoint(20, 20), FrameOf(1).LeftTop());
	EXPECT_EQ(BPoint(0, 0), FrameOf(3).LeftTop());
	int32 id;
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0), &id));
	EXPECT_EQ(10, id);
}

TEST_F(ShelfTest, RestoredIDsAreKeptAndTheCounterStaysAboveThem)
{
	ASSERT_TRUE(window->Call([&] {
		BShelf::Private restore(shelf);
		BMessage note = NoteArchive("n");
		int32 id;
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&note, BPoint(1, 2), 40, &id));
		EXPECT_EQ(40, id);
		// A taken ID gives way to a fresh one.
		EXPECT_EQ(B_OK, restore.RestoreReplicant(&note, BPoint(1, 2), 40, &id));
		EXPECT_EQ(41, id);
		restore.SetNextID(7);
		EXPECT_EQ(42, restore.NextID());
		restore.SetNextID(100);
		EXPECT_EQ(100, restore.NextID());
	}));
}

TEST_F(ShelfTest, DropsAddArchivesAndMoveTheShelfsOwnReplicants)
{
	// A drop lands with the image's top-left at the drop point minus the
	// offset; the drop fields are not kept; a waiting sender gets the ID.
	BMessage drop = NoteArchive("dropped");
	drop.AddPoint("_drop_point_", BPoint(150, 120));
	drop.AddPoint("_drop_offset_", BPoint(10, 5));
	BMessage::Private(&drop).SetWasDropped(true);
	BMessage reply;
	ASSERT_EQ(B_OK, BMessenger(container, window).SendMessage(&drop, &reply, 5000000, 5000000));
	EXPECT_EQ((uint32)B_REPLY, reply.what);
	EXPECT_EQ(B_OK, reply.FindInt32("error"));
	EXPECT_EQ(1, reply.FindInt32("id"));
	EXPECT_EQ(BPoint(140, 115), FrameOf(0).LeftTop());
	ASSERT_TRUE(window->Call([&] {
		BMessage* kept = shelf->ReplicantAt(0);
		EXPECT_FALSE(kept->HasPoint("_drop_point_"));
		EXPECT_FALSE(kept->HasPoint("_drop_offset_"));
	}));

	// The same replicant dragged by its dragger and dropped again moves.
	BMessenger dragger;
	ASSERT_TRUE(window->Call([&] {
		BView* view;
		shelf->ReplicantAt(0, &view);
		dragger = BMessenger(view->FindView("_dragger_"), window);
	}));
	BMessage move = NoteArchive("dropped");
	move.AddPoint("_drop_point_", BPoint(300, 200));
	move.AddPoint("_drop_offset_", BPoint(0, 0));
	BMessage::Private(&move).SetWasDropped(true);
	ASSERT_EQ(B_OK, BMessenger(container, window).SendMessage(&move, dragger));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ((std::vector<std::string>{"1 desknote"}), Replicants());
	EXPECT_EQ(BPoint(300, 200), FrameOf(0).LeftTop());

	// A drop on a replicant reaches the shelf too.
	BMessenger onReplicant;
	ASSERT_TRUE(window->Call([&] { onReplicant = BMessenger(container->ChildAt(0), window); }));
	BMessage onTop = ClockArchive();
	onTop.AddPoint("_drop_point_", BPoint(305, 205));
	onTop.AddPoint("_drop_offset_", BPoint(0, 0));
	BMessage::Private(&onTop).SetWasDropped(true);
	ASSERT_EQ(B_OK, onReplicant.SendMessage(&onTop, &reply, 5000000, 5000000));
	EXPECT_EQ(2, reply.FindInt32("id"));

	// A refused drop is answered with why.
	BMessage refused = ViewArchive("DesktopTestNotAView", "x", BRect(0, 0, 9, 9));
	refused.AddPoint("_drop_point_", BPoint(1, 1));
	refused.AddPoint("_drop_offset_", BPoint(0, 0));
	BMessage::Private(&refused).SetWasDropped(true);
	ASSERT_EQ(B_OK,
		BMessenger(container, window).SendMessage(&refused, &reply, 5000000, 5000000));
	EXPECT_EQ(B_BAD_TYPE, reply.FindInt32("error"));
	EXPECT_FALSE(reply.HasInt32("id"));
	EXPECT_EQ((std::vector<std::string>{"1 desknote", "2 clock"}), Replicants());

	// A shelf that takes no drops lets them go by.
	ASSERT_TRUE(window->Call([&] { shelf->SetAllowsDragging(false); }));
	ASSERT_EQ(B_OK, BMessenger(container, window).SendMessage(&drop));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ(2u, Replicants().size());
}

TEST_F(ShelfTest, TheDeleteCommandRemovesTheReplicant)
{
	ASSERT_EQ(B_OK, Add(NoteArchive("a"), BPoint(0, 0)));
	ASSERT_EQ(B_OK, Add(ClockArchive(), BPoint(0, 0)));
	ASSERT_EQ(B_OK, Add(NoteArchive("c"), BPoint(0, 0)));

	// Sent to the replicant view, as the platform's dragger does.
	BMessenger clock;
	BView* firstView = NULL;
	ASSERT_TRUE(window->Call([&] {
		BView* view;
		shelf->ReplicantAt(1, &view);
		clock = BMessenger(view, window);
		shelf->ReplicantAt(0, &firstView);
	}));
	ASSERT_EQ(B_OK, clock.SendMessage(BPrivate::kDeleteReplicant));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ((std::vector<std::string>{"1 desknote", "3 desknote"}), Replicants());

	// Sent to the shelf with "_target", as our dragger's menu does; a
	// pointer that is no replicant's view is ignored.
	BMessage stray(BPrivate::kDeleteReplicant);
	stray.AddPointer("_target", container);
	ASSERT_EQ(B_OK, BMessenger(shelf, window).SendMessage(&stray));
	BMessage remove(BPrivate::kDeleteReplicant);
	remove.AddPointer("_target", firstView);
	ASSERT_EQ(B_OK, BMessenger(shelf, window).SendMessage(&remove));
	ASSERT_TRUE(window->Settle());
	EXPECT_EQ((std::vector<std::string>{"3 desknote"}), Replicants());
	EXPECT_EQ((std::vector<std::string>{"deleted 1 clock", "deleted 0 desknote"}),
		std::vector<std::string>(shelf->log.end() - 2, shelf->log.end()));
}

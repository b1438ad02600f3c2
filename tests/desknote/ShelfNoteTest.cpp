// Text replicants in a real BShelf, in a window of the test process that
// stands for the Desktop (no display server): a replicant's child position
// in the container is its shelf index whatever else the shelf holds, and a
// note that has not learned its ID takes the one the shelf gives it at the
// place it holds now.

#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <Messenger.h>
#include <Shelf.h>
#include <View.h>

#include "CallingWindow.h"
#include "NoteOnShelf.h"
#include "ReplicantCommand.h"
#include "desknoteReplicant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class NotesOnAShelfTest : public NoServerTest {
protected:
	void SetUp() override
	{
		NoServerTest::SetUp();
		fWindow = new CallingWindow(BRect(0, 0, 399, 299), "Desktop");
		fContainer = new BView(fWindow->Bounds(), "PoseView", B_FOLLOW_ALL_SIDES, 0);
		fWindow->AddChild(fContainer);
		fShelf = new BShelf(fContainer, true, "Desktop");
		fShelf->SetDisplaysZombies(true);
		fWindow->Show();
	}

	void TearDown() override
	{
		EXPECT_TRUE(fWindow->Call([this] { delete fShelf; }));
		fWindow->Lock();
		fWindow->Quit();
		NoServerTest::TearDown();
	}

	// Adds the archive at where; the ID it got, or 0.
	int32 Add(BMessage archive, BPoint where = BPoint(10, 10))
	{
		int32 id = 0;
		testing::internal::CaptureStdout();
		EXPECT_TRUE(fWindow->Call([&] {
			if (fShelf->AddReplicant(&archive, where) == B_OK) {
				uint32 uid;
				fShelf->ReplicantAt(fShelf->CountReplicants() - 1, NULL, &uid);
				id = (int32)uid;
			}
		}));
		testing::internal::GetCapturedStdout();
		return id;
	}

	int32 AddNote(const char* text)
	{
		desknoteReplicant note(text);
		BMessage archive;
		note.Archive(&archive, true);
		return Add(archive);
	}

	void Delete(int32 index)
	{
		EXPECT_TRUE(fWindow->Call([&] { EXPECT_EQ(fShelf->DeleteReplicant(index), B_OK); }));
	}

	// A get sent to the shelf, as the client sends it: the text that came
	// back, or "<no reply>".
	std::string Get(int32 id, int32 index)
	{
		BMessage command(REPLICANT_COMMAND);
		command.AddInt32("id", id);
		command.AddInt32("index", index);
		command.AddBool("get_text", true);
		BMessage reply;
		testing::internal::CaptureStdout();
		status_t status = BMessenger(fShelf).SendMessage(&command, &reply, 5000000, 5000000);
		testing::internal::GetCapturedStdout();
		if (status != B_OK)
			return "<send failed>";
		const char* text;
		if (reply.what == REPLICANT_COMMAND && reply.FindString("text", &text) == B_OK)
			return text;
		return reply.what == B_NO_REPLY ? "<no reply>" : "<other reply>";
	}

	// Where the children of the container stand against the shelf: "" when
	// child i is the view of replicant i for every replicant and the
	// children after them are sibling draggers; else what differs.
	std::string Misplaced()
	{
		std::string misplaced;
		EXPECT_TRUE(fWindow->Call([&] {
			int32 count = fShelf->CountReplicants();
			for (int32 i = 0; i < fContainer->CountChildren(); i++) {
				BView* child = fContainer->ChildAt(i);
				int32 index = fShelf->IndexOf(child);
				bool sibling = dynamic_cast<BDragger*>(child) != NULL;
				if (i < count ? index != i || sibling : index < 0 || !sibling)
					misplaced += "child " + std::to_string(i) + " is replicant "
						+ std::to_string(index) + (sibling ? " (a dragger); " : "; ");
			}
		}));
		return misplaced;
	}

	CallingWindow* fWindow;
	BView* fContainer;
	BShelf* fShelf;
};

BMessage Zombie()
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "SomeoneElsesReplicant");
	archive.AddString("add_on", "application/x-vnd.not-installed");
	archive.AddRect("_frame", BRect(0, 0, 49, 29));
	return archive;
}

}  // namespace

TEST_F(NotesOnAShelfTest, ChildPositionsAreShelfIndexesWithSiblingDraggersAndZombies)
{
	ASSERT_EQ(Add(testing_support::ViewWithSiblingDragger(BRect(0, 0, 59, 19), "plain")), 1);
	ASSERT_EQ(AddNote("first"), 2);
	ASSERT_EQ(Add(Zombie()), 3);
	ASSERT_EQ(Add(testing_support::ViewWithSiblingDragger(BRect(0, 0, 39, 19), "other")), 4);
	ASSERT_EQ(AddNote("second"), 5);
	EXPECT_EQ(Misplaced(), "");
	EXPECT_EQ(Get(2, 1), "first");
	EXPECT_EQ(Get(5, 4), "second");

	// The zombie's placeholder goes and comes back in its place.
	ASSERT_TRUE(fWindow->Call([&] { fShelf->SetDisplaysZombies(false); }));
	ASSERT_TRUE(fWindow->Call([&] { fShelf->SetDisplaysZombies(true); }));
	EXPECT_EQ(Misplaced(), "");

	Delete(0);
	ASSERT_EQ(AddNote("third"), 6);
	EXPECT_EQ(Misplaced(), "");
	EXPECT_EQ(Get(6, 4), "third");
	EXPECT_EQ(Get(5, 3), "second");

	// A sibling dragger stands for its own view.
	ASSERT_TRUE(fWindow->Call([&] {
		for (int32 i = 0; i < fContainer->CountChildren(); i++) {
			BDragger* dragger = dynamic_cast<BDragger*>(fContainer->ChildAt(i));
			if (dragger == NULL)
				continue;
			EXPECT_EQ(dragger->Relation(), BDragger::TARGET_IS_SIBLING);
			BView* view = NULL;
			fShelf->ReplicantAt(fShelf->IndexOf(dragger), &view);
			EXPECT_EQ(dragger->Target(), view);
			EXPECT_STREQ(view->Name(), "other");
		}
	}));
}

// Two notes from the creator, the first removed before either was asked
// anything: the second takes, at its new place, the ID the shelf gives it,
// and no other.
TEST_F(NotesOnAShelfTest, APendingNoteTakesTheShelfsIDAtThePlaceItHoldsNow)
{
	ASSERT_EQ(AddNote("first"), 1);
	ASSERT_EQ(AddNote("second"), 2);
	Delete(0);

	// A client that read the removed note's ID at index 0 just before.
	EXPECT_EQ(Get(1, 0), "<no reply>");
	EXPECT_EQ(Get(2, 0), "second");
	// Learned, and kept.
	EXPECT_EQ(Get(2, 0), "second");
	ASSERT_EQ(AddNote("third"), 3);
	EXPECT_EQ(Get(3, 1), "third");
	EXPECT_EQ(Get(2, 1), "<no reply>");
}

// The text replicant on its own and in a window that stands for the Desktop:
// its archive, its sizing, its rebuilding from an archive, and the command
// filter's rules (adoption of the shelf ID, get and set).

#include <AppDefs.h>
#include <Dragger.h>
#include <Font.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include "ReplicantCommand.h"
#include "TestSession.h"
#include "desknoteReplicant.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

using testing_support::PrivateSession;

namespace {

float LineHeight()
{
	font_height height;
	be_plain_font->GetHeight(&height);
	return ceilf(height.ascent) + ceilf(height.descent);
}

BView* DraggerOf(BView* view)
{
	BView* found = NULL;
	int32 count = 0;
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (child->Name() != NULL && strcmp(child->Name(), "_dragger_") == 0) {
			found = child;
			count++;
		}
	}
	return count == 1 ? found : NULL;
}

}  // namespace

TEST(TextReplicantTest, SizesItselfToItsText)
{
	struct Case {
		const char* text;
	} cases[] = {{""}, {"hi"}, {"call the bank"},
		{"a rather long line that never wraps at all"}};
	for (const Case& c : cases) {
		desknoteReplicant replicant(c.text);
		float width = be_plain_font->StringWidth(c.text) + 10;
		EXPECT_FLOAT_EQ(replicant.Frame().left, 10) << c.text;
		EXPECT_FLOAT_EQ(replicant.Frame().top, 10) << c.text;
		EXPECT_FLOAT_EQ(replicant.Bounds().Width(), width) << c.text;
		EXPECT_FLOAT_EQ(replicant.Bounds().Height(), LineHeight() + 4) << c.text;
		// The dragger sits in the new bottom-right corner.
		BView* dragger = DraggerOf(&replicant);
		ASSERT_NE(dragger, nullptr) << c.text;
		EXPECT_EQ(dragger->Frame().LeftTop(), BPoint(width - 7, LineHeight() + 4 - 7))
			<< c.text;
		char* copy = replicant.GetText();
		EXPECT_STREQ(copy, c.text);
		free(copy);
	}
}

namespace {

// archive through the save file's flattening, and the replicant that the
// code's Instantiate makes of it (NULL when none); its trace is dropped.
desknoteReplicant* ThroughTheSaveFile(const BMessage& archive, std::vector<char>* flat)
{
	flat->resize((size_t)archive.FlattenedSize());
	if (archive.Flatten(flat->data(), (ssize_t)flat->size()) != B_OK)
		return NULL;
	BMessage stored;
	if (stored.Unflatten(flat->data(), (ssize_t)flat->size()) != B_OK)
		return NULL;
	testing::internal::CaptureStdout();
	BArchivable* object = desknoteReplicant::Instantiate(&stored);
	testing::internal::GetCapturedStdout();
	return dynamic_cast<desknoteReplicant*>(object);
}

}  // namespace

// What a shelf keeps of a replicant: the archive names the program that
// holds its code; through the save file the code gives back the text and
// bounds; and a replicant on a shelf archives the same bytes save after
// save.
TEST(TextReplicantTest, AnArchiveThroughTheSaveFileGivesTheSameReplicant)
{
	desknoteReplicant replicant("hello");
	BMessage archive;
	ASSERT_EQ(replicant.Archive(&archive, true), B_OK);
	EXPECT_STREQ(archive.FindString("add_on"), "application/x-vnd.kvo-desknote");

	std::vector<char> first;
	desknoteReplicant* restored = ThroughTheSaveFile(archive, &first);
	ASSERT_NE(restored, nullptr);
	char* text = restored->GetText();
	EXPECT_STREQ(text, "hello");
	free(text);
	EXPECT_EQ(restored->Bounds(), replicant.Bounds());

	BMessage saved;
	ASSERT_EQ(restored->Archive(&saved, true), B_OK);
	delete restored;
	std::vector<char> second;
	restored = ThroughTheSaveFile(saved, &second);
	ASSERT_NE(restored, nullptr);
	BMessage savedAgain;
	ASSERT_EQ(restored->Archive(&savedAgain, true), B_OK);
	delete restored;
	std::vector<char> third;
	delete ThroughTheSaveFile(savedAgain, &third);
	EXPECT_EQ(third, second) << "a replicant on a shelf archives differently save after save";
}

TEST(TextReplicantTest, RebuildsFromItsArchiveWithoutMeasuring)
{
	desknoteReplicant original("restored");
	BMessage archive;
	original.Archive(&archive, true);
	// What a shelf keeps after the replicant learned its ID, and a text and
	// ascent that no longer match the font: restoring does not measure.
	archive.ReplaceBool("need_id", false);
	archive.AddInt32("id", 12);
	archive.ReplaceString("text", "now longer than it was archived");
	archive.ReplaceFloat("ascent", 3);

	testing::internal::CaptureStdout();
	BArchivable* object = desknoteReplicant::Instantiate(&archive);
	std::string trace = testing::internal::GetCapturedStdout();
	desknoteReplicant* replicant = dynamic_cast<desknoteReplicant*>(object);
	ASSERT_NE(replicant, nullptr);
	EXPECT_EQ(replicant->Bounds(), original.Bounds());
	EXPECT_EQ(replicant->ViewColor(), B_TRANSPARENT_32_BIT);
	char* text = replicant->GetText();
	EXPECT_STREQ(text, "now longer than it was archived");
	free(text);
	// The archived dragger was replaced: exactly one, at the corner.
	EXPECT_NE(DraggerOf(replicant), nullptr);
	// One trace line: the stored rectangle.
	char expected[128];
	BRect bounds = original.Bounds();
	snprintf(expected, sizeof(expected), "BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", bounds.left,
		bounds.top, bounds.right, bounds.bottom);
	EXPECT_EQ(trace, expected);

	BMessage again;
	replicant->Archive(&again, true);
	EXPECT_FALSE(again.FindBool("need_id"));
	EXPECT_EQ(again.FindInt32("id"), 12);
	delete replicant;
}

TEST(TextReplicantTest, RefusesArchivesOfOtherClassesAndToleratesMissingFields)
{
	BMessage foreign(B_ARCHIVED_OBJECT);
	foreign.AddString("class", "desknoteReplicant");
	foreign.AddString("class", "somethingElse");
	EXPECT_EQ(desknoteReplicant::Instantiate(&foreign), nullptr);

	// No text, no bounds: an empty text, and the dragger outside the view.
	BMessage bare(B_ARCHIVED_OBJECT);
	bare.AddString("class", "desknoteReplicant");
	bare.AddString("class", "desknote");
	bare.AddRect("_frame", BRect(0, 0, 40, 19));
	testing::internal::CaptureStdout();
	desknoteReplicant* replicant = dynamic_cast<desknoteReplicant*>(
		desknoteReplicant::Instantiate(&bare));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "BRect(l:0.0, t:0.0, r:-1.0, b:-1.0)\n");
	ASSERT_NE(replicant, nullptr);
	char* text = replicant->GetText();
	EXPECT_STREQ(text, "");
	free(text);
	BView* dragger = DraggerOf(replicant);
	ASSERT_NE(dragger, nullptr);
	EXPECT_EQ(dragger->Frame(), BRect(-8, -8, -1, -1));
	delete replicant;
}

namespace {

// A window standing for the Desktop: its first child is the container, the
// replicants are that container's children, and a handler of the window
// stands for the shelf, so commands reach the window's filters first.
class HostFixture : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new BWindow(BRect(0, 0, 399, 299), "Desktop", B_TITLED_WINDOW, 0,
			B_CURRENT_WORKSPACE);
		fContainer = new BView(fWindow->Bounds(), "PoseView", B_FOLLOW_ALL_SIDES, 0);
		fWindow->AddChild(fContainer);
		fShelf = new BHandler("shelf");
		fWindow->AddHandler(fShelf);
		fWindow->Show();
	}

	void TearDown() override
	{
		fWindow->Lock();
		fWindow->Quit();
	}

	// Rebuilds a replicant from its archive and appends it, as a shelf does.
	desknoteReplicant* Add(const char* text, int32 knownId = -1)
	{
		desknoteReplicant made(text);
		BMessage archive;
		made.Archive(&archive, true);
		if (knownId >= 0) {
			archive.ReplaceBool("need_id", false);
			archive.AddInt32("id", knownId);
		}
		testing::internal::CaptureStdout();
		desknoteReplicant* replicant = dynamic_cast<desknoteReplicant*>(
			desknoteReplicant::Instantiate(&archive));
		fWindow->Lock();
		fContainer->AddChild(replicant);
		fWindow->Unlock();
		testing::internal::GetCapturedStdout();
		return replicant;
	}

	// A get: the text that came back, or "<no reply>".
	std::string Get(int32 id, int32 index)
	{
		BMessage command(REPLICANT_COMMAND);
		command.AddInt32("id", id);
		command.AddInt32("index", index);
		command.AddBool("get_text", true);
		BMessage reply;
		if (BMessenger(fShelf).SendMessage(&command, &reply, 5000000, 5000000) != B_OK)
			return "<send failed>";
		const char* text;
		if (reply.what == REPLICANT_COMMAND && reply.FindString("text", &text) == B_OK)
			return text;
		return reply.what == B_NO_REPLY ? "<no reply>" : "<other reply>";
	}

	void Set(int32 id, int32 index, const char* text)
	{
		BMessage command(REPLICANT_COMMAND);
		command.AddInt32("id", id);
		command.AddInt32("index", index);
		command.AddBool("set_text", true);
		command.AddString("text", text);
		BMessenger(fShelf).SendMessage(&command);
		// A get behind it on the same queue: the set has been handled.
		Get(-99, 99);
	}

	BWindow* fWindow;
	BView* fContainer;
	BHandler* fShelf;
};

}  // namespace

TEST_F(HostFixture, TheFirstCommandToItsPlaceTeachesItsID)
{
	Add("first");  // index 0
	Add("hi");  // index 1

	testing::internal::CaptureStdout();
	EXPECT_EQ(Get(7, 1), "hi");
	std::string said = testing::internal::GetCapturedStdout();
	EXPECT_NE(said.find("I am 7\n"), std::string::npos) << said;

	// Known now: another ID at the same place gets nothing.
	EXPECT_EQ(Get(8, 1), "<no reply>");
	EXPECT_EQ(Get(7, 1), "hi");
	// An index with no child gets nothing; the replicant at index 0 learns
	// its own ID, and then answers only to it.
	EXPECT_EQ(Get(7, 5), "<no reply>");
	EXPECT_EQ(Get(5, 0), "first");
	EXPECT_EQ(Get(7, 0), "<no reply>");
}

TEST_F(HostFixture, ARestoredIDIsTheOnlyOneAccepted)
{
	desknoteReplicant* replicant = Add("kept", 12);
	EXPECT_EQ(Get(3, 0), "<no reply>");
	EXPECT_EQ(Get(12, 0), "kept");

	Set(12, 0, "changed and longer");
	EXPECT_EQ(Get(12, 0), "changed and longer");
	fWindow->Lock();
	EXPECT_FLOAT_EQ(replicant->Bounds().Width(),
		be_plain_font->StringWidth("changed and longer") + 10);
	fWindow->Unlock();

	// A set with the wrong ID, or without text, changes nothing; an empty
	// text makes an empty box.
	Set(13, 0, "not for me");
	EXPECT_EQ(Get(12, 0), "changed and longer");
	Set(12, 0, "");
	EXPECT_EQ(Get(12, 0), "");
	fWindow->Lock();
	EXPECT_FLOAT_EQ(replicant->Bounds().Width(), 10);
	EXPECT_FLOAT_EQ(replicant->Bounds().Height(), LineHeight() + 4);
	fWindow->Unlock();
}

TEST_F(HostFixture, APendingReplicantThatMovedTakesTheIDAddressedToItsNewPlace)
{
	desknoteReplicant* first = Add("first");  // index 0, pending
	Add("second");  // index 1, pending
	fWindow->Lock();
	fContainer->RemoveChild(first);
	fWindow->Unlock();
	delete first;
	// "second" now sits at index 0: a command to its old place finds nobody,
	// one to its place now teaches it its ID.
	EXPECT_EQ(Get(4, 1), "<no reply>");
	testing::internal::CaptureStdout();
	EXPECT_EQ(Get(4, 0), "second");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "I am 4\n");
	EXPECT_EQ(Get(5, 0), "<no reply>");
}

TEST(TextReplicantInTheCreatorTest, InstallsNoFilterAndAnswersNothing)
{
	BWindow* window = new BWindow(BRect(0, 0, 199, 99), "Replicant!", B_TITLED_WINDOW, 0,
		B_CURRENT_WORKSPACE);
	BView* background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, 0);
	window->AddChild(background);
	background->AddChild(new desknoteReplicant("in the creator"));
	EXPECT_EQ(window->FilterList() == NULL ? 0 : window->FilterList()->CountItems(), 0);
	window->Lock();
	window->Quit();
}

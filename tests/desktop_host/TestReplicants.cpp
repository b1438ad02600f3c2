// The replicants of the desktop host tests, in an add-on image of their own
// (libdesktop_test_replicants.so) that the tests record in the application
// database under kTestSignature (TestReplicantArchives.h):
//
//   DesktopTestNote   a text replicant, view "desknote": it answers
//                     REPLICANT_COMMAND get and set through a command filter
//                     on its window, learning its shelf ID from the first
//                     command sent to the place it took ("I am N" on
//                     standard output), as the program's text replicant does;
//                     it paints itself in its "color"
//   DesktopTestClock  a replicant of another kind, view "clock"
//   DesktopTestNotAView, DesktopTestRefuser, DesktopTestThrower
//                     code that gives something else than a view, NULL, or
//                     throws

#include <Archivable.h>
#include <Dragger.h>
#include <Message.h>
#include <MessageFilter.h>
#include <View.h>
#include <Window.h>

#include "ReplicantCommand.h"
#include "TestReplicantArchives.h"

#include <stdio.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

extern "C" const char be_add_on_signature[] = "application/x-vnd.desknote-test-replicants";

namespace {

filter_result CommandFilter(BMessage* message, BHandler** target, BMessageFilter* filter);

rgb_color ColorOf(const BMessage* archive, uint32 fallback)
{
	int32 value;
	uint32 color = archive->FindInt32("color", &value) == B_OK ? (uint32)value : fallback;
	return rgb_color{(uint8)(color >> 16), (uint8)(color >> 8), (uint8)color, 255};
}

// A dragger in the bottom-right corner, unless the archive brought one.
void AddDragger(BView* view)
{
	if (view->FindView("_dragger_") != NULL)
		return;
	BRect bounds = view->Bounds();
	view->AddChild(
		new BDragger(BRect(bounds.right - 7, bounds.bottom - 7, bounds.right, bounds.bottom),
			view, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM));
}

}  // namespace

class DesktopTestNote : public BView {
public:
	DesktopTestNote(BMessage* archive) :
		BView(archive),
		fFilter(NULL),
		fShelfIndex(-1),
		fNeedID(true),
		fID(0)
	{
		const char* text = "";
		archive->FindString("text", &text);
		fText = text;
		if (archive->FindBool("need_id", &fNeedID) != B_OK)
			fNeedID = true;
		if (!fNeedID)
			fID = archive->FindInt32("id");
		fColor = ColorOf(archive, desktop_host_test::kNoteColor);
		SetViewColor(fColor);
		AddDragger(this);
	}

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* archive, bool deep) const override
	{
		status_t status = BView::Archive(archive, deep);
		if (status == B_OK)
			status = archive->AddString("add_on", be_add_on_signature);
		if (status == B_OK)
			status = archive->AddString("text", fText.c_str());
		if (status == B_OK)
			status = archive->AddBool("need_id", fNeedID);
		if (status == B_OK && !fNeedID)
			status = archive->AddInt32("id", fID);
		if (status == B_OK)
			status = archive->AddInt32("color",
				(int32)(((uint32)fColor.red << 16) | ((uint32)fColor.green << 8)
					| fColor.blue));
		return status;
	}

	void AttachedToWindow() override
	{
		BView::AttachedToWindow();
		fShelfIndex = Parent()->CountChildren() - 1;
		fFilter = new BMessageFilter(REPLICANT_COMMAND, CommandFilter);
		Window()->AddFilter(fFilter);
	}

	void DetachedFromWindow() override
	{
		Window()->RemoveFilter(fFilter);
		delete fFilter;
		fFilter = NULL;
		BView::DetachedFromWindow();
	}

	void Draw(BRect updateRect) override
	{
		SetHighColor(fColor);
		FillRect(Bounds());
	}

	// The command, as the program's text replicant carries it out.
	void Command(BMessage* message, int32 index)
	{
		int32 id = message->FindInt32("id");
		if (fNeedID && index == fShelfIndex) {
			fID = id;
			fNeedID = false;
			printf("I am %ld\n", (long)id);
		}
		if (fNeedID || id != fID)
			return;
		if (message->FindBool("set_text")) {
			const char* text;
			if (message->FindString("text", &text) == B_OK) {
				fText = text;
				Invalidate();
			}
			return;
		}
		BMessage reply(REPLICANT_COMMAND);
		reply.AddString("text", fText.c_str());
		message->SendReply(&reply);
	}

private:
	BMessageFilter* fFilter;
	std::string fText;
	rgb_color fColor;
	int32 fShelfIndex;
	bool fNeedID;
	int32 fID;
};

namespace {

filter_result CommandFilter(BMessage* message, BHandler** target, BMessageFilter* filter)
{
	int32 index = message->FindInt32("index");
	BWindow* window = dynamic_cast<BWindow*>(filter->Looper());
	BView* container = window != NULL ? window->ChildAt(0) : NULL;
	DesktopTestNote* note = container != NULL
		? dynamic_cast<DesktopTestNote*>(container->ChildAt(index))
		: NULL;
	if (note != NULL)
		note->Command(message, index);
	return B_SKIP_MESSAGE;
}

}  // namespace

class DesktopTestClock : public BView {
public:
	DesktopTestClock(BMessage* archive) : BView(archive)
	{
		SetViewColor(ColorOf(archive, desktop_host_test::kClockColor));
		AddDragger(this);
	}

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* archive, bool deep) const override
	{
		status_t status = BView::Archive(archive, deep);
		if (status == B_OK)
			status = archive->AddString("add_on", be_add_on_signature);
		return status;
	}
};

class DesktopTestNotAView : public BArchivable {
public:
	static BArchivable* Instantiate(BMessage* archive);
};

class DesktopTestRefuser : public BView {
public:
	// Asks for a class the archive does not name, as a mismatched archive
	// would make any replicant do.
	static BArchivable* Instantiate(BMessage* archive);

private:
	DesktopTestRefuser(BMessage* archive) : BView(archive) {}
};

class DesktopTestThrower : public BView {
public:
	static BArchivable* Instantiate(BMessage* archive);
};

// Defined out of the classes, so that the image exports them.

BArchivable* DesktopTestNote::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DesktopTestNote"))
		return NULL;
	return new DesktopTestNote(archive);
}

BArchivable* DesktopTestClock::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "DesktopTestClock"))
		return NULL;
	return new DesktopTestClock(archive);
}

BArchivable* DesktopTestNotAView::Instantiate(BMessage* archive)
{
	return new DesktopTestNotAView;
}

BArchivable* DesktopTestRefuser::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "SomethingElse"))
		return NULL;
	return new DesktopTestRefuser(archive);
}

BArchivable* DesktopTestThrower::Instantiate(BMessage* archive)
{
	throw std::runtime_error("the archive is not to my liking");
}

// ZombieReplicantView: the placeholder of an archive whose code is missing.

#include "ZombieReplicantView.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>

#include "ShelfEntry.h"

namespace BPrivate {

namespace {

BRect FrameOf(const BMessage* archive)
{
	BRect frame;
	if (archive->FindRect("_frame", &frame) != B_OK || !frame.IsValid()
		|| !IsPlaceable(frame.LeftTop()) || !IsPlaceable(frame.RightBottom()))
		frame = BRect(0, 0, 31, 31);
	return frame;
}

const char* NameOf(const BMessage* archive)
{
	const char* name = NULL;
	archive->FindString("_name", &name);
	return name;
}

}  // namespace

const rgb_color ZombieReplicantView::kColor = {220, 220, 220, 255};

ZombieReplicantView::ZombieReplicantView(const BMessage* archive, const char* reason) :
	BView(FrameOf(archive), NameOf(archive), B_FOLLOW_NONE, B_WILL_DRAW)
{
	SetViewColor(kColor);
	SetLowColor(kColor);

	const char* className = NULL;
	const char* signature = NULL;
	archive->FindString("class", &className);
	archive->FindString("add_on", &signature);
	fExplanation << "The code of this replicant cannot be found, so it is kept as it "
					"was saved until it can be.\n\nClass: "
				 << (className != NULL ? className : "(none)")
				 << "\nAdd-on: " << (signature != NULL ? signature : "(none)")
				 << "\nWhy: " << (reason != NULL ? reason : "unknown");

	BRect bounds = Bounds();
	BDragger* dragger = new BDragger(
		BRect(bounds.right - 7, bounds.bottom - 7, bounds.right, bounds.bottom), this,
		B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
	dragger->SetViewColor(kColor);
	AddChild(dragger);
}

ZombieReplicantView::~ZombieReplicantView()
{
}

status_t ZombieReplicantView::Archive(BMessage* archive, bool deep) const
{
	return B_NOT_ALLOWED;
}

void ZombieReplicantView::MessageReceived(BMessage* message)
{
	if (message->what == B_ABOUT_REQUESTED) {
		BAlert* alert = new BAlert("About this replicant", fExplanation.String(), "OK");
		alert->Go(NULL);
		return;
	}
	BView::MessageReceived(message);
}

}  // namespace BPrivate

// desknoteReplicant: sizing, drawing, archiving and the About alert.

#include "desknoteReplicant.h"

#include "ReplicantCommand.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Font.h>
#include <Looper.h>
#include <Message.h>
#include <String.h>

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char* app_signature = "application/x-vnd.kvo-desknote";
const char* replicant_name = "desknote";

desknoteReplicant::desknoteReplicant(const char* text) :
	xReplicant(BRect(10, 10, 151, 41), replicant_name),
	fText(NULL),
	fAscent(0),
	fCommandFilter(NULL),
	fReplicantId(0),
	fNeedId(true)
{
	SetText(text);
	fNeedId = true;
}

desknoteReplicant::desknoteReplicant(BMessage* archive) :
	xReplicant(archive),
	fText(NULL),
	fAscent(0),
	fCommandFilter(NULL),
	fReplicantId(0),
	fNeedId(true)
{
	SetViewColor(B_TRANSPARENT_32_BIT);

	const char* text = NULL;
	fText = strdup(archive->FindString("text", &text) == B_OK ? text : "");
	fAscent = archive->FindFloat("ascent");
	fNeedId = archive->FindBool("need_id");
	if (!fNeedId)
		fReplicantId = archive->FindInt32("id");
}

desknoteReplicant::~desknoteReplicant()
{
	free(fText);
}

BArchivable* desknoteReplicant::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, replicant_name))
		return NULL;
	const char* text = NULL;
	if (archive->FindString("text", &text) == B_OK && strlen(text) > kMaxTextLength) {
		fprintf(stderr, "desknote: refusing a note whose text is %zu bytes (at most %zu)\n",
			strlen(text), kMaxTextLength);
		errno = B_BAD_VALUE;
		return NULL;
	}
	return new desknoteReplicant(archive);
}

status_t desknoteReplicant::Archive(BMessage* archive, bool deep) const
{
	xReplicant::Archive(archive, deep);
	archive->AddString("add_on", app_signature);
	archive->AddString("class", replicant_name);
	archive->AddString("text", fText);
	archive->AddFloat("ascent", fAscent);
	archive->AddBool("need_id", fNeedId);
	if (!fNeedId)
		archive->AddInt32("id", fReplicantId);
	return B_OK;
}

void desknoteReplicant::MessageReceived(BMessage* message)
{
	if (message->what == B_ABOUT_REQUESTED)
		About();
	else
		xReplicant::MessageReceived(message);
}

void desknoteReplicant::AttachedToWindow()
{
	xReplicant::AttachedToWindow();
	if (!fIsReplicant || Parent() == NULL)
		return;

	// The filter goes on the Desktop window itself, which sees the messages
	// sent to the shelf before the shelf does.
	BLooper* window = Parent()->Looper();
	window->Lock();
	fCommandFilter = new BMessageFilter(REPLICANT_COMMAND, filter);
	window->AddFilter(fCommandFilter);
	window->Unlock();
}

void desknoteReplicant::DetachedFromWindow()
{
	if (!fIsReplicant)
		return;
	xReplicant::DetachedFromWindow();
	if (fCommandFilter == NULL || Parent() == NULL)
		return;

	BLooper* window = Parent()->Looper();
	window->Lock();
	window->RemoveFilter(fCommandFilter);
	window->Unlock();
	delete fCommandFilter;
	fCommandFilter = NULL;
}

void desknoteReplicant::Draw(BRect updateRect)
{
	xReplicant::Draw(updateRect);

	SetDrawingMode(B_OP_ALPHA);
	SetHighColor(make_color(255, 255, 255, 100));
	FillRect(Bounds(), B_SOLID_HIGH);
	SetHighColor(make_color(0, 0, 0, 200));
	StrokeRect(Bounds(), B_SOLID_HIGH);

	MovePenTo(6, fAscent + 2);
	DrawString(fText);
}

void desknoteReplicant::About()
{
	BString text;
	text << "desknote v0.1a"
		 << " "
		 << "puts lines of text on your desktop. Written for BeOS, at home on Linux."
		 << "\n";

	// Asynchronous: the alert runs on its own window's thread, so the window
	// that holds the note (the Desktop's, in the shelf) goes on drawing and
	// answering while it is open. The alert deletes itself when dismissed.
	BAlert* alert = new BAlert("desknote", text.String(), "Indeed?!", NULL, NULL,
		B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go(NULL);
}

void desknoteReplicant::SetText(const char* text)
{
	free(fText);
	fText = strdup(text != NULL ? text : "");

	float width = be_plain_font->StringWidth(fText);
	font_height height;
	be_plain_font->GetHeight(&height);
	fAscent = ceil(height.ascent);
	float lineHeight = ceil(height.descent) + fAscent;

	xResizeTo(width + 5 + 5, lineHeight + 2 + 2);
	Invalidate();
}

char* desknoteReplicant::GetText() const
{
	return strdup(fText);
}

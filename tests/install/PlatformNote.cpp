// A small program written for the platform, built by the install test
// against the installed headers and libraries alone (pkg-config
// desknote-interface): it asks the Desktop for its shelf by scripting and
// hands it a note's archive, as an installer of notes would.
//
//   platform_note TEXT X Y    prints the new note's shelf ID

#include <AppDefs.h>
#include <Font.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Rect.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const bigtime_t kTimeout = 5000000;

// The archive of desknote's text replicant, field by field (its C++ class,
// then the name the replicant checks): its view with a frame fitted to the
// text in the plain font, and what the note keeps.
static BMessage NoteArchive(const char* text)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	float ascent = ceilf(height.ascent);
	BRect bounds(0, 0, be_plain_font->StringWidth(text) + 10,
		ascent + ceilf(height.descent) + 4);

	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "desknoteReplicant");
	archive.AddString("class", "desknote");
	archive.AddString("add_on", "application/x-vnd.kvo-desknote");
	archive.AddString("_name", "desknote");
	archive.AddRect("_frame", bounds);
	archive.AddInt32("_resize_mode", 0);
	archive.AddInt32("_flags", 0);
	archive.AddRect("bounds", bounds);
	archive.AddString("text", text);
	archive.AddFloat("ascent", ascent);
	archive.AddBool("need_id", true);
	return archive;
}

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: platform_note TEXT X Y\n");
		return 2;
	}

	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Shelf");
	query.AddSpecifier("View", "PoseView");
	query.AddSpecifier("Window", "Desktop");
	BMessage reply;
	BMessenger desktop("application/x-vnd.Be-TRAK");
	BMessenger shelf;
	status_t status = desktop.SendMessage(&query, &reply, kTimeout, kTimeout);
	if (status == B_OK)
		status = reply.FindMessenger("result", &shelf);
	if (status != B_OK) {
		fprintf(stderr, "platform_note: no Desktop shelf: %s\n", strerror(status));
		return 1;
	}

	BMessage archive = NoteArchive(argv[1]);
	BMessage create(B_CREATE_PROPERTY);
	create.AddSpecifier("Replicant");
	create.AddMessage("data", &archive);
	create.AddPoint("location", BPoint(atof(argv[2]), atof(argv[3])));
	reply.MakeEmpty();
	status = shelf.SendMessage(&create, &reply, kTimeout, kTimeout);
	int32 error = B_ERROR;
	if (status == B_OK)
		status = reply.FindInt32("error", &error);
	if (status == B_OK)
		status = error;
	int32 id = -1;
	if (status == B_OK)
		status = reply.FindInt32("id", &id);
	if (status != B_OK) {
		fprintf(stderr, "platform_note: the shelf refused the note: %s\n", strerror(status));
		return 1;
	}
	printf("%ld\n", (long)id);
	return 0;
}

// place_note TEXT X Y: puts a note of TEXT on the Desktop shelf with its
// top-left corner at (X, Y), as an installer would: the note is made by the
// text replicant's own code, archived, and handed to the shelf through its
// scripting. Used by scripts/screenshots.sh. Prints the new note's ID.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "DesktopShelf.h"
#include "desknoteReplicant.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: place_note TEXT X Y\n");
		return 2;
	}
	BMessage archive;
	{
		desknoteReplicant note(argv[1]);
		note.Archive(&archive, true);
	}

	BMessenger shelf;
	status_t status = testing_support::FindDesktopShelf(&shelf, 5000000);
	if (status != B_OK) {
		fprintf(stderr, "place_note: no Desktop shelf (%s)\n", strerror(status));
		return 1;
	}

	BMessage create(B_CREATE_PROPERTY);
	create.AddSpecifier("Replicant");
	create.AddMessage("data", &archive);
	create.AddPoint("location", BPoint(atof(argv[2]), atof(argv[3])));
	BMessage reply;
	status = shelf.SendMessage(&create, &reply, 5000000, 5000000);
	int32 error = B_ERROR;
	if (status != B_OK || reply.FindInt32("error", &error) != B_OK || error != B_OK) {
		fprintf(stderr, "place_note: the shelf refused the note (%s)\n",
			strerror(status != B_OK ? status : error));
		return 1;
	}
	printf("%ld\n", (long)reply.FindInt32("id"));
	return 0;
}

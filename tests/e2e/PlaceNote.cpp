// place_note TEXT X Y: puts a note of TEXT on the Desktop shelf with its
// top-left corner at (X, Y), as an installer would: the note is made by the
// text replicant's own code, archived, and handed to the shelf through its
// scripting. Used by scripts/screenshots.sh. Prints the new note's ID.

#include <Messenger.h>

#include "DesktopShelf.h"
#include "NoteOnShelf.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
	if (argc != 4) {
		fprintf(stderr, "usage: place_note TEXT X Y\n");
		return 2;
	}

	BMessenger shelf;
	status_t status = testing_support::FindDesktopShelf(&shelf, 5000000);
	if (status != B_OK) {
		fprintf(stderr, "place_note: no Desktop shelf (%s)\n", strerror(status));
		return 1;
	}

	int32 id;
	status = testing_support::CreateNoteOnShelf(shelf, argv[1],
		BPoint(atof(argv[2]), atof(argv[3])), 5000000, &id);
	if (status != B_OK) {
		fprintf(stderr, "place_note: the shelf refused the note (%s)\n", strerror(status));
		return 1;
	}
	printf("%ld\n", (long)id);
	return 0;
}

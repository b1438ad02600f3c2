// Notes on a shelf for tests: putting one there as an installer does (made by
// the text replicant's own code, archived as a drag would archive it, and
// handed to the shelf through its scripting), and counting the trace lines
// notes print.
#ifndef _TESTS_NOTE_ON_SHELF_H
#define _TESTS_NOTE_ON_SHELF_H

#include <AppDefs.h>
#include <Dragger.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "desknoteReplicant.h"

#include <string>

namespace testing_support {

// Asks shelf to show a note of text with its top-left corner at where
// (screen coordinates). timeout (microseconds) bounds the delivery and the
// reply each. B_OK with *id (may be NULL) set to the shelf's ID of the new
// replicant; otherwise the first failure: archiving the note, sending the
// request, or the "error" of the shelf's reply (a reply without one is
// refused).
inline status_t CreateNoteOnShelf(const BMessenger& shelf, const char* text, BPoint where,
	bigtime_t timeout, int32* id = NULL)
{
	BMessage archive;
	{
		desknoteReplicant note(text);
		status_t status = note.Archive(&archive, true);
		if (status != B_OK)
			return status;
	}
	BMessage create(B_CREATE_PROPERTY);
	create.AddSpecifier("Replicant");
	create.AddMessage("data", &archive);
	create.AddPoint("location", where);
	BMessage reply;
	status_t status = shelf.SendMessage(&create, &reply, timeout, timeout);
	if (status != B_OK)
		return status;
	int32 error;
	status = reply.FindInt32("error", &error);
	if (status != B_OK)
		return status;
	if (error != B_OK)
		return error;
	return id != NULL ? reply.FindInt32("id", id) : B_OK;
}

// The archive of a plain view named name with a dragger beside it (the
// sibling relation: the dragger's archive as "__widget"), as a drag by that
// dragger would make it. frame is the view's; the dragger is the 8 x 8
// square in its bottom-right corner.
inline BMessage ViewWithSiblingDragger(BRect frame, const char* name)
{
	BView view(frame, name, B_FOLLOW_NONE, B_WILL_DRAW);
	BMessage archive;
	view.Archive(&archive, true);
	BDragger dragger(BRect(frame.right - 7, frame.bottom - 7, frame.right, frame.bottom),
		&view);
	BMessage widget;
	dragger.Archive(&widget, true);
	widget.ReplaceInt32("_rel", BDragger::TARGET_IS_SIBLING);
	archive.AddMessage("__widget", &widget);
	return archive;
}

// The trace lines of notes in output (what a desktop host printed): a note
// prints its rectangle, which starts at its origin, when it is built and
// again before each capture of the screen under it.
inline int32 CountNoteTraces(const std::string& output)
{
	static const char* const kTrace = "BRect(l:0.0, t:0.0";
	int32 count = 0;
	for (size_t at = output.find(kTrace); at != std::string::npos;
		 at = output.find(kTrace, at + 1))
		count++;
	return count;
}

}  // namespace testing_support

#endif  // _TESTS_NOTE_ON_SHELF_H

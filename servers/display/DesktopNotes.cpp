// The Desktop's notes: where they lie on the desktop windows.
#include "Desktop.h"

#include <ServerProtocol.h>


status_t
Desktop::SetNotes(int32 client, int32 id, const std::vector<NoteRegion>& notes)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL || !window->IsDesktop() || notes.size() > DS_MAX_NOTES)
		return B_BAD_VALUE;
	for (const NoteRegion& note : notes) {
		if (note.frame.IsEmpty() || note.frame.Width() > DS_MAX_DIMENSION
			|| note.frame.Height() > DS_MAX_DIMENSION || note.frame.left < -DS_MAX_DIMENSION
			|| note.frame.top < -DS_MAX_DIMENSION || note.frame.right > 2 * DS_MAX_DIMENSION
			|| note.frame.bottom > 2 * DS_MAX_DIMENSION)
			return B_BAD_VALUE;
	}
	fNotes[id] = notes;
	return B_OK;
}


const std::vector<NoteRegion>*
Desktop::NotesOf(int32 id) const
{
	auto found = fNotes.find(id);
	return found != fNotes.end() ? &found->second : NULL;
}

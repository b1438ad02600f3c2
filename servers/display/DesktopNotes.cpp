// The Desktop's notes: where the replicants on its desktop windows lie.
#include "Desktop.h"

status_t Desktop::SetNotes(int32 client, int32 id, std::vector<DesktopNote>&& notes)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL || !window->IsDesktop())
		return B_BAD_VALUE;
	if (notes.empty())
		fNotes.erase(id);
	else
		fNotes[id] = std::move(notes);
	return B_OK;
}

const std::vector<DesktopNote>& Desktop::NotesOf(int32 id) const
{
	static const std::vector<DesktopNote> kNone;
	auto found = fNotes.find(id);
	return found != fNotes.end() ? found->second : kNone;
}

// DS_SET_NOTES: where the replicants on a desktop window lie.
#include "RequestHandler.h"

#include "ClientConnection.h"
#include "Desktop.h"

#include <Message.h>
#include <ServerProtocol.h>

#include <math.h>

#include <map>

// Notes lie within this distance of the window's origin, as windows do.
static const float kNoteLimit = 1 << 20;

status_t RequestHandler::_SetNotes(ClientConnection* client, const BMessage& request)
{
	int32 window;
	if (request.FindInt32(DS_WINDOW, &window) != B_OK)
		return B_BAD_VALUE;
	type_code type;
	int32 ids = 0;
	int32 frames = 0;
	if (request.GetInfo(DS_NOTE, &type, &ids) != B_OK)
		ids = 0;
	if (request.GetInfo(DS_FRAME, &type, &frames) != B_OK)
		frames = 0;
	if (ids != frames || ids > DS_MAX_NOTES)
		return B_BAD_VALUE;

	// Rectangles of one ID make one note, in the order their IDs came.
	std::vector<DesktopNote> notes;
	std::map<int32, size_t> indexOf;
	for (int32 i = 0; i < ids; i++) {
		int32 id;
		BRect frame;
		if (request.FindInt32(DS_NOTE, i, &id) != B_OK
			|| request.FindRect(DS_FRAME, i, &frame) != B_OK || !frame.IsValid()
			|| !isfinite(frame.left) || !isfinite(frame.top) || !isfinite(frame.right)
			|| !isfinite(frame.bottom) || fabsf(frame.left) > kNoteLimit
			|| fabsf(frame.top) > kNoteLimit || fabsf(frame.right) > kNoteLimit
			|| fabsf(frame.bottom) > kNoteLimit)
			return B_BAD_VALUE;
		IntRect pixels = IntRect::FromBRect(frame);
		auto found = indexOf.find(id);
		if (found == indexOf.end()) {
			indexOf[id] = notes.size();
			notes.emplace_back();
			notes.back().id = id;
			notes.back().shape.Include(pixels);
		} else
			notes[found->second].shape.Include(pixels);
	}
	for (DesktopNote& note : notes) {
		note.frame = note.shape.Bounds();
		if (note.frame.Width() > DS_MAX_DIMENSION || note.frame.Height() > DS_MAX_DIMENSION)
			return B_BAD_VALUE;
	}
	return fDesktop.SetNotes(client->ID(), window, std::move(notes));
}

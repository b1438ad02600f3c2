// DS_SET_NOTES: where the notes lie on a desktop window.
#include "RequestHandler.h"

#include "ClientConnection.h"
#include "Desktop.h"

#include <Message.h>
#include <ServerProtocol.h>

#include <math.h>


status_t
RequestHandler::_SetNotes(ClientConnection* client, int32 window, const BMessage& request)
{
	type_code type;
	int32 ids = 0, frames = 0;
	if (request.GetInfo(DS_NOTE, &type, &ids) != B_OK)
		ids = 0;
	if (request.GetInfo(DS_FRAME, &type, &frames) != B_OK)
		frames = 0;
	if (ids != frames || ids > DS_MAX_NOTES)
		return B_BAD_VALUE;
	std::vector<NoteRegion> notes((size_t)ids);
	for (int32 i = 0; i < ids; i++) {
		BRect frame;
		if (request.FindInt32(DS_NOTE, i, &notes[i].id) != B_OK
			|| request.FindRect(DS_FRAME, i, &frame) != B_OK || !frame.IsValid()
			|| !isfinite(frame.left) || !isfinite(frame.top) || !isfinite(frame.right)
			|| !isfinite(frame.bottom) || fabsf(frame.left) > 1e6f || fabsf(frame.top) > 1e6f
			|| fabsf(frame.right) > 1e6f || fabsf(frame.bottom) > 1e6f)
			return B_BAD_VALUE;
		notes[i].frame = IntRect::FromBRect(frame);
	}
	return fDesktop.SetNotes(client->ID(), window, notes);
}

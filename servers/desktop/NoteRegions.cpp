// NoteRegions: the Desktop's replicants as the display server's notes.

#include "NoteRegions.h"

#include <Message.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "ServerLink.h"
#include "ServerProtocol.h"
#include "WindowPrivate.h"

#include <math.h>

NoteRegions::NoteRegions(BWindow* window, BShelf* shelf)
	:
	fWindow(window),
	fShelf(shelf),
	fSentOnce(false)
{
}

void NoteRegions::Update()
{
	std::vector<Note> notes;
	for (int32 i = 0; i < fShelf->CountReplicants(); i++) {
		BView* view = NULL;
		uint32 id = 0;
		fShelf->ReplicantAt(i, &view, &id);
		if (view == NULL || view->IsHidden())
			continue;
		// The view's frame in the window's coordinates.
		BRect frame = view->Frame();
		for (BView* parent = view->Parent(); parent != NULL; parent = parent->Parent())
			frame = parent->ConvertToParent(frame);
		if (!frame.IsValid())
			continue;
		// Every pixel the view may draw in, also the one its fractional
		// right or bottom edge rounds to.
		frame = BRect(floorf(frame.left), floorf(frame.top), ceilf(frame.right),
			ceilf(frame.bottom));
		notes.push_back(Note{(int32)id, frame});
	}
	if (fSentOnce && notes == fSent)
		return;

	BWindow::Private window(fWindow);
	BPrivate::ServerLink* link = window.Link();
	if (link == NULL)
		return;
	BMessage request(DS_SET_NOTES);
	request.AddInt32(DS_WINDOW, window.ServerToken());
	for (const Note& note : notes) {
		request.AddInt32(DS_NOTE, note.id);
		request.AddRect(DS_FRAME, note.frame);
	}
	if (link->Send(request) == B_OK) {
		fSent = notes;
		fSentOnce = true;
	}
}

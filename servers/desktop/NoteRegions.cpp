// NoteRegions: the replicants' places, for the display server.

#include "NoteRegions.h"

#include <Dragger.h>
#include <Message.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include "ServerProtocol.h"
#include "WindowPrivate.h"

#include <math.h>

NoteRegions::NoteRegions(BView* container, BShelf* shelf) : fContainer(container), fShelf(shelf)
{
}

void NoteRegions::_Collect(List* list) const
{
	BPoint origin = fContainer->Frame().LeftTop();
	for (int32 i = 0; i < fContainer->CountChildren(); i++) {
		BView* child = fContainer->ChildAt(i);
		int32 index = fShelf->IndexOf(child);
		BDragger* dragger = dynamic_cast<BDragger*>(child);
		if (index < 0 && dragger != NULL && dragger->Target() != NULL)
			index = fShelf->IndexOf(dragger->Target());
		uint32 id;
		if (index < 0 || fShelf->ReplicantAt(index, NULL, &id) == NULL)
			continue;
		// The pixels the view draws: its edges rounded as the painter does.
		BRect frame = child->Frame().OffsetByCopy(origin);
		frame.Set(floorf(frame.left + 0.5f), floorf(frame.top + 0.5f),
			floorf(frame.right + 0.5f), floorf(frame.bottom + 0.5f));
		list->push_back(std::make_pair(id, frame));
	}
}

void NoteRegions::Update()
{
	BWindow* window = fContainer->Window();
	if (window == NULL)
		return;
	List now;
	_Collect(&now);
	if (now == fLast)
		return;
	BMessage request(DS_SET_NOTES);
	for (const auto& note : now) {
		request.AddInt32(DS_NOTE, (int32)note.first);
		request.AddRect(DS_FRAME, note.second);
	}
	BWindow::Private(window).SendToServer(request);
	fLast.swap(now);
}

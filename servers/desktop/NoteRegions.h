// NoteRegions: tells the display server where the Desktop's replicants lie
// (DS_SET_NOTES), so that a native presentation can show each one as a
// surface of its own. Update() runs before every message the Desktop window
// handles (its common filter): it lists, for each child of the container
// view, the shelf ID of the replicant it belongs to and its frame (a
// replicant's view, or the dragger beside it), and sends the list only when
// it differs from the last one sent.
//
// Ownership: neither the container nor the shelf is owned; both outlive it.
// Threading: the window's, with the window locked.
#ifndef NOTE_REGIONS_H
#define NOTE_REGIONS_H

#include <Rect.h>

#include <utility>
#include <vector>

class BShelf;
class BView;

class NoteRegions {
public:
	NoteRegions(BView* container, BShelf* shelf);

	void Update();

	// The list as last sent: (shelf ID, frame in window coordinates).
	typedef std::vector<std::pair<uint32, BRect>> List;
	const List& LastSent() const { return fLast; }

private:
	void _Collect(List* list) const;

	BView* fContainer;
	BShelf* fShelf;
	List fLast;
};

#endif  // NOTE_REGIONS_H

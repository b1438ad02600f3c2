// Tells the display server where the Desktop's replicants lie (its private
// DS_SET_NOTES: each one's shelf ID and frame), so that a backend that shows
// each note as a window or surface of the outer desktop of its own (notes
// mode) knows them. Sends only what changed; the display server keeps the
// last word.
//
// Ownership: owned by the Desktop window; knows its shelf.
// Threading: the Desktop window's thread, with the window locked.
#ifndef NOTE_REGIONS_H
#define NOTE_REGIONS_H

#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

class BShelf;
class BWindow;

class NoteRegions {
public:
	NoteRegions(BWindow* window, BShelf* shelf);

	// Looks at the replicants again, and tells the server when they moved,
	// resized, came or went.
	void Update();

private:
	struct Note {
		int32 id;
		BRect frame;

		bool operator==(const Note& other) const
		{
			return id == other.id && frame == other.frame;
		}
	};

	BWindow* fWindow;
	BShelf* fShelf;
	std::vector<Note> fSent;
	bool fSentOnce;
};

#endif  // NOTE_REGIONS_H

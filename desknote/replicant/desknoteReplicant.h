// desknoteReplicant: the text replicant. One line of text in a translucent
// white box with a dark border, drawn over the background that xReplicant
// paints. Made by the creator from typed text, or rebuilt by the Desktop's
// shelf from its archive; in the shelf it also answers REPLICANT_COMMAND
// (get or set its text), through a filter on the Desktop window.
#ifndef _DESKNOTE_REPLICANT_H
#define _DESKNOTE_REPLICANT_H

#include <MessageFilter.h>

#include "xReplicant.h"
#include "ReplicantCommand.h"

// The application's signature, which the archive names as its add-on.
extern const char* app_signature;
// The replicant's name: its view name and its own "class" entry, by which the
// shell client recognises text replicants.
extern const char* replicant_name;

// The command filter's hook: finds the addressed replicant from the message's
// "index" (its child position in the Desktop's container view), checks its
// "id", carries out the get or the set (a text over
// desknoteReplicant::kMaxTextLength is refused), and consumes every
// REPLICANT_COMMAND. A replicant that has no shelf ID yet takes the "id" of
// the first command addressed to the place it holds then, when its shelf
// (found through its dragger) gives it that ID or cannot be asked.
filter_result filter(BMessage* message, BHandler** target, BMessageFilter* messageFilter);

class desknoteReplicant : public xReplicant {
public:
	// The longest text a note takes, in bytes (its NUL aside): a set command
	// with a longer one is refused (the note keeps its text; a sender that
	// waits is told why), and so is an archive that holds one (Instantiate
	// gives NULL), each with a line on standard error.
	static const size_t kMaxTextLength = kMaxReplicantTextLength;

	// In the creator: a replicant of a copy of text, sized to it, at (10, 10).
	desknoteReplicant(const char* text);
	// In the shelf: rebuilt from its archive, at the archived size.
	desknoteReplicant(BMessage* archive);
	virtual ~desknoteReplicant();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* archive, bool deep = true) const;
	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);

	// Opens the About alert and returns at once.
	void About();
	// Takes a copy of text, resizes the view to fit it and redraws.
	void SetText(const char* text);
	// A new copy of the text; the caller frees it with free().
	char* GetText() const;

private:
	friend filter_result filter(BMessage* message, BHandler** target,
		BMessageFilter* messageFilter);

	char* fText;
	float fAscent;
	BMessageFilter* fCommandFilter;
	int32 fReplicantId;
	bool fNeedId;
};

#endif  // _DESKNOTE_REPLICANT_H

// ZombieReplicantView: what a shelf that displays zombies shows for an
// archive whose code cannot be had: a light grey (220, 220, 220) rectangle
// with the archive's "_frame" (32 x 32 pixels at (0, 0) when it has none,
// or one no screen could show)
// and "_name", and a dragger of its own, whose "About" explains what is
// missing.
//
// The placeholder is never archived: the shelf keeps the archive and saves
// it back unchanged. Ownership and threading: as BView.
#ifndef _ZOMBIE_REPLICANT_VIEW_H
#define _ZOMBIE_REPLICANT_VIEW_H

#include <String.h>
#include <View.h>

namespace BPrivate {

class _SYSTEM_EXPORT ZombieReplicantView : public BView {
public:
	static const rgb_color kColor;

	// archive: read only, not kept. reason: why the code is missing.
	ZombieReplicantView(const BMessage* archive, const char* reason);
	virtual ~ZombieReplicantView();

	// Refused: a zombie stands for an archive, it has none of its own.
	virtual status_t Archive(BMessage* archive, bool deep = true) const;
	virtual void MessageReceived(BMessage* message);

	const char* Explanation() const { return fExplanation.String(); }

private:
	BString fExplanation;
};

}  // namespace BPrivate

#endif  // _ZOMBIE_REPLICANT_VIEW_H

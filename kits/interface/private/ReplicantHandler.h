// ReplicantHandler: the scripting handler of one replicant of a BShelf
// ("suite/vnd.Be-replicant"): GET "ID" (int32), "Name" (string: the view's
// name, or the archived "_name" of a zombie shown by no view) and
// "Signature" (string: the archive's "add_on"); "View" leads on to the
// replicant's view (popped when direct, else left for the view to resolve
// among its children).
//
// Ownership: the shelf makes one per replicant, adds it to its looper and
// deletes it with the replicant. Threading: the looper's thread.
#ifndef _REPLICANT_HANDLER_H
#define _REPLICANT_HANDLER_H

#include <Handler.h>

namespace BPrivate {

struct ShelfEntry;

class ReplicantHandler : public BHandler {
public:
	// entry: not owned; outlives the handler.
	explicit ReplicantHandler(const ShelfEntry* entry);

	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual void MessageReceived(BMessage* message);
	virtual status_t GetSupportedSuites(BMessage* data);

private:
	const ShelfEntry* fEntry;
};

}  // namespace BPrivate

#endif  // _REPLICANT_HANDLER_H

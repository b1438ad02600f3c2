// One drag and drop session: the dragged message (its flattened bytes, kept
// as shared data that every client that hears of the session gets a copy
// of), the image that follows the pointer, and which clients have the
// message already, so that each gets it once and later moves only name the
// session.
//
// Ownership: owns the message and the image. Threading: main thread only.
#ifndef DRAG_SESSION_H
#define DRAG_SESSION_H

#include "DragImage.h"
#include "SharedData.h"

#include <SupportDefs.h>

#include <memory>
#include <set>

class DragSession {
public:
	// Takes ownership of both (neither NULL).
	DragSession(int32 id, int32 sourceClient, SharedData* message, DragImage* image) :
		fID(id),
		fSourceClient(sourceClient),
		fMessage(message),
		fImage(image)
	{
	}

	int32 ID() const { return fID; }
	int32 SourceClient() const { return fSourceClient; }
	const SharedData& Message() const { return *fMessage; }
	DragImage& Image() const { return *fImage; }

	// True the first time it is asked for a client: that client must be
	// given the message now.
	bool FirstTimeFor(int32 client) { return fInformed.insert(client).second; }

private:
	int32 fID;
	int32 fSourceClient;
	std::unique_ptr<SharedData> fMessage;
	std::unique_ptr<DragImage> fImage;
	std::set<int32> fInformed;
};

#endif  // DRAG_SESSION_H

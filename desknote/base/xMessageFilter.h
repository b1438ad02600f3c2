// xMessageFilter: the workspace filter. A replicant installs it on the window
// that holds it, so that it hears of every switch of the active workspace.
#ifndef _X_MESSAGE_FILTER_H
#define _X_MESSAGE_FILTER_H

#include <MessageFilter.h>

class xReplicant;

class xMessageFilter : public BMessageFilter {
public:
	// A filter for messages with that code (B_WORKSPACE_ACTIVATED), of any
	// delivery and any source, that tells the replicant.
	xMessageFilter(uint32 what, xReplicant* replicant);
	virtual ~xMessageFilter();

	// Passes the message's "workspace" on to the replicant and lets the
	// message go on to the window.
	virtual filter_result Filter(BMessage* message, BHandler** target);

private:
	xReplicant* fReplicant;
};

#endif  // _X_MESSAGE_FILTER_H

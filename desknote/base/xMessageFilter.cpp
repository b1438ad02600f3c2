// xMessageFilter: tells its replicant when the workspace changes.

#include "xMessageFilter.h"

#include "xReplicant.h"

#include <Message.h>

xMessageFilter::xMessageFilter(uint32 what, xReplicant* replicant) :
	BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, what),
	fReplicant(replicant)
{
}

xMessageFilter::~xMessageFilter()
{
}

filter_result xMessageFilter::Filter(BMessage* message, BHandler** target)
{
	fReplicant->WorkspaceChanged(message->FindInt32("workspace"));
	return B_DISPATCH_MESSAGE;
}

// BWindow: the window's life on the display server. Requests go over the
// team's ServerLink; the server's events for the window come back on the
// link's reader thread and are queued to the window through a messenger,
// which fails harmlessly once the window is gone.

#include <Window.h>

#include <Message.h>
#include <Messenger.h>

#include "ServerLink.h"
#include "ServerProtocol.h"
#include "WindowBuffers.h"
#include "../render/Painter.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

using BPrivate::ServerLink;

namespace {

constexpr uint32 kFlagPairs[][2] = {
	{B_NOT_MOVABLE, DS_NOT_MOVABLE},
	{B_NOT_RESIZABLE, DS_NOT_RESIZABLE},
	{B_NOT_H_RESIZABLE, DS_NOT_H_RESIZABLE},
	{B_NOT_V_RESIZABLE, DS_NOT_V_RESIZABLE},
	{B_NOT_CLOSABLE, DS_NOT_CLOSABLE},
	{B_NOT_ZOOMABLE, DS_NOT_ZOOMABLE},
	{B_NOT_MINIMIZABLE, DS_NOT_MINIMIZABLE},
	{B_AVOID_FRONT, DS_AVOID_FRONT},
	{B_AVOID_FOCUS, DS_AVOID_FOCUS},
	{B_WILL_ACCEPT_FIRST_CLICK, DS_WILL_ACCEPT_FIRST_CLICK},
	{B_OUTLINE_RESIZE, DS_OUTLINE_RESIZE},
	{B_NO_WORKSPACE_ACTIVATION, DS_NO_WORKSPACE_ACTIVATION},
	{B_ASYNCHRONOUS_CONTROLS, DS_ASYNCHRONOUS_CONTROLS},
	{B_QUIT_ON_WINDOW_CLOSE, DS_QUIT_ON_WINDOW_CLOSE}
};

constexpr bool FlagsAreTheServers()
{
	uint32 all = 0;
	for (const auto& pair : kFlagPairs) {
		if (pair[0] != pair[1])
			return false;
		all |= pair[0];
	}
	return all != 0;
}

static_assert(FlagsAreTheServers(), "window flags have the server's values");

}  // namespace

namespace {

std::atomic<bool> sNoServerReported(false);

}  // namespace

void BWindow::_ServerCreate()
{
	ServerLink* link = ServerLink::Default();
	status_t status = link->InitCheck();
	if (status != B_OK) {
		if (!sNoServerReported.exchange(true)) {
			fprintf(stderr, "%s: no display server (%s): windows are not shown\n",
				program_invocation_short_name, strerror(status));
		}
		return;
	}

	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, fFrame);
	request.AddString(DS_TITLE, Title());
	request.AddInt32(DS_LOOK, fLook);
	request.AddInt32(DS_FEEL, fFeel);
	request.AddInt32(DS_FLAGS, (int32)_ServerFlags());
	request.AddInt32(DS_WORKSPACES, (int32)fWorkspaces);
	request.AddBool(DS_HIDDEN, true);
	if (fBuffers->IsValid())
		request.AddInt32(DS_STRIDE, fBuffers->Stride());
	BMessage reply;
	status = link->Request(request, &reply, fBuffers->FDs(), fBuffers->CountFDs());
	int32 id;
	if (status == B_OK)
		status = reply.FindInt32(DS_WINDOW, &id);
	if (status != B_OK) {
		fprintf(stderr, "%s: window \"%s\": the display server does not show it: %s\n",
			program_invocation_short_name, Title(), strerror(status));
		return;
	}
	int32 workspaces;
	if (reply.FindInt32(DS_WORKSPACES, &workspaces) == B_OK)
		fWorkspaces = (uint32)workspaces;
	// The outer desktop lays this window over what lies under it: its
	// pixels carry alpha (the buffers are still clear, so transparent).
	bool premultiplied = false;
	if (reply.FindBool(DS_PREMULTIPLIED, &premultiplied) == B_OK && premultiplied
		&& !fBuffers->IsPremultiplied()) {
		fBuffers->SetPremultiplied(true);
		if (fBuffers->IsValid())
			fPainter->SetTarget(fBuffers->Drawing());
	}

	fLink = link;
	fServerToken = id;
	BMessenger messenger(this, this);
	link->SetEventHandler(id, [messenger](BMessage& event) {
		messenger.SendMessage(&event);
	});
}

void BWindow::_ServerSend(BMessage& request, const int* fds, int32 count)
{
	if (fServerToken < 0 || fServerLost)
		return;
	request.RemoveName(DS_WINDOW);
	request.AddInt32(DS_WINDOW, fServerToken);
	status_t status = fLink->Send(request, fds, count);
	if (status != B_OK)
		_ServerLost(status);
}

status_t BWindow::_ServerRequest(BMessage& request, BMessage* reply)
{
	if (fServerToken < 0 || fServerLost)
		return B_NO_INIT;
	request.RemoveName(DS_WINDOW);
	request.AddInt32(DS_WINDOW, fServerToken);
	status_t status = fLink->Request(request, reply);
	if (status != B_OK && fLink->InitCheck() != B_OK)
		_ServerLost(status);
	return status;
}

// Hands the buffer drawn into over (request: a DS_INVALIDATE with the
// damage): the server shows it from now on, and answers once it no longer
// reads the other one, which the window then draws into (_PrepareToDraw).
void BWindow::_ServerHandOver(BMessage& request)
{
	if (fServerToken < 0 || fServerLost || !fBuffers->IsValid())
		return;
	request.RemoveName(DS_WINDOW);
	request.AddInt32(DS_WINDOW, fServerToken);
	request.AddInt32(DS_BUFFER, fBuffers->DrawingIndex());
	int32 serial;
	status_t status = fLink->Post(request, &serial);
	if (status != B_OK) {
		_ServerLost(status);
		return;
	}
	fBuffers->HandedOver(*fDamage, serial);
}

void BWindow::_ServerSetBuffer()
{
	if (!fBuffers->IsValid())
		return;
	BMessage request(DS_SET_BUFFER);
	request.AddInt32(DS_BUFFER_WIDTH, fBuffers->Width());
	request.AddInt32(DS_BUFFER_HEIGHT, fBuffers->Height());
	request.AddInt32(DS_STRIDE, fBuffers->Stride());
	_ServerSend(request, fBuffers->FDs(), fBuffers->CountFDs());
}

void BWindow::_ServerLost(status_t status)
{
	if (fServerLost)
		return;
	fServerLost = true;
	fLink->RemoveEventHandler(fServerToken);
	// A server that ends on purpose said so first: nothing went wrong.
	if (fLink->ServerQuitting())
		return;
	fprintf(stderr, "%s: window \"%s\": lost the display server (%s); it is no longer shown\n",
		program_invocation_short_name, Title(), strerror(status));
}

void BWindow::_ServerClose()
{
	if (fServerToken < 0)
		return;
	if (fBuffers->PendingHandOver() != 0) {
		fLink->ForgetReply(fBuffers->PendingHandOver());
		fBuffers->HandedOver(BPrivate::Region(), 0);
	}
	fLink->RemoveEventHandler(fServerToken);
	if (!fServerLost) {
		BMessage request(DS_DELETE_WINDOW);
		_ServerSend(request);
	}
	fServerToken = -1;
}

// The window flags the server knows have the same values as ours.
uint32 BWindow::_ServerFlags() const
{
	uint32 known = 0;
	for (const auto& pair : kFlagPairs)
		known |= pair[1];
	return fFlags & known;
}

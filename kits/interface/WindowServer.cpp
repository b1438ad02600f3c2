// BWindow: what the display server is told of the window when it is made
// (WindowServerProxy carries the requests), and the window flags it knows.

#include <Window.h>

#include <Message.h>
#include <Messenger.h>

#include "ServerProtocol.h"
#include "WindowContent.h"
#include "WindowPrivate.h"
#include "WindowServerProxy.h"

namespace {

constexpr uint32 kFlagPairs[][2] = {{B_NOT_MOVABLE, DS_NOT_MOVABLE},
	{B_NOT_RESIZABLE, DS_NOT_RESIZABLE}, {B_NOT_H_RESIZABLE, DS_NOT_H_RESIZABLE},
	{B_NOT_V_RESIZABLE, DS_NOT_V_RESIZABLE}, {B_NOT_CLOSABLE, DS_NOT_CLOSABLE},
	{B_NOT_ZOOMABLE, DS_NOT_ZOOMABLE}, {B_NOT_MINIMIZABLE, DS_NOT_MINIMIZABLE},
	{B_AVOID_FRONT, DS_AVOID_FRONT}, {B_AVOID_FOCUS, DS_AVOID_FOCUS},
	{B_WILL_ACCEPT_FIRST_CLICK, DS_WILL_ACCEPT_FIRST_CLICK},
	{B_OUTLINE_RESIZE, DS_OUTLINE_RESIZE},
	{B_NO_WORKSPACE_ACTIVATION, DS_NO_WORKSPACE_ACTIVATION},
	{B_ASYNCHRONOUS_CONTROLS, DS_ASYNCHRONOUS_CONTROLS},
	{B_QUIT_ON_WINDOW_CLOSE, DS_QUIT_ON_WINDOW_CLOSE}};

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

void BWindow::_ServerCreate()
{
	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, fFrame);
	request.AddString(DS_TITLE, Title());
	request.AddInt32(DS_LOOK, fLook);
	request.AddInt32(DS_FEEL, fFeel);
	request.AddInt32(DS_FLAGS, (int32)_ServerFlags());
	request.AddInt32(DS_WORKSPACES, (int32)fWorkspaces);
	request.AddBool(DS_HIDDEN, true);
	BMessage reply;
	if (fServer->Create(request, *fContent, BMessenger(this, this), &reply) != B_OK)
		return;
	int32 workspaces;
	if (reply.FindInt32(DS_WORKSPACES, &workspaces) == B_OK)
		fWorkspaces = (uint32)workspaces;
	// The outer desktop lays this window over what lies under it: its
	// pixels carry alpha (the buffers are still clear, so transparent).
	bool premultiplied = false;
	if (reply.FindBool(DS_PREMULTIPLIED, &premultiplied) == B_OK && premultiplied)
		fContent->SetPremultiplied(true);
}

// The window flags the server knows have the same values as ours.
uint32 BWindow::_ServerFlags() const
{
	uint32 known = 0;
	for (const auto& pair : kFlagPairs)
		known |= pair[1];
	return fFlags & known;
}

// #pragma mark - BWindow::Private

int32 BWindow::Private::ServerToken() const
{
	return fWindow->fServer->Token();
}

bool BWindow::Private::HasServer() const
{
	return fWindow->fServer->IsConnected();
}

BPrivate::ServerLink* BWindow::Private::Link() const
{
	return fWindow->fServer->Link();
}

void BWindow::Private::SendToServer(BMessage& request) const
{
	fWindow->fServer->Send(request);
}

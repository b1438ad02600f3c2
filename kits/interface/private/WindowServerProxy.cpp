// WindowServerProxy: requests about one window, over the team's link.

#include "WindowServerProxy.h"

#include <Window.h>

#include "ServerLink.h"
#include "ServerProtocol.h"
#include "WindowContent.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

namespace BPrivate {

namespace {

// Said once a team: every window of a team without a server has the same
// story.
std::atomic<bool> sNoServerReported(false);

}  // namespace

WindowServerProxy::WindowServerProxy(const BWindow& window) :
	fWindow(window),
	fLink(NULL),
	fToken(-1),
	fLost(false),
	fShown(false),
	fPendingMoves(0),
	fPendingResizes(0)
{
}

status_t WindowServerProxy::Create(BMessage& request, const WindowContent& content,
	const BMessenger& events, BMessage* reply)
{
	ServerLink* link = ServerLink::Default();
	status_t status = link->InitCheck();
	if (status != B_OK) {
		if (!sNoServerReported.exchange(true)) {
			fprintf(stderr, "%s: no display server (%s): windows are not shown\n",
				program_invocation_short_name, strerror(status));
		}
		return status;
	}

	const WindowBuffers& buffers = content.Buffers();
	if (buffers.IsValid())
		request.AddInt32(DS_STRIDE, buffers.Stride());
	status = link->Request(request, reply, buffers.FDs(), buffers.CountFDs());
	int32 token = -1;
	if (status == B_OK)
		status = reply->FindInt32(DS_WINDOW, &token);
	if (status != B_OK) {
		fprintf(stderr, "%s: window \"%s\": the display server does not show it: %s\n",
			program_invocation_short_name, fWindow.Title(), strerror(status));
		return status;
	}

	fLink = link;
	fToken = token;
	BMessenger target(events);
	link->SetEventHandler(token, [target](BMessage& event) { target.SendMessage(&event); });
	return B_OK;
}

void WindowServerProxy::Close(WindowContent& content)
{
	if (fToken < 0)
		return;
	ForgetHandOver(content);
	content.ForgetHandOver();
	fLink->RemoveEventHandler(fToken);
	if (!fLost) {
		BMessage request(DS_DELETE_WINDOW);
		Send(request);
	}
	fToken = -1;
}

void WindowServerProxy::Send(BMessage& request, const int* fds, int32 count)
{
	if (!IsConnected())
		return;
	_Address(request);
	status_t status = fLink->Send(request, fds, count);
	if (status != B_OK)
		_Lost(status);
}

status_t WindowServerProxy::Request(BMessage& request, BMessage* reply)
{
	if (!IsConnected())
		return B_NO_INIT;
	_Address(request);
	status_t status = fLink->Request(request, reply);
	if (status != B_OK && fLink->InitCheck() != B_OK)
		_Lost(status);
	return status;
}

void WindowServerProxy::SendBuffers(BMessage& request, const WindowContent& content)
{
	const WindowBuffers& buffers = content.Buffers();
	if (!buffers.IsValid() || !IsConnected())
		return;
	request.AddInt32(DS_BUFFER_WIDTH, buffers.Width());
	request.AddInt32(DS_BUFFER_HEIGHT, buffers.Height());
	request.AddInt32(DS_STRIDE, buffers.Stride());
	Send(request, buffers.FDs(), buffers.CountFDs());
}

void WindowServerProxy::HandOver(BMessage& request, WindowContent& content)
{
	if (!IsConnected() || !content.Buffers().IsValid())
		return;
	_Address(request);
	request.AddInt32(DS_BUFFER, content.Buffers().DrawingIndex());
	int32 serial;
	status_t status = fLink->Post(request, &serial);
	if (status != B_OK) {
		_Lost(status);
		return;
	}
	content.HandedOver(serial);
}

status_t WindowServerProxy::WaitForHandOver(WindowContent& content, bigtime_t timeout)
{
	status_t status = B_OK;
	if (fLink != NULL) {
		status = fLink->WaitForReply(content.PendingHandOver(), NULL, timeout);
		if (status == B_TIMED_OUT) {
			fprintf(stderr,
				"%s: window \"%s\": the display server takes no update; "
				"drawing on\n",
				program_invocation_short_name, fWindow.Title());
		}
	}
	content.Swap();
	return status == B_TIMED_OUT ? B_TIMED_OUT : B_OK;
}

void WindowServerProxy::ForgetHandOver(const WindowContent& content)
{
	if (content.PendingHandOver() != 0 && fLink != NULL)
		fLink->ForgetReply(content.PendingHandOver());
}

void WindowServerProxy::SetShown(bool shown)
{
	if (shown == fShown || (shown && !IsConnected()))
		return;
	BMessage request(DS_SHOW_WINDOW);
	request.AddBool(DS_HIDDEN, !shown);
	Send(request);
	fShown = shown;
}

void WindowServerProxy::_Address(BMessage& request) const
{
	request.RemoveName(DS_WINDOW);
	request.AddInt32(DS_WINDOW, fToken);
}

void WindowServerProxy::_Lost(status_t status)
{
	if (fLost)
		return;
	fLost = true;
	fLink->RemoveEventHandler(fToken);
	// A server that ends on purpose said so first: nothing went wrong.
	if (fLink->ServerQuitting())
		return;
	fprintf(stderr, "%s: window \"%s\": lost the display server (%s); it is no longer shown\n",
		program_invocation_short_name, fWindow.Title(), strerror(status));
}

bool WindowServerProxy::_Echoed(int32* pending)
{
	if (*pending > 0)
		(*pending)--;
	return *pending == 0;
}

}  // namespace BPrivate

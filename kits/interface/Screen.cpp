// BScreen and the workspace functions: questions to the display server over
// the team's ServerLink. Without a server they answer as a session without
// a screen: no valid screen, the default desktop colour, one workspace.

#include <Screen.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include "BitmapPrivate.h"
#include "ServerLink.h"
#include "ServerProtocol.h"

#include <unistd.h>

#include <vector>

using BPrivate::BitmapPrivate;
using BPrivate::ServerLink;

namespace {

const rgb_color kDefaultDesktopColor = {51, 102, 152, 255};

// The server's answer to a request, or the reason there is none.
status_t Ask(BMessage& request, BMessage* reply, std::vector<int>* fds = NULL)
{
	ServerLink* link = ServerLink::Default();
	if (link->InitCheck() != B_OK)
		return B_NO_INIT;
	return link->Request(request, reply, NULL, 0, fds);
}

status_t GetScreen(BMessage* reply)
{
	BMessage request(DS_GET_SCREEN);
	return Ask(request, reply);
}

void ReleaseCapture(void* bits, void* cookie)
{
	ServerLink::Buffer* buffer = static_cast<ServerLink::Buffer*>(cookie);
	ServerLink::ReleaseBuffer(buffer);
	delete buffer;
}

}  // namespace

BScreen::BScreen(screen_id id) : fID(id)
{
}

BScreen::~BScreen()
{
}

bool BScreen::IsValid()
{
	BMessage reply;
	return fID.id == B_MAIN_SCREEN_ID.id && GetScreen(&reply) == B_OK;
}

status_t BScreen::SetToNext()
{
	return B_ERROR;
}

BRect BScreen::Frame()
{
	BMessage reply;
	BRect frame;
	if (GetScreen(&reply) != B_OK || reply.FindRect(DS_FRAME, &frame) != B_OK)
		return BRect();
	return frame;
}

color_space BScreen::ColorSpace()
{
	BMessage reply;
	int32 space;
	if (GetScreen(&reply) != B_OK || reply.FindInt32(DS_COLOR_SPACE, &space) != B_OK)
		return B_NO_COLOR_SPACE;
	return (color_space)space;
}

screen_id BScreen::ID()
{
	return fID;
}

rgb_color BScreen::DesktopColor()
{
	return DesktopColor((uint32)current_workspace());
}

rgb_color BScreen::DesktopColor(uint32 workspace)
{
	BMessage request(DS_GET_DESKTOP_COLOR);
	request.AddInt32(DS_WORKSPACE, (int32)workspace);
	BMessage reply;
	rgb_color color;
	if (Ask(request, &reply) != B_OK || reply.FindColor(DS_COLOR, 0, &color) != B_OK)
		return kDefaultDesktopColor;
	return color;
}

void BScreen::SetDesktopColor(rgb_color color, bool makeDefault)
{
	SetDesktopColor(color, (uint32)current_workspace(), makeDefault);
}

void BScreen::SetDesktopColor(rgb_color color, uint32 workspace, bool makeDefault)
{
	// Without a server there is nowhere to keep the colour.
	BMessage request(DS_SET_DESKTOP_COLOR);
	request.AddInt32(DS_WORKSPACE, (int32)workspace);
	request.AddColor(DS_COLOR, color);
	request.AddBool(DS_MAKE_DEFAULT, makeDefault);
	BMessage reply;
	Ask(request, &reply);
}

status_t BScreen::GetBitmap(BBitmap** bitmap, bool drawCursor, BRect* bounds)
{
	if (bitmap == NULL)
		return B_BAD_VALUE;
	*bitmap = NULL;

	// The server draws no arrow (the outer desktop does, or nobody); what it
	// draws of the pointer is the image of a drag.
	BMessage request(DS_CAPTURE);
	request.AddBool(DS_WITH_POINTER, drawCursor);
	if (bounds != NULL) {
		BRect screen = Frame();
		if (!screen.IsValid())
			return B_NO_INIT;
		if (!bounds->IsValid() || !screen.Contains(*bounds))
			return B_ERROR;
		request.AddRect(DS_RECT, *bounds);
	}
	BMessage reply;
	std::vector<int> fds;
	status_t status = Ask(request, &reply, &fds);
	int32 width, height, stride;
	if (status == B_OK
		&& (fds.size() != 1 || reply.FindInt32(DS_BUFFER_WIDTH, &width) != B_OK
			|| reply.FindInt32(DS_BUFFER_HEIGHT, &height) != B_OK
			|| reply.FindInt32(DS_STRIDE, &stride) != B_OK))
		status = B_BAD_REPLY;
	if (status != B_OK) {
		for (int fd : fds)
			close(fd);
		return status == B_BAD_VALUE && bounds != NULL ? B_ERROR : status;
	}

	ServerLink::Buffer* buffer = new ServerLink::Buffer();
	status = ServerLink::MapBuffer(fds[0], width, height, stride, buffer);
	if (status != B_OK) {
		delete buffer;
		return status;
	}
	BBitmap* capture = BitmapPrivate::Wrap(BRect(0, 0, width - 1, height - 1), B_RGB32,
		buffer->bits, buffer->stride, ReleaseCapture, buffer);
	// The bitmap owns the mapping from here on, valid or not.
	if ((status = capture->InitCheck()) != B_OK) {
		delete capture;
		return status;
	}
	// Under a native presentation a capture keeps the alpha of a desktop
	// that lets what lies under it show.
	bool premultiplied = false;
	if (reply.FindBool(DS_PREMULTIPLIED, &premultiplied) == B_OK)
		BitmapPrivate::SetPremultiplied(capture, premultiplied);
	*bitmap = capture;
	return B_OK;
}

status_t get_click_speed(bigtime_t* interval)
{
	if (interval == NULL)
		return B_BAD_VALUE;
	*interval = 500000;
	BMessage reply;
	status_t status = GetScreen(&reply);
	if (status == B_OK)
		status = reply.FindInt64(DS_CLICK_INTERVAL, interval);
	return status;
}

// #pragma mark - workspaces

int32 current_workspace()
{
	BMessage reply;
	int32 workspace;
	if (GetScreen(&reply) != B_OK || reply.FindInt32(DS_WORKSPACE, &workspace) != B_OK)
		return 0;
	return workspace;
}

int32 count_workspaces()
{
	BMessage reply;
	int32 count;
	if (GetScreen(&reply) != B_OK || reply.FindInt32(DS_COUNT, &count) != B_OK)
		return 1;
	return count;
}

void activate_workspace(int32 workspace)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return;
	BMessage request(DS_ACTIVATE_WORKSPACE);
	request.AddInt32(DS_WORKSPACE, workspace);
	BMessage reply;
	Ask(request, &reply);
}

// BView: starting a drag and drop session. The display server carries the
// message and the image with the pointer and delivers the message where the
// buttons are released (the window's side is in WindowEvents.cpp).

#include <View.h>

#include <Bitmap.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "ServerLink.h"
#include "ServerProtocol.h"
#include "WindowPrivate.h"

#include <string.h>
#include <unistd.h>

#include <memory>

using BPrivate::ServerLink;

namespace {

// The magic colour's bytes in memory (B, G, R): B_TRANSPARENT_MAGIC_RGBA32.
const uint8 kMagicBlue = 0x77;
const uint8 kMagicGreen = 0x74;
const uint8 kMagicRed = 0x77;

// Sends the request that starts the session, with the message's copy
// flattened beside it (its return address in its header) and, when
// imageFD is not -1, the image's pixels.
status_t StartDrag(BView* view, const BMessage* message, BHandler* replyTo, BMessage& request,
	int imageFD)
{
	BWindow* window = view->Window();
	if (window == NULL)
		return B_NO_INIT;
	BWindow::Private access(window);
	ServerLink* link = access.Link();
	if (link == NULL)
		return B_NO_INIT;
	BPoint where;
	uint32 buttons = 0;
	view->GetMouse(&where, &buttons);
	if (buttons == 0)
		return B_NOT_ALLOWED;
	BHandler* target = replyTo != NULL ? replyTo : view;
	if (target->Looper() == NULL)
		return B_BAD_HANDLER;

	BMessage copy(*message);
	copy.RemoveName("buttons");
	copy.AddInt32("buttons", (int32)buttons);
	BMessenger returnAddress(target, target->Looper());
	BMessenger::Private address(returnAddress);
	BMessage::Private(&copy).SetReply(address.Team(), address.Port(), address.Token(),
		address.IsPreferredTarget());

	int dataFD = -1;
	int64 size = 0;
	status_t status = ServerLink::CreateSealedMessage(copy, &dataFD, &size);
	if (status != B_OK)
		return status;
	request.AddInt32(DS_WINDOW, access.ServerToken());
	request.AddInt64(DS_DATA_SIZE, size);
	int fds[2] = {dataFD, imageFD};
	status = link->Request(request, NULL, fds, imageFD >= 0 ? 2 : 1);
	close(dataFD);
	return status;
}

}  // namespace

status_t BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo)
{
	if (message == NULL || !dragRect.IsValid())
		return B_BAD_VALUE;
	BPoint pointer;
	GetMouse(&pointer, NULL);
	BMessage request(DS_START_DRAG);
	request.AddRect(DS_RECT, dragRect);
	request.AddPoint(DS_DRAG_OFFSET, pointer - dragRect.LeftTop());
	return StartDrag(this, message, replyTo, request, -1);
}

status_t BView::DragMessage(BMessage* message, BBitmap* image, BPoint offset, BHandler* replyTo)
{
	return DragMessage(message, image, B_OP_COPY, offset, replyTo);
}

status_t BView::DragMessage(BMessage* message, BBitmap* image, drawing_mode dragMode,
	BPoint offset, BHandler* replyTo)
{
	std::unique_ptr<BBitmap> owned(image);
	if (message == NULL || image == NULL || !image->IsValid())
		return B_BAD_VALUE;
	BRect bounds = image->Bounds();
	int32 width = bounds.IntegerWidth() + 1;
	int32 height = bounds.IntegerHeight() + 1;
	ServerLink::Buffer buffer;
	status_t status = ServerLink::CreateBuffer(width, height, &buffer);
	if (status != B_OK)
		return status;

	// The server takes straight alpha: each mode's transparency becomes it.
	bool hasAlpha = image->ColorSpace() == B_RGBA32;
	for (int32 y = 0; y < height; y++) {
		const uint8* source = (const uint8*)image->Bits() + (size_t)y * image->BytesPerRow();
		uint8* destination = (uint8*)buffer.bits + (size_t)y * buffer.stride;
		for (int32 x = 0; x < width; x++, source += 4, destination += 4) {
			uint8 alpha = 255;
			if (dragMode == B_OP_ALPHA && hasAlpha)
				alpha = source[3];
			else if (dragMode == B_OP_OVER
				&& ((source[0] == kMagicBlue && source[1] == kMagicGreen
						&& source[2] == kMagicRed)
					|| (hasAlpha && source[3] == 0)))
				alpha = 0;
			memcpy(destination, source, 3);
			destination[3] = alpha;
		}
	}

	BMessage request(DS_START_DRAG);
	request.AddInt32(DS_BUFFER_WIDTH, width);
	request.AddInt32(DS_BUFFER_HEIGHT, height);
	request.AddInt32(DS_STRIDE, buffer.stride);
	request.AddPoint(DS_DRAG_OFFSET, offset);
	status = StartDrag(this, message, replyTo, request, buffer.fd);
	ServerLink::ReleaseBuffer(&buffer);
	return status;
}

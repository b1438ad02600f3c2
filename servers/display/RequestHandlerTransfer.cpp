// RequestHandler: the requests that carry data beside their frame, drag and
// drop sessions and the clipboards.
#include "RequestHandler.h"

#include "ClientConnection.h"
#include "Desktop.h"
#include "DragImage.h"
#include "PixelBuffer.h"
#include "SharedData.h"

#include <Message.h>
#include <Messenger.h>
#include <ServerProtocol.h>

#include <math.h>
#include <unistd.h>

#include <memory>

static int TakeFD(std::vector<int>& fds, size_t index)
{
	// Gives -1 both for an index past the end and for a slot already taken. A taken slot is
	// marked, so the descriptor has one owner and the caller of Handle() won't close it too.
	if (index >= fds.size())
		return -1;
	int fd = fds[index];
	fds[index] = -1;
	return fd;
}

// Shared data of the request's first descriptor, announced with
// DS_DATA_SIZE.
static status_t ReadData(const BMessage& request, std::vector<int>& fds, size_t limit,
	SharedData** data)
{
	*data = NULL;
	int64 size;
	if (request.FindInt64(DS_DATA_SIZE, &size) != B_OK || size < 1)
		return B_BAD_VALUE;
	// Size and limit are tested before the descriptor is taken, so on these errors it is still in
	// fds for the caller to close. The cast is sound because size is at least 1 here.
	if ((uint64)size > limit)
		return B_NO_MEMORY;
	int fd = TakeFD(fds, 0);
	if (fd < 0)
		return B_BAD_VALUE;
	return SharedData::Adopt(fd, size, limit, data);
}

// The same, for data that must be a flattened message.
static status_t ReadMessageData(const BMessage& request, std::vector<int>& fds, size_t limit,
	SharedData** data)
{
	status_t status = ReadData(request, fds, limit, data);
	if (status != B_OK)
		return status;
	BMessage check;
	// Decoded into a throwaway message purely as a test; on success the caller gets the flattened
	// bytes as they came.
	if (check.Unflatten((const char*)(*data)->Bytes(), (ssize_t)(*data)->Size()) != B_OK) {
		delete *data;
		*data = NULL;
		return B_BAD_DATA;
	}
	return B_OK;
}

static bool ValidSize(float value)
{
	// Zero is allowed because a BRect of width 0 covers one pixel. _StartDrag() adds that one, so
	// a width of 9 makes an outline 10 pixels wide.
	return isfinite(value) && value >= 0 && value < (float)DS_MAX_DIMENSION;
}

status_t RequestHandler::_StartDrag(ClientConnection* client, const BMessage& request,
	std::vector<int>& fds)
{
	int32 window;
	BPoint offset;
	if (request.FindInt32(DS_WINDOW, &window) != B_OK
		|| request.FindPoint(DS_DRAG_OFFSET, &offset) != B_OK)
		return B_BAD_VALUE;

	// The image first: the message's descriptor is the first one.
	DragImage* image = NULL;
	int32 width, height, stride;
	status_t status;
	// DS_BUFFER_WIDTH decides the form of the image: with it, the pixels come in the second
	// descriptor; without it, DS_RECT gives the size of a plain outline.
	if (request.FindInt32(DS_BUFFER_WIDTH, &width) == B_OK) {
		if (request.FindInt32(DS_BUFFER_HEIGHT, &height) != B_OK
			|| request.FindInt32(DS_STRIDE, &stride) != B_OK)
			return B_BAD_VALUE;
		int fd = TakeFD(fds, 1);
		if (fd < 0)
			return B_BAD_VALUE;
		PixelBuffer* pixels = NULL;
		status = PixelBuffer::MapClientBuffer(fd, width, height, stride, &pixels);
		if (status != B_OK)
			return status;
		status = DragImage::FromPixels(pixels->Bits(), width, height, stride, offset, &image);
		// The mapping is dropped whether or not the image was made, so the image can't depend on
		// the client's pixels afterwards.
		delete pixels;
	} else {
		BRect rect;
		if (request.FindRect(DS_RECT, &rect) != B_OK || !rect.IsValid()
			|| !ValidSize(rect.Width()) || !ValidSize(rect.Height()))
			return B_BAD_VALUE;
		status = DragImage::Outline(rect.IntegerWidth() + 1, rect.IntegerHeight() + 1, offset,
			&image);
	}
	if (status != B_OK)
		return status;
	// Frees the image if reading the message fails below; release() passes it to the desktop with
	// the call that starts the drag.
	std::unique_ptr<DragImage> ownedImage(image);

	SharedData* message = NULL;
	status = ReadMessageData(request, fds, DS_MAX_DRAG_DATA, &message);
	if (status != B_OK)
		return status;
	return fDesktop.StartDrag(client->ID(), window, message, ownedImage.release());
}

status_t RequestHandler::_GetClipboard(const BMessage& request, BMessage* reply, int* fd)
{
	const char* name = NULL;
	bool countOnly = false;
	status_t status = request.FindBool(DS_COUNT_ONLY, &countOnly);
	if (request.FindString(DS_NAME, &name) != B_OK
		|| (status != B_OK && status != B_NAME_NOT_FOUND))
		return B_BAD_VALUE;
	const SharedData* data = NULL;
	uint32 count = 0;
	BMessenger source;
	status = fClipboards.Get(name, &data, &count, &source);
	if (status != B_OK)
		return status;
	reply->AddInt32(DS_COUNT, (int32)count);
	// A source without a team is left out, so the client finds no DS_SOURCE field.
	if (source.Team() >= 0)
		reply->AddMessenger(DS_SOURCE, source);
	// Stops before the size and the descriptor, for a client that only wants to see whether the
	// count has changed.
	if (countOnly)
		return B_OK;
	reply->AddInt64(DS_DATA_SIZE, data != NULL ? (int64)data->Size() : 0);
	// The store keeps its data, and the reply gets a duplicate that Handle() closes after queuing.
	// A clipboard without data is answered with size 0 and no descriptor.
	if (data != NULL) {
		*fd = dup(data->FD());
		if (*fd < 0)
			return B_NO_MORE_FDS;
	}
	return B_OK;
}

status_t RequestHandler::_SetClipboard(const BMessage& request, std::vector<int>& fds,
	BMessage* reply)
{
	const char* name = NULL;
	int64 size;
	// Unlike ReadData(), this accepts size 0: no descriptor is then needed and the store is given
	// NULL as data.
	if (request.FindString(DS_NAME, &name) != B_OK
		|| request.FindInt64(DS_DATA_SIZE, &size) != B_OK || size < 0)
		return B_BAD_VALUE;
	BMessenger source;
	status_t status = request.FindMessenger(DS_SOURCE, &source);
	if (status != B_OK && status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	int32 expected;
	status = request.FindInt32(DS_COUNT, &expected);
	if (status != B_OK && status != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	// Remembers whether DS_COUNT was sent, since status is reused below. Without it the store gets
	// NULL and has no count to compare.
	bool checkCount = status == B_OK;

	// The store checks that the data is a message as it decodes it.
	SharedData* data = NULL;
	if (size > 0) {
		status = ReadData(request, fds, DS_MAX_CLIPBOARD_DATA, &data);
		if (status != B_OK)
			return status;
	}
	uint32 expectedCount = (uint32)expected;
	uint32 count = 0;
	status = fClipboards.Set(name, data, source, checkCount ? &expectedCount : NULL, &count);
	// Reports the store's count after a successful change, which the client can send as DS_COUNT
	// with its next one.
	if (status == B_OK)
		reply->AddInt32(DS_COUNT, (int32)count);
	return status;
}

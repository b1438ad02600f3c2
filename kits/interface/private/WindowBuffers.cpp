// WindowBuffers: the two shared buffers of a window's content.

#include "WindowBuffers.h"

#include <string.h>

#include <algorithm>

namespace BPrivate {

WindowBuffers::WindowBuffers() :
	fDescriptors{-1, -1},
	fDrawing(1),
	fPendingSerial(0),
	fPremultiplied(false)
{
}

WindowBuffers::~WindowBuffers()
{
	Release();
}

status_t WindowBuffers::Resize(int32 width, int32 height)
{
	ServerLink::Buffer made[2];
	status_t status = B_OK;
	for (int32 i = 0; i < 2 && status == B_OK; i++)
		status = ServerLink::CreateBuffer(width, height, &made[i]);
	if (status != B_OK) {
		for (ServerLink::Buffer& buffer : made)
			ServerLink::ReleaseBuffer(&buffer);
		Release();
		return status;
	}
	if (IsValid()) {
		const ServerLink::Buffer& newest = fBuffers[fDrawing];
		int32 rows = std::min(height, newest.height);
		size_t bytes = (size_t)std::min(width, newest.width) * 4;
		for (ServerLink::Buffer& buffer : made) {
			for (int32 y = 0; y < rows; y++) {
				memcpy((uint8*)buffer.bits + (size_t)y * buffer.stride,
					(const uint8*)newest.bits + (size_t)y * newest.stride, bytes);
			}
		}
	}
	Release();
	for (int32 i = 0; i < 2; i++) {
		fBuffers[i] = made[i];
		fDescriptors[i] = made[i].fd;
	}
	fDrawing = 1;
	return B_OK;
}

void WindowBuffers::Release()
{
	for (int32 i = 0; i < 2; i++) {
		ServerLink::ReleaseBuffer(&fBuffers[i]);
		fDescriptors[i] = -1;
	}
	fLacking.MakeEmpty();
	fPendingSerial = 0;
	fDrawing = 1;
}

Surface WindowBuffers::Drawing() const
{
	const ServerLink::Buffer& buffer = fBuffers[fDrawing];
	if (buffer.bits == NULL)
		return Surface();
	Surface surface(buffer.bits, buffer.width, buffer.height, buffer.stride, B_RGB32);
	surface.premultiplied = fPremultiplied;
	return surface;
}

void WindowBuffers::HandedOver(const Region& damage, int32 serial)
{
	fLacking = damage;
	fPendingSerial = serial;
}

void WindowBuffers::Swap()
{
	fPendingSerial = 0;
	if (!IsValid())
		return;
	const ServerLink::Buffer& source = fBuffers[fDrawing];
	fDrawing = 1 - fDrawing;
	ServerLink::Buffer& target = fBuffers[fDrawing];
	Region lacking(std::move(fLacking));
	fLacking.MakeEmpty();
	lacking.IntersectWith(IntRect{0, 0, target.width, target.height});
	for (int32 i = 0; i < lacking.CountRects(); i++) {
		IntRect rect = lacking.RectAt(i);
		size_t bytes = (size_t)rect.Width() * 4;
		for (int32 y = rect.top; y < rect.bottom; y++) {
			memcpy((uint8*)target.bits + (size_t)y * target.stride + (size_t)rect.left * 4,
				(const uint8*)source.bits + (size_t)y * source.stride + (size_t)rect.left * 4,
				bytes);
		}
	}
}

}  // namespace BPrivate

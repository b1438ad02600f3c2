#include "HeadlessBackend.h"

#include "PixelBuffer.h"

HeadlessBackend::HeadlessBackend() : fWidth(0), fHeight(0), fFrames(0)
{
}

status_t HeadlessBackend::Init(const BackendOptions& options)
{
	if (options.width <= 0 || options.height <= 0 || options.width > PixelBuffer::kMaxDimension
		|| options.height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;
	fWidth = options.width;
	fHeight = options.height;
	return B_OK;
}

void HeadlessBackend::Present(const PixelBuffer& screen, const Region& damage)
{
	fFrames++;
}

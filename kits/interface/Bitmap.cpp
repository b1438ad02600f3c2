// BBitmap: pixels on the heap, or on a buffer handed over by the kit.

#include <Bitmap.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The largest bitmap side, in pixels.
const int32 kMaximumSide = 16384;

void FreeBits(void* bits, void* cookie)
{
	free(bits);
}

bool IsSupported(color_space colorSpace)
{
	return colorSpace == B_RGB32 || colorSpace == B_RGBA32;
}

// Copies count pixels from source (possibly unaligned) to target, giving
// B_RGB32 pixels full alpha when the target has alpha.
void CopyPixels(uint8* target, color_space targetSpace, const uint8* source,
	color_space sourceSpace, int32 count)
{
	memcpy(target, source, (size_t)count * 4);
	if (targetSpace == B_RGBA32 && sourceSpace == B_RGB32) {
		for (int32 i = 0; i < count; i++)
			target[i * 4 + 3] = 255;
	}
}

}  // namespace

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews,
	bool needsContiguous) :
	fColorSpace(colorSpace),
	fWidth(0),
	fHeight(0),
	fBytesPerRow(0),
	fBits(NULL),
	fRelease(NULL),
	fReleaseCookie(NULL),
	fInitStatus(B_NO_INIT),
	fPremultiplied(false)
{
	fInitStatus = SetSize(bounds, colorSpace);
	if (fInitStatus == B_OK && acceptsViews)
		fInitStatus = B_UNSUPPORTED;
	if (fInitStatus != B_OK)
		return;

	fBits = calloc((size_t)fBytesPerRow, (size_t)fHeight);
	if (fBits == NULL) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	fRelease = FreeBits;
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, void* bits, int32 bytesPerRow,
	ReleaseHook release, void* cookie) :
	fColorSpace(colorSpace),
	fWidth(0),
	fHeight(0),
	fBytesPerRow(0),
	fBits(bits),
	fRelease(release),
	fReleaseCookie(cookie),
	fInitStatus(B_NO_INIT),
	fPremultiplied(false)
{
	fInitStatus = SetSize(bounds, colorSpace);
	if (fInitStatus == B_OK
		&& (bits == NULL || bytesPerRow < fWidth * 4 || bytesPerRow % 4 != 0)) {
		fInitStatus = B_BAD_VALUE;
	}
	if (fInitStatus == B_OK)
		fBytesPerRow = bytesPerRow;
}

BBitmap::~BBitmap()
{
	if (fBits != NULL && fRelease != NULL)
		fRelease(fBits, fReleaseCookie);
}

status_t BBitmap::SetSize(BRect bounds, color_space colorSpace)
{
	if (!IsSupported(colorSpace))
		return B_BAD_VALUE;
	float width = bounds.right - bounds.left;
	float height = bounds.bottom - bounds.top;
	// The comparisons also fail for NaN.
	if (!(width >= 0 && height >= 0 && ceilf(width) <= kMaximumSide - 1
			&& ceilf(height) <= kMaximumSide - 1)) {
		return B_BAD_VALUE;
	}
	fWidth = bounds.IntegerWidth() + 1;
	fHeight = bounds.IntegerHeight() + 1;
	fBytesPerRow = fWidth * 4;
	return B_OK;
}

BRect BBitmap::Bounds() const
{
	if (!IsValid())
		return BRect();
	return BRect(0, 0, fWidth - 1, fHeight - 1);
}

int32 BBitmap::BitsLength() const
{
	if (!IsValid())
		return 0;
	return fBytesPerRow * fHeight;
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
	color_space colorSpace)
{
	if (!IsValid())
		return B_NO_INIT;
	if (data == NULL || length < 0 || offset < 0 || !IsSupported(colorSpace))
		return B_BAD_VALUE;
	if (bytesPerRow < 0)
		bytesPerRow = fWidth * 4;
	if (bytesPerRow < 4 || offset >= BitsLength() || offset % 4 != 0
		|| (offset % fBytesPerRow) / 4 >= fWidth) {
		return B_BAD_VALUE;
	}

	int32 column = (offset % fBytesPerRow) / 4;
	int32 row = offset / fBytesPerRow;
	const uint8* source = (const uint8*)data;
	int64 remaining = length;
	while (remaining >= 4 && row < fHeight) {
		int64 rowBytes = remaining < bytesPerRow ? remaining : bytesPerRow;
		int32 count = (int32)(rowBytes / 4);
		if (count > fWidth - column)
			count = fWidth - column;
		CopyPixels((uint8*)fBits + (size_t)row * fBytesPerRow + (size_t)column * 4, fColorSpace,
			source, colorSpace, count);
		if (remaining <= bytesPerRow)
			break;
		source += bytesPerRow;
		remaining -= bytesPerRow;
		row++;
	}
	return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* bitmap)
{
	if (!IsValid())
		return B_NO_INIT;
	if (bitmap == NULL || !bitmap->IsValid() || bitmap->fWidth != fWidth
		|| bitmap->fHeight != fHeight) {
		return B_BAD_VALUE;
	}
	for (int32 row = 0; row < fHeight; row++) {
		CopyPixels((uint8*)fBits + (size_t)row * fBytesPerRow, fColorSpace,
			(const uint8*)bitmap->fBits + (size_t)row * bitmap->fBytesPerRow,
			bitmap->fColorSpace, fWidth);
	}
	return B_OK;
}

// BDragger: dragging the replicant away, with an image of it taken from the
// window's pixels, and what a trash's answer does.

#include <Dragger.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Bitmap.h>
#include <Looper.h>
#include <Message.h>
#include <Window.h>

#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// The image of a dragged replicant lets what is under it show through.
const uint8 kDragImageAlpha = 176;
// The largest drag image, transparent margin included (64 MiB of pixels);
// a larger view is dragged as an outline.
const int64 kMaxImagePixels = 16 * 1024 * 1024;

}  // namespace

// Drags what the dragger stands for away: its archive, with an image of it
// taken from the window's pixels.
void BDragger::_Drag()
{
	if (fTarget == NULL)
		return;
	BMessage archive;
	status_t status;
	BView* dragged = fTarget;
	if (fRelation == TARGET_IS_CHILD) {
		status = Archive(&archive, true);
		dragged = this;
	} else {
		status = fTarget->Archive(&archive, true);
		BMessage widget;
		if (status == B_OK && fRelation == TARGET_IS_SIBLING
			&& (status = Archive(&widget, true)) == B_OK)
			status = archive.AddMessage("__widget", &widget);
	}
	if (status != B_OK) {
		fprintf(stderr, "%s: dragger: cannot archive \"%s\": %s\n",
			program_invocation_short_name, fTarget->Name() != NULL ? fTarget->Name() : "",
			strerror(status));
		return;
	}
	archive.what = B_ARCHIVED_OBJECT;
	archive.AddInt32("be:actions", B_TRASH_TARGET);

	// The offset is taken from the dragged view's own top-left, wherever it
	// lies, so that a drop moves it by the pointer's movement even when part
	// of it is off the window.
	BRect frame = BView::Private(dragged).FrameInWindow();
	BBitmap* image = _ImageOf(frame);
	if (image != NULL) {
		BPoint offset(floorf(fPressInWindow.x - frame.left),
			floorf(fPressInWindow.y - frame.top));
		status = DragMessage(&archive, image, B_OP_ALPHA, offset, this);
	} else {
		BRect outline = frame.OffsetByCopy(-BView::Private(this).OffsetInWindow());
		status = DragMessage(&archive, outline, this);
	}
	if (status != B_OK)
		fprintf(stderr, "%s: dragger: cannot drag \"%s\": %s\n", program_invocation_short_name,
			fTarget->Name(), strerror(status));
}

// A translucent copy of the window's pixels in frame (window coordinates),
// the image's top-left at the frame's: what lies left of or above the window
// is transparent, what lies right of or below it is left out. NULL when no
// pixel of the frame is in the window, or when the transparent margin would
// make the image larger than kMaxImagePixels.
BBitmap* BDragger::_ImageOf(BRect frame) const
{
	BPrivate::Surface content = BWindow::Private(Window()).Content();
	if (!content.IsValid() || !frame.IsValid())
		return NULL;
	int64 left = (int64)floor(frame.left + 0.5);
	int64 top = (int64)floor(frame.top + 0.5);
	int64 right = std::min((int64)floor(frame.right + 0.5), (int64)content.width - 1);
	int64 bottom = std::min((int64)floor(frame.bottom + 0.5), (int64)content.height - 1);
	if (right < std::max(left, (int64)0) || bottom < std::max(top, (int64)0))
		return NULL;
	int64 width = right - left + 1;
	int64 height = bottom - top + 1;
	if (width * height > kMaxImagePixels)
		return NULL;
	BBitmap* image = new BBitmap(BRect(0, 0, width - 1, height - 1), B_RGBA32);
	if (image->InitCheck() != B_OK) {
		delete image;
		return NULL;
	}
	// The columns and rows of the image that lie left of or above the window.
	int64 margin = std::max(-left, (int64)0);
	for (int64 y = 0; y < height; y++) {
		uint32* row = (uint32*)((uint8*)image->Bits() + (size_t)y * image->BytesPerRow());
		if (top + y < 0) {
			memset(row, 0, (size_t)width * 4);
			continue;
		}
		memset(row, 0, (size_t)margin * 4);
		const uint32* source = content.Row((int32)(top + y)) + left + margin;
		for (int64 x = margin; x < width; x++, source++) {
			if (!content.IsPremultiplied()) {
				row[x] = (*source & 0x00ffffff) | ((uint32)kDragImageAlpha << 24);
				continue;
			}
			// A window laid over what lies under it (the Desktop in notes
			// mode): its own alpha, made straight, weighs the image's.
			uint32 alpha = *source >> 24;
			if (alpha == 0) {
				row[x] = 0;
				continue;
			}
			uint32 pixel = (alpha * kDragImageAlpha + 127) / 255 << 24;
			for (int shift = 0; shift < 24; shift += 8) {
				uint32 channel = ((*source >> shift) & 0xff) * 255 / alpha;
				pixel |= (channel > 255 ? 255 : channel) << shift;
			}
			row[x] = pixel;
		}
	}
	return image;
}

void BDragger::_Trashed()
{
	BHandler* shelf = Shelf();
	if (shelf != NULL && shelf->Looper() != NULL && fTarget != NULL) {
		BMessage remove(BPrivate::kDeleteReplicant);
		remove.AddPointer("_target", fTarget);
		shelf->Looper()->PostMessage(&remove, shelf);
		return;
	}
	BAlert* alert = new BAlert("Warning",
		"Can't delete this replicant from its original application. Life goes on.", "OK", NULL,
		NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(NULL);
}

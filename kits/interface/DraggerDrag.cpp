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

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace {

// The image of a dragged replicant lets what is under it show through.
const uint8 kDragImageAlpha = 176;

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
		fprintf(stderr, "dragger: cannot archive \"%s\": %s\n",
			fTarget->Name() != NULL ? fTarget->Name() : "", strerror(status));
		return;
	}
	archive.what = B_ARCHIVED_OBJECT;
	archive.AddInt32("be:actions", B_TRASH_TARGET);

	BRect frame = BView::Private(dragged).FrameInWindow() & Window()->Bounds();
	BBitmap* image = _ImageOf(frame);
	if (image != NULL) {
		BPoint offset(floorf(fPressInWindow.x - frame.left),
			floorf(fPressInWindow.y - frame.top));
		status = DragMessage(&archive, image, B_OP_ALPHA, offset, this);
	} else
		status = DragMessage(&archive, ConvertFromParent(dragged->Frame()), this);
	if (status != B_OK)
		fprintf(stderr, "dragger: cannot drag \"%s\": %s\n", fTarget->Name(),
			strerror(status));
}

// A translucent copy of the window's pixels in frame (window coordinates);
// NULL when there are none.
BBitmap* BDragger::_ImageOf(BRect frame) const
{
	BPrivate::Surface content = BWindow::Private(Window()).Content();
	if (!content.IsValid() || !frame.IsValid())
		return NULL;
	int32 left = (int32)floorf(frame.left + 0.5f);
	int32 top = (int32)floorf(frame.top + 0.5f);
	int32 right = std::min((int32)floorf(frame.right + 0.5f), content.width - 1);
	int32 bottom = std::min((int32)floorf(frame.bottom + 0.5f), content.height - 1);
	left = std::max(left, (int32)0);
	top = std::max(top, (int32)0);
	if (right < left || bottom < top)
		return NULL;
	BBitmap* image = new BBitmap(BRect(0, 0, right - left, bottom - top), B_RGBA32);
	if (image->InitCheck() != B_OK) {
		delete image;
		return NULL;
	}
	for (int32 y = top; y <= bottom; y++) {
		const uint32* source = content.Row(y) + left;
		uint32* row = (uint32*)((uint8*)image->Bits() + (size_t)(y - top) * image->BytesPerRow());
		for (int32 x = 0; x <= right - left; x++)
			row[x] = (source[x] & 0x00ffffff) | ((uint32)kDragImageAlpha << 24);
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
		"Can't delete this replicant from its original application. Life goes on.", "OK",
		NULL, NULL, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
	alert->Go(NULL);
}

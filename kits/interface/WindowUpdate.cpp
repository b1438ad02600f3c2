// BWindow: the update cycle (the invalid region drawn in one pass, parents
// before children), the damage sent to the display server, and the content
// buffer.

#include <Window.h>

#include <AppDefs.h>
#include <Message.h>
#include <OS.h>
#include <View.h>

#include "ServerLink.h"
#include "ServerProtocol.h"
#include "ViewPrivate.h"
#include "render/Painter.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>

using BPrivate::DrawState;
using BPrivate::PixelRect;
using BPrivate::Region;
using BPrivate::ServerLink;
using BPrivate::Surface;

namespace {

// More damage rectangles than this go to the server as their bounds.
const int32 kMaxDamageRects = 64;

}  // namespace

void BWindow::_InvalidateRegion(const Region& region)
{
	Region inside(region);
	inside.IntersectWith(PixelRect::Covering(Bounds()));
	if (inside.IsEmpty())
		return;
	fInvalid->Include(inside);
	_QueueUpdate();
}

// One _UPDATE_ message at a time waits in the queue; it draws what is invalid
// then and sends the damage.
void BWindow::_QueueUpdate()
{
	if (fUpdateQueued)
		return;
	BMessage update(_UPDATE_);
	if (PostMessage(&update, this) == B_OK)
		fUpdateQueued = true;
}

void BWindow::UpdateIfNeeded()
{
	if (find_thread(NULL) != Thread() || fUpdateRegion != NULL)
		return;
	_DrawPendingUpdate();
}

bool BWindow::NeedsUpdate() const
{
	return !fInvalid->IsEmpty();
}

void BWindow::_DrawPendingUpdate()
{
	fUpdateQueued = false;
	if (!fInvalid->IsEmpty() && fPainter->HasTarget()) {
		Region update(std::move(*fInvalid));
		fInvalid->MakeEmpty();
		DrawState eraser;
		fUpdateRegion = &update;
		_DrawView(fTopView, update, eraser);
		fUpdateRegion = NULL;
		fDrawingView = NULL;
		fDrawingClip = NULL;
		fDamage->Include(update);
	}
	_FlushDamage();
}

void BWindow::_DrawView(BView* view, const Region& update, DrawState& eraser)
{
	if (view->fHideCount > 0)
		return;
	BView::Private access(view);
	Region part = access.VisibleRegion();
	part.IntersectWith(update);
	BPoint offset = access.OffsetInWindow();

	if (!part.IsEmpty()) {
		if (view->fViewColor != B_TRANSPARENT_COLOR) {
			eraser.SetHighColor(view->fViewColor);
			fPainter->FillRegion(eraser, part);
		}
		if ((view->fFlags & B_WILL_DRAW) != 0) {
			PixelRect bounds = part.Bounds();
			BRect updateRect(bounds.left - offset.x, bounds.top - offset.y,
				bounds.right - offset.x, bounds.bottom - offset.y);
			fDrawingView = view;
			fDrawingClip = &part;
			view->Draw(updateRect);
			fDrawingView = NULL;
			fDrawingClip = NULL;
		}
	}

	BView* child = view->fFirstChild;
	while (child != NULL) {
		BView* next = child->fNextSibling;
		_DrawView(child, update, eraser);
		child = next;
	}

	const uint32 kDrawsOnChildren = B_WILL_DRAW | B_DRAW_ON_CHILDREN;
	if ((view->fFlags & kDrawsOnChildren) == kDrawsOnChildren && view->fWindow == this) {
		Region all = access.VisibleRegion(true);
		all.IntersectWith(update);
		if (!all.IsEmpty()) {
			PixelRect bounds = all.Bounds();
			BRect updateRect(bounds.left - offset.x, bounds.top - offset.y,
				bounds.right - offset.x, bounds.bottom - offset.y);
			fDrawingView = view;
			fDrawingClip = &all;
			view->DrawAfterChildren(updateRect);
			fDrawingView = NULL;
			fDrawingClip = NULL;
		}
	}
}

// Drawing outside an update: the pixels are in the buffer already; they go
// to the server once the current message is done.
void BWindow::_AddDamage(const Region& region)
{
	fDamage->Include(region);
	_QueueUpdate();
}

void BWindow::_FlushDamage()
{
	if (!fDamage->IsEmpty()) {
		if (fServerToken >= 0 && !fServerLost) {
			BMessage request(DS_INVALIDATE);
			int32 count = fDamage->CountRects();
			if (count > kMaxDamageRects) {
				PixelRect bounds = fDamage->Bounds();
				request.AddRect(DS_RECT, BRect(bounds.left, bounds.top, bounds.right,
					bounds.bottom));
			} else {
				for (int32 i = 0; i < count; i++) {
					PixelRect rect = fDamage->RectAt(i);
					request.AddRect(DS_RECT, BRect(rect.left, rect.top, rect.right,
						rect.bottom));
				}
			}
			_ServerSend(request);
		}
		fDamage->MakeEmpty();
	}
	// A window is shown on the screen once its content is there.
	if (fShowLevel == 0 && fServerHidden && fServerToken >= 0 && !fServerLost) {
		BMessage request(DS_SHOW_WINDOW);
		request.AddBool(DS_HIDDEN, false);
		_ServerSend(request);
		fServerHidden = false;
	}
}

void BWindow::Flush() const
{
	const_cast<BWindow*>(this)->_FlushDamage();
}

void BWindow::Sync() const
{
	Flush();
	if (fServerToken < 0 || fServerLost)
		return;
	BMessage request(DS_SYNC);
	const_cast<BWindow*>(this)->_ServerRequest(request, NULL);
}

// #pragma mark - the content buffer

// A new buffer of width x height pixels for the content, with what the old
// one held at its left-top; the painter draws into it from now on.
status_t BWindow::_CreateBuffer(int32 width, int32 height)
{
	ServerLink::Buffer buffer;
	status_t status = ServerLink::CreateBuffer(width, height, &buffer);
	if (status != B_OK) {
		fprintf(stderr, "%s: window \"%s\": no %d x %d content buffer: %s\n",
			program_invocation_short_name, Title(),
			(int)width, (int)height, strerror(status));
		_ReleaseBuffer();
		return status;
	}
	if (fBufferBits != NULL) {
		int32 rows = std::min(height, fBufferHeight);
		size_t bytes = (size_t)std::min(width, fBufferWidth) * 4;
		for (int32 y = 0; y < rows; y++) {
			memcpy((uint8*)buffer.bits + (size_t)y * buffer.stride,
				(uint8*)fBufferBits + (size_t)y * fBufferWidth * 4, bytes);
		}
	}
	_ReleaseBuffer();
	fBufferFD = buffer.fd;
	fBufferBits = buffer.bits;
	fBufferWidth = width;
	fBufferHeight = height;
	fPainter->SetTarget(Surface(fBufferBits, width, height, width * 4, B_RGB32));
	return B_OK;
}

void BWindow::_ReleaseBuffer()
{
	if (fPainter != NULL)
		fPainter->ClearTarget();
	ServerLink::Buffer buffer;
	buffer.fd = fBufferFD;
	buffer.width = fBufferWidth;
	buffer.height = fBufferHeight;
	buffer.stride = fBufferWidth * 4;
	buffer.bits = (uint32*)fBufferBits;
	ServerLink::ReleaseBuffer(&buffer);
	fBufferFD = -1;
	fBufferBits = NULL;
	fBufferWidth = 0;
	fBufferHeight = 0;
}

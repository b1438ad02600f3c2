// BWindow: the update cycle (the invalid region drawn in one pass, parents
// before children), the hand-over of what was drawn to the display server,
// and the content buffers.

#include <Window.h>

#include <AppDefs.h>
#include <Message.h>
#include <OS.h>
#include <View.h>

#include "ServerProtocol.h"
#include "ViewPrivate.h"
#include "WindowContent.h"
#include "WindowPrivate.h"
#include "WindowServerProxy.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <utility>

using BPrivate::DrawState;
using BPrivate::IntRect;
using BPrivate::Region;

namespace {

// More damage rectangles than this go to the server as their bounds.
const int32 kMaxDamageRects = 64;

// How long the window waits for the server to take a hand-over before it
// draws on regardless (the server is stuck; a torn frame beats a frozen
// window).
const bigtime_t kHandOverTimeout = 5000000;

}  // namespace

void BWindow::_InvalidateRegion(const Region& region)
{
	Region inside(region);
	inside.IntersectWith(IntRect::Covering(Bounds()));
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
	if (!fInvalid->IsEmpty() && fContent->CanDraw()) {
		_PrepareToDraw();
		Region update(std::move(*fInvalid));
		fInvalid->MakeEmpty();
		DrawState eraser;
		fUpdateRegion = &update;
		_DrawView(fTopView, update, eraser);
		fUpdateRegion = NULL;
		fDrawingView = NULL;
		fDrawingClip = NULL;
		fContent->AddDamage(update);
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
			fContent->Painter().FillRegion(eraser, part);
		}
		if ((view->fFlags & B_WILL_DRAW) != 0) {
			BRect updateRect = part.Bounds().ToBRect().OffsetByCopy(-offset.x, -offset.y);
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
			BRect updateRect = all.Bounds().ToBRect().OffsetByCopy(-offset.x, -offset.y);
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
	fContent->AddDamage(region);
	_QueueUpdate();
}

// Hands what was drawn over to the server, unless an update is being drawn:
// then the whole update goes when it is done.
void BWindow::_FlushDamage()
{
	if (fUpdateRegion != NULL)
		return;
	const Region& damage = fContent->Damage();
	if (!damage.IsEmpty()) {
		if (fServer->IsConnected()) {
			BMessage request(DS_INVALIDATE);
			int32 count = damage.CountRects();
			if (count > kMaxDamageRects) {
				request.AddRect(DS_RECT, damage.Bounds().ToBRect());
			} else {
				for (int32 i = 0; i < count; i++) {
					request.AddRect(DS_RECT, damage.RectAt(i).ToBRect());
				}
			}
			fServer->HandOver(request, *fContent);
		}
		fContent->ClearDamage();
	}
	// A window is shown on the screen once its content is there.
	if (fShowLevel == 0)
		fServer->SetShown(true);
}

void BWindow::Flush() const
{
	const_cast<BWindow*>(this)->_FlushDamage();
}

void BWindow::Sync() const
{
	Flush();
	if (!fServer->IsConnected())
		return;
	BMessage request(DS_SYNC);
	fServer->Request(request, NULL);
}

// #pragma mark - the content buffers

BPrivate::Surface BWindow::Private::Content() const
{
	return fWindow->fContent->Drawing();
}

// New buffers of width x height pixels for the content, with what the old
// ones held at their left-top; the painter draws into them from now on. The
// server gets them with the next request that attaches buffers.
status_t BWindow::_CreateBuffer(int32 width, int32 height)
{
	// The old buffers go: nothing waits for their hand-over any more.
	fServer->ForgetHandOver(*fContent);
	status_t status = fContent->Resize(width, height);
	if (status != B_OK) {
		fprintf(stderr, "%s: window \"%s\": no %d x %d content buffer: %s\n",
			program_invocation_short_name, Title(), (int)width, (int)height, strerror(status));
	}
	return status;
}

void BWindow::_ReleaseBuffer()
{
	fServer->ForgetHandOver(*fContent);
	fContent->Release();
}

// Before anything is drawn: if the buffer drawn into was handed over, waits
// until the server shows it (and so no longer reads the other one), then
// draws into the other one, brought up to date.
void BWindow::_PrepareToDraw()
{
	if (fContent->PendingHandOver() != 0)
		fServer->WaitForHandOver(*fContent, kHandOverTimeout);
}

// BWindow: construction and destruction, showing and quitting, geometry and
// the view tree.

#include <Window.h>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <OS.h>
#include <View.h>

#include "ApplicationPrivate.h"
#include "ServerProtocol.h"
#include "ViewPrivate.h"
#include "WindowContent.h"
#include "WindowServerProxy.h"

#include <math.h>
#include <string.h>

using BPrivate::IntRect;
using BPrivate::Region;

// SetLook(), SetFeel() and the constructors pass these numbers on without translating them, so the
// two sets of constants must agree; a mismatch stops the build.
static_assert((int32)B_DESKTOP_WINDOW_FEEL == (int32)DS_DESKTOP_WINDOW_FEEL,
	"the desktop feel is the server's");
static_assert((int32)B_FLOATING_WINDOW == (int32)DS_FLOATING_WINDOW, "window types");

namespace {

// Each edge is rounded by itself, so the size can change as well: left 10.4 and right 109.6 become
// 10 and 110, a width of 100 instead of 99.2.
BRect WholePixels(BRect frame)
{
	return BRect(roundf(frame.left), roundf(frame.top), roundf(frame.right),
		roundf(frame.bottom));
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	uint32 workspaces) :
	BLooper(title != NULL ? title : "")
{
	int32 look, feel;
	// An unknown type fills in the look and feel of a titled window instead of leaving them unset.
	if (!ds_look_and_feel_for_type(type, &look, &feel))
		ds_look_and_feel_for_type(B_TITLED_WINDOW, &look, &feel);
	_Init(frame, title, (window_look)look, (window_feel)feel, flags, workspaces);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32 workspaces) :
	BLooper(title != NULL ? title : "")
{
	_Init(frame, title, look, feel, flags, workspaces);
}

void BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel,
	uint32 flags, uint32 workspaces)
{
	// Has to come first: Bounds(), the top view and the buffer size are all worked out from
	// fFrame.
	fFrame = WholePixels(frame);
	fLook = look;
	fFeel = feel;
	fFlags = flags;
	fWorkspaces = workspaces;
	// A new window counts as hidden once, so a single Show() brings the level to 0.
	fShowLevel = 1;
	fShownOnce = false;
	fActive = false;
	fFocus = NULL;
	fMouseView = NULL;
	fLastMouseMovedView = NULL;
	fLastButtons = 0;
	fInvalid = new Region();
	fUpdateQueued = false;
	fUpdateRegion = NULL;
	fDrawingClip = NULL;
	fDrawingView = NULL;
	fContent = new BPrivate::WindowContent();
	fServer = new BPrivate::WindowServerProxy(*this);

	// Filters added to the window see what is sent to its views first.
	SetOwnFiltersSeeAllTargets(true);

	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL_SIDES, 0);
	fTopView->_Attach(this);
	fTopView->_CallAllAttached();

	// Edges are included, hence the + 1: (10, 10, 109, 59) needs 100 x 50 pixels. An invalid frame
	// gets no buffer here.
	if (fFrame.IsValid())
		_CreateBuffer(fFrame.IntegerWidth() + 1, fFrame.IntegerHeight() + 1);
	_ServerCreate();
	// Comes last, so that the window enters the team's list with all its fields set.
	BApplication::Private::AddWindow(this, this);
}

BWindow::~BWindow()
{
	// Quit() has already taken the window out of the list, so RemoveWindow() is called a second
	// time on that path.
	BApplication::Private::RemoveWindow(this);

	fTopView->_Detach();
	fTopView->_CallAllDetached();
	// Cleared after the detach calls and before the delete, so that no pointer to a view outlives
	// the tree, even one set while the views were being detached.
	fFocus = NULL;
	fMouseView = NULL;
	fLastMouseMovedView = NULL;
	fTopView->_ForgetWindow();
	delete fTopView;
	fTopView = NULL;

	// Close() still uses the content, so the proxy has to finish before the buffers and the
	// content go.
	fServer->Close(*fContent);
	_ReleaseBuffer();
	delete fServer;
	delete fContent;
	delete fInvalid;
}

// #pragma mark - life

void BWindow::Quit()
{
	// Out of the team's list at once, so that the application no longer
	// asks a window that is going.
	BApplication::Private::RemoveWindow(this);
	// Must be posted before BLooper::Quit(), which deletes the window and does not return when
	// called on the window's own thread.
	if ((fFlags & B_QUIT_ON_WINDOW_CLOSE) != 0 && be_app != NULL)
		be_app->PostMessage(B_QUIT_REQUESTED);
	BLooper::Quit();
}

void BWindow::Show()
{
	if (!Lock())
		return;
	// The level never drops below 0 here, so surplus Show() calls are not saved up against a later
	// Hide().
	if (fShowLevel > 0) {
		fShowLevel--;
		if (fShowLevel == 0) {
			// The server shows the window once its content is drawn
			// (_FlushDamage), so it never appears empty.
			_InvalidateRegion(Region(IntRect::Covering(Bounds())));
		}
	}
	// Depends on the first call, not on the level: after Hide() and then Show() on a new window
	// the level goes 1, 2, 1, so the thread runs while the window stays hidden.
	if (!fShownOnce) {
		fShownOnce = true;
		if (Run() >= 0) {
			BString name("w>");
			name << Title();
			rename_thread(Thread(), name.String());
		}
	}
	Unlock();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	fShowLevel++;
	// Only the step from shown to hidden concerns the server; deeper levels just count.
	if (fShowLevel == 1)
		fServer->SetShown(false);
	Unlock();
}

bool BWindow::IsHidden() const
{
	return fShowLevel > 0;
}

void BWindow::Activate(bool active)
{
	// fActive is left alone in both branches; it changes when B_WINDOW_ACTIVATED reaches
	// _HandleEvent(), which also calls the hooks.
	if (fServer->IsConnected()) {
		BMessage request(DS_ACTIVATE_WINDOW);
		request.AddBool(DS_ACTIVE, active);
		fServer->Send(request);
	} else if (active != fActive) {
		// Without a server the window is told at once.
		BMessage activated(B_WINDOW_ACTIVATED);
		activated.AddInt64("when", system_time());
		activated.AddBool("active", active);
		PostMessage(&activated, this);
	}
}

// #pragma mark - geometry

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

void BWindow::MoveTo(float x, float y)
{
	if (!Lock())
		return;
	x = roundf(x);
	y = roundf(y);
	// Compared after rounding, so moving a window at 10 to 10.3 sends nothing.
	if (x != fFrame.left || y != fFrame.top) {
		fFrame.OffsetTo(x, y);
		BMessage request(DS_MOVE_WINDOW);
		request.AddPoint(DS_WHERE, fFrame.LeftTop());
		if (fServer->IsConnected()) {
			// Noted before the request goes out, so that the proxy knows of the move when its echo
			// reaches _HandleMoved(). fFrame already holds the new position by then.
			fServer->AskedMove();
			fServer->Send(request);
		} else {
			// No server echoes the move: tell the window ourselves.
			BMessage moved(B_WINDOW_MOVED);
			moved.AddInt64("when", system_time());
			moved.AddPoint("where", fFrame.LeftTop());
			PostMessage(&moved, this);
		}
	}
	Unlock();
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void BWindow::ResizeTo(float width, float height)
{
	if (!Lock())
		return;
	// Width and height are one less than the pixel count, so 0 to DS_MAX_DIMENSION - 1 stands for
	// 1 to DS_MAX_DIMENSION pixels. 99.6 becomes 100, which is 101 pixels; a NaN ends up as 0.
	width = fminf(fmaxf(roundf(width), 0), DS_MAX_DIMENSION - 1);
	height = fminf(fmaxf(roundf(height), 0), DS_MAX_DIMENSION - 1);
	if (width != fFrame.Width() || height != fFrame.Height()) {
		// Makes the new buffers first, since SendBuffers() below hands them to the server.
		_Resized((int32)width + 1, (int32)height + 1);
		if (fServer->IsConnected() && fContent->Buffers().IsValid()) {
			BMessage request(DS_RESIZE_WINDOW);
			fServer->AskedResize();
			fServer->SendBuffers(request, *fContent);
		} else {
			// fFrame has the new size already, so when this message arrives _HandleResized() finds
			// nothing to rebuild and goes on to FrameResized().
			BMessage resized(B_WINDOW_RESIZED);
			resized.AddInt64("when", system_time());
			resized.AddInt32("width", (int32)width);
			resized.AddInt32("height", (int32)height);
			PostMessage(&resized, this);
		}
	}
	Unlock();
}

void BWindow::ResizeBy(float dWidth, float dHeight)
{
	ResizeTo(fFrame.Width() + dWidth, fFrame.Height() + dHeight);
}

// The content is now width x height pixels: a new buffer (keeping what the
// old one showed), the top view resized, everything to be redrawn.
void BWindow::_Resized(int32 width, int32 height)
{
	// The frame changes before the rest because the top view's size and the invalid region are
	// read from it. With left at 10, 100 pixels put the right edge at 109.
	fFrame.right = fFrame.left + width - 1;
	fFrame.bottom = fFrame.top + height - 1;
	_CreateBuffer(width, height);
	fTopView->ResizeTo(fFrame.Width(), fFrame.Height());
	_InvalidateRegion(Region(IntRect::Covering(Bounds())));
}

void BWindow::ConvertToScreen(BPoint* point) const
{
	// With the content at (100, 50), window point (5, 5) is screen point (105, 55); the other
	// conversions add or subtract the same left-top corner.
	point->x += fFrame.left;
	point->y += fFrame.top;
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
	ConvertToScreen(&point);
	return point;
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
	point->x -= fFrame.left;
	point->y -= fFrame.top;
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	ConvertFromScreen(&point);
	return point;
}

void BWindow::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(fFrame.left, fFrame.top);
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	ConvertToScreen(&rect);
	return rect;
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-fFrame.left, -fFrame.top);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	ConvertFromScreen(&rect);
	return rect;
}

// #pragma mark - attributes

void BWindow::SetTitle(const char* title)
{
	if (title == NULL)
		title = "";
	SetName(title);
	// Before the first Show() there is no thread to rename; Show() then builds the thread's name
	// from Title().
	if (Thread() >= 0) {
		BString name("w>");
		name << title;
		rename_thread(Thread(), name.String());
	}
	BMessage request(DS_UPDATE_WINDOW);
	request.AddString(DS_TITLE, title);
	fServer->Send(request);
}

const char* BWindow::Title() const
{
	return Name() != NULL ? Name() : "";
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
	// B_CURRENT_WORKSPACE is a request, not a mask, so it is sent but not stored; fWorkspaces
	// keeps its value until B_WORKSPACES_CHANGED brings a new one.
	if (workspaces != B_CURRENT_WORKSPACE)
		fWorkspaces = workspaces;
	BMessage request(DS_UPDATE_WINDOW);
	request.AddInt32(DS_WORKSPACES, (int32)workspaces);
	fServer->Send(request);
}

status_t BWindow::SetFlags(uint32 flags)
{
	fFlags = flags;
	BMessage request(DS_UPDATE_WINDOW);
	// Flags() returns what the caller set, while the server gets the value _ServerFlags() works
	// out.
	request.AddInt32(DS_FLAGS, (int32)_ServerFlags());
	fServer->Send(request);
	return B_OK;
}

status_t BWindow::SetLook(window_look look)
{
	fLook = look;
	BMessage request(DS_UPDATE_WINDOW);
	request.AddInt32(DS_LOOK, look);
	fServer->Send(request);
	return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
	fFeel = feel;
	BMessage request(DS_UPDATE_WINDOW);
	request.AddInt32(DS_FEEL, feel);
	fServer->Send(request);
	return B_OK;
}

window_type BWindow::Type() const
{
	// The type is not stored but looked up from the current look and feel, so SetLook() or
	// SetFeel() can change it. A pair that matches none of these gives B_UNTYPED_WINDOW.
	static const window_type kTypes[] = {B_TITLED_WINDOW, B_DOCUMENT_WINDOW, B_MODAL_WINDOW,
		B_BORDERED_WINDOW, B_FLOATING_WINDOW};
	for (window_type type : kTypes) {
		int32 look, feel;
		if (ds_look_and_feel_for_type(type, &look, &feel) && look == fLook && feel == fFeel)
			return type;
	}
	return B_UNTYPED_WINDOW;
}

// #pragma mark - views

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint point) const
{
	// The top view is checked here because the loop below tests only children.
	if (!Bounds().Contains(point) || fTopView->fHideCount > 0)
		return NULL;
	BView* view = fTopView;
	while (true) {
		BView* hit = NULL;
		// Later siblings lie on top of earlier ones.
		for (BView* child = view->fLastChild; child != NULL; child = child->fPreviousSibling) {
			// A hidden child is not entered, so its whole subtree is out of reach, even views in
			// it that are not hidden themselves.
			if (child->fHideCount == 0
				&& BView::Private(child).FrameInWindow().Contains(point)) {
				hit = child;
				break;
			}
		}
		// No child was hit, so the view reached so far is the deepest one; over an empty area that
		// is the top view, not NULL.
		if (hit == NULL)
			return view;
		view = hit;
	}
}

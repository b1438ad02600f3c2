/*
 * Requests from clients and actions from the input router both end here as changes to windows,
 * their stacking and the active window. A change that shows is bracketed by _Damage(), once for
 * the old appearance and once for the new, and the pixels are redrawn later, when Compose() runs.
 * Affected windows are told through the sink after their state has changed. Client calls look up
 * the window with _ClientWindow() first, while the router's calls get the window directly.
 */
#include "Desktop.h"

#include "DisplaySettings.h"
#include "DragSession.h"

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <ServerProtocol.h>

#include <algorithm>
#include <time.h>

// Windows may lie partly or wholly off the screen, but not so far that the
// arithmetic on their coordinates could overflow.
static const int32 kPositionLimit = 1 << 20;

// Unknown values are refused here because Decorator::Layout() would quietly treat them as a look
// without a border.
static bool ValidLook(int32 look)
{
	switch (look) {
		case DS_BORDERED_WINDOW_LOOK:
		case DS_NO_BORDER_WINDOW_LOOK:
		case DS_TITLED_WINDOW_LOOK:
		case DS_DOCUMENT_WINDOW_LOOK:
		case DS_MODAL_WINDOW_LOOK:
		case DS_FLOATING_WINDOW_LOOK:
			return true;
		default:
			return false;
	}
}

// The desktop feel is tested apart from the range of the other feels.
static bool ValidFeel(int32 feel)
{
	return (feel >= DS_NORMAL_WINDOW_FEEL && feel <= DS_FLOATING_ALL_WINDOW_FEEL)
		|| feel == DS_DESKTOP_WINDOW_FEEL;
}

static bool ValidContent(const IntRect& content)
{
	return !content.IsEmpty() && content.Width() <= DS_MAX_DIMENSION
		&& content.Height() <= DS_MAX_DIMENSION && content.left >= -kPositionLimit
		&& content.top >= -kPositionLimit && content.right <= kPositionLimit
		&& content.bottom <= kPositionLimit;
}

bigtime_t Desktop::Now()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Two seconds and 5000000 nanoseconds give 2005000. The monotonic clock does not jump when the
	// time of day is set.
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// The router gets a reference to a Desktop still being built: members declared after it, such as
// the active window and the workspace, have no value yet, so its constructor must not read them.
Desktop::Desktop(EventSink* sink, DisplaySettings* settings, const std::string& settingsPath) :
	fSink(sink),
	fDamageListener(NULL),
	fSettings(settings),
	fSettingsPath(settingsPath),
	fRouter(*this),
	fNextWindowID(1),
	fActiveWindow(-1),
	fCurrentWorkspace(0),
	fSessionColors(),
	fHasSessionColor(),
	fNative(false),
	fMode(PRESENT_DESKTOP)
{
}

status_t Desktop::Init(int32 width, int32 height)
{
	return fCompositor.Init(width, height);
}

status_t Desktop::ResizeScreen(int32 width, int32 height, bigtime_t when)
{
	if (width <= 0 || height <= 0 || width > PixelBuffer::kMaxDimension
		|| height > PixelBuffer::kMaxDimension)
		return B_BAD_VALUE;
	IntRect bounds = fCompositor.Bounds();
	if (bounds.Width() == width && bounds.Height() == height)
		return B_OK;
	// Passing the present mode on keeps a native presentation's screen limited to desktop windows.
	status_t status = fCompositor.Init(width, height, fCompositor.DesktopOnly());
	if (status != B_OK)
		return status;
	// These pixels belonged to the old screen. Nothing is lost, since Init() damages all of the
	// new one.
	fUnpresented.MakeEmpty();
	WindowEvent event;
	event.what = B_SCREEN_CHANGED;
	event.when = when;
	event.frame = fCompositor.Bounds().ToBRect();
	event.colorSpace = B_RGB32;
	// Hidden windows and those on other workspaces are told as well.
	for (int32 i = 0; i < fStack.CountWindows(); i++) {
		event.window = fStack.WindowAt(i)->ID();
		Send(event);
	}
	return B_OK;
}

bool Desktop::ContentHasAlpha(const ServerWindow* window) const
{
	return fNative && fMode == PRESENT_NOTES && window->IsDesktop();
}

// Only the colour reported to clients is made transparent; Compose() uses DesktopColor() itself.
rgb_color Desktop::ShownDesktopColor(int32 workspace) const
{
	rgb_color color = DesktopColor(workspace);
	if (fNative && fMode == PRESENT_NOTES)
		color.alpha = 0;
	return color;
}

// How the window's new buffers are read: with alpha or not; and whether the
// outer desktop may read them directly, so that their descriptors are kept
// (a desktop window's pair under a native presentation: a hand-over then
// waits until the outer desktop let go of the buffer it leaves).
status_t Desktop::_PrepareBuffers(ServerWindow* window, PixelBuffer* buffer,
	PixelBuffer* second) const
{
	// Depends on the window's feel, so the window must have its feel before its buffers are
	// prepared.
	bool alpha = ContentHasAlpha(window);
	bool direct = fNative && window->IsDesktop() && second != NULL;
	for (PixelBuffer* one : {buffer, second}) {
		if (one == NULL)
			continue;
		// On failure the buffers are not deleted here: the caller still holds them and frees them
		// when it returns.
		if (one->SetAlpha(alpha) != B_OK)
			return B_NO_MEMORY;
		if (!direct)
			one->ForgetClientFD();
	}
	return B_OK;
}

status_t Desktop::PresentNatively(presentation_mode mode)
{
	IntRect bounds = fCompositor.Bounds();
	status_t status = fCompositor.Init(bounds.Width(), bounds.Height(), true);
	if (status != B_OK)
		return status;
	// Set only once the new screen exists, so a failure leaves the Desktop presenting as before.
	fNative = true;
	fMode = mode;
	fUnpresented.MakeEmpty();
	return B_OK;
}

ServerWindow* Desktop::_ClientWindow(int32 client, int32 id) const
{
	ServerWindow* window = fStack.Find(id);
	if (window == NULL || window->Client() != client)
		return NULL;
	return window;
}

// Works from the window's present layout and does nothing while the window is not visible. A
// caller that changes place, size, look, title or visibility therefore calls it both before and
// after; with one call alone, either the old pixels would stay on the screen or the new ones would
// not appear.
void Desktop::_Damage(const ServerWindow* window)
{
	if (!WindowStack::IsVisibleOn(window, fCurrentWorkspace))
		return;
	Region shape;
	Decorator::Shape(window->Layout(fDecorator), &shape);
	fCompositor.Invalidate(shape);
	if (fDamageListener != NULL)
		fDamageListener->WindowDamaged(window, shape);
}

uint32 Desktop::_ResolveWorkspaces(uint32 workspaces, int32 feel) const
{
	// Desktop windows are on every workspace, whatever was asked for. The current workspace is
	// turned into its bit at the time of the call: workspace 3 gives 8, and a later switch does
	// not take the window along.
	if (feel == DS_DESKTOP_WINDOW_FEEL)
		return B_ALL_WORKSPACES;
	if (workspaces == B_CURRENT_WORKSPACE)
		return 1u << fCurrentWorkspace;
	return workspaces;
}

status_t Desktop::CreateWindow(int32 client, team_id team, const WindowSpec& spec,
	PixelBuffer* buffer, int32* id, uint32* workspaces, PixelBuffer* second)
{
	// Taking both buffers before any check means that every early return frees them.
	std::unique_ptr<PixelBuffer> ownedBuffer(buffer);
	std::unique_ptr<PixelBuffer> ownedSecond(second);
	if (!ValidContent(spec.content) || !ValidLook(spec.look) || !ValidFeel(spec.feel)
		|| (buffer == NULL && second != NULL))
		return B_BAD_VALUE;
	// Each buffer given must match the content exactly; a window without buffers is allowed and
	// shows the empty content colour.
	for (const PixelBuffer* given : {buffer, second}) {
		if (given != NULL
			&& (given->Width() != spec.content.Width()
				|| given->Height() != spec.content.Height()))
			return B_MISMATCHED_VALUES;
	}

	WindowSpec resolved = spec;
	resolved.workspaces = _ResolveWorkspaces(spec.workspaces, spec.feel);
	std::unique_ptr<ServerWindow> made(new ServerWindow(fNextWindowID, client, team, resolved));
	if (_PrepareBuffers(made.get(), buffer, second) != B_OK)
		return B_NO_MEMORY;
	// Counted up only after the last step that can fail, so a refused request uses up no id.
	fNextWindowID++;
	ServerWindow* window = made.release();
	window->SetBuffers(ownedBuffer.release(), ownedSecond.release());
	fStack.Add(window);
	_Damage(window);
	*id = window->ID();
	if (workspaces != NULL)
		*workspaces = window->Workspaces();

	// A new window takes the activation only if it can be seen and may have it. Desktop windows do
	// not take it by being opened.
	if (WindowStack::IsVisibleOn(window, fCurrentWorkspace) && window->CanBeActivated()
		&& !window->IsDesktop())
		SetActive(window, Now());
	return B_OK;
}

void Desktop::_RemoveWindow(ServerWindow* window)
{
	// Copied because the id is still needed after the window has left the stack.
	int32 id = window->ID();
	// Has to come while the window still has its layout and visibility, or its pixels would stay
	// on the screen.
	_Damage(window);
	if (fDamageListener != NULL)
		fDamageListener->WindowBuffersGoing(window);
	fRouter.WindowRemoved(id);
	bool wasActive = fActiveWindow == id;
	// Cleared before the window goes, so that SetActive() finds no old window and sends no
	// deactivation to the one being removed.
	if (wasActive)
		fActiveWindow = -1;
	fStack.Remove(id);
	fNotes.erase(id);
	// Comes after the removal, so the search cannot pick the same window again.
	if (wasActive)
		_ActivateFront(Now(), NULL);
}

status_t Desktop::DeleteWindow(int32 client, int32 id)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL)
		return B_BAD_VALUE;
	_RemoveWindow(window);
	return B_OK;
}

void Desktop::RemoveClient(int32 client)
{
	// Walking down from the top means that a removal does not shift the entries still to be
	// visited.
	for (int32 i = fStack.CountWindows(); i-- > 0;) {
		ServerWindow* window = fStack.WindowAt(i);
		if (window->Client() == client)
			_RemoveWindow(window);
	}
}

status_t Desktop::SetBuffer(int32 client, int32 id, PixelBuffer* buffer, bool resize,
	PixelBuffer* second)
{
	std::unique_ptr<PixelBuffer> ownedBuffer(buffer);
	std::unique_ptr<PixelBuffer> ownedSecond(second);
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL || buffer == NULL)
		return B_BAD_VALUE;
	if (second != NULL
		&& (second->Width() != buffer->Width() || second->Height() != buffer->Height()))
		return B_MISMATCHED_VALUES;
	IntRect content = window->Content();
	// Without resize, a buffer of another size is refused before anything changes, and the window
	// keeps the buffers it had.
	if (!resize && (buffer->Width() != content.Width() || buffer->Height() != content.Height()))
		return B_MISMATCHED_VALUES;
	if (_PrepareBuffers(window, buffer, second) != B_OK)
		return B_NO_MEMORY;
	// The listener must hear of it while the old buffers are still in place, since SetBuffers()
	// replaces them.
	if (fDamageListener != NULL)
		fDamageListener->WindowBuffersGoing(window);
	window->SetBuffers(ownedBuffer.release(), ownedSecond.release());
	// The content still has its old size here, so ResizeWindowTo() can damage the old frame, and
	// it sends the resize event itself.
	if (resize)
		ResizeWindowTo(window, window->Buffer()->Width(), window->Buffer()->Height(), Now());
	// Needed even after a resize: ResizeWindowTo() returns early when the size is unchanged, yet
	// the pixels are new.
	_Damage(window);
	return B_OK;
}

void Desktop::MoveWindowTo(ServerWindow* window, int32 left, int32 top, bigtime_t when)
{
	// The upper limit leaves room for the largest window, so that its right and bottom edges stay
	// within kPositionLimit too.
	left = std::clamp(left, -kPositionLimit, kPositionLimit - DS_MAX_DIMENSION);
	top = std::clamp(top, -kPositionLimit, kPositionLimit - DS_MAX_DIMENSION);
	IntRect content = window->Content();
	// A move to the same place, also after clamping, causes neither damage nor an event.
	if (content.left == left && content.top == top)
		return;
	_Damage(window);
	window->SetContent(content.OffsetBy(left - content.left, top - content.top));
	_Damage(window);

	WindowEvent event;
	event.window = window->ID();
	event.what = B_WINDOW_MOVED;
	event.when = when;
	event.where = BPoint(left, top);
	Send(event);
}

void Desktop::ResizeWindowTo(ServerWindow* window, int32 width, int32 height, bigtime_t when)
{
	// At least one pixel each way, because empty content is not valid for a window.
	width = std::clamp<int32>(width, 1, DS_MAX_DIMENSION);
	height = std::clamp<int32>(height, 1, DS_MAX_DIMENSION);
	IntRect content = window->Content();
	if (content.Width() == width && content.Height() == height)
		return;
	_Damage(window);
	window->SetContent(
		IntRect{content.left, content.top, content.left + width, content.top + height});
	_Damage(window);

	WindowEvent event;
	event.window = window->ID();
	event.what = B_WINDOW_RESIZED;
	event.when = when;
	// The platform's rectangles include both edges, so a window 100 pixels wide reports 99.
	event.width = width - 1;
	event.height = height - 1;
	Send(event);
}

status_t Desktop::MoveWindow(int32 client, int32 id, int32 left, int32 top)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL)
		return B_BAD_VALUE;
	MoveWindowTo(window, left, top, Now());
	return B_OK;
}

status_t Desktop::UpdateWindow(int32 client, int32 id, const WindowUpdate& update)
{
	ServerWindow* window = _ClientWindow(client, id);
	// Everything is checked before the first setter runs, so a refused update changes nothing at
	// all.
	if (window == NULL || (update.setLook && !ValidLook(update.look))
		|| (update.setFeel && !ValidFeel(update.feel)))
		return B_BAD_VALUE;

	// Remembered now, because the workspaces may change below and decide whether the window loses
	// the activation.
	bool wasVisible = WindowStack::IsVisibleOn(window, fCurrentWorkspace);
	_Damage(window);
	if (update.setTitle)
		window->SetTitle(update.title);
	if (update.setLook)
		window->SetLook(update.look);
	if (update.setFlags)
		window->SetFlags(update.flags);
	// The feel helps decide the place in the stack, so the window is restacked, but only for a
	// real change.
	if (update.setFeel && update.feel != window->Feel()) {
		window->SetFeel(update.feel);
		fStack.Restack(id);
	}
	uint32 oldWorkspaces = window->Workspaces();
	uint32 newWorkspaces = oldWorkspaces;
	// Runs after the feel is set, so a window that has just become a desktop window is put on all
	// workspaces even if the update names none. For other windows B_CURRENT_WORKSPACE becomes a
	// single bit.
	if (update.setWorkspaces || window->IsDesktop())
		newWorkspaces = _ResolveWorkspaces(
			update.setWorkspaces ? update.workspaces : oldWorkspaces, window->Feel());
	window->SetWorkspaces(newWorkspaces);
	_Damage(window);

	if (newWorkspaces != oldWorkspaces) {
		WindowEvent event;
		event.window = id;
		event.what = B_WORKSPACES_CHANGED;
		event.when = Now();
		event.oldWorkspaces = oldWorkspaces;
		event.newWorkspaces = newWorkspaces;
		Send(event);
	}
	bool isVisible = WindowStack::IsVisibleOn(window, fCurrentWorkspace);
	// The active window gives way when it has left the current workspace, or, in the next test,
	// when its new flags or feel no longer allow activation. If the first test passes the
	// activation on, the second finds another active window and does nothing.
	if (wasVisible && !isVisible && fActiveWindow == id)
		_ActivateFront(Now(), window);
	if (fActiveWindow == id && !window->CanBeActivated())
		_ActivateFront(Now(), window);
	return B_OK;
}

status_t Desktop::ShowWindow(int32 client, int32 id, bool hidden)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL)
		return B_BAD_VALUE;
	if (window->IsHidden() == hidden)
		return B_OK;
	_Damage(window);
	window->SetHidden(hidden);
	_Damage(window);
	if (hidden) {
		// The router is told as if the window were gone, so that it does not go on with a hidden
		// window.
		fRouter.WindowRemoved(id);
		if (fActiveWindow == id)
			_ActivateFront(Now(), window);
	} else if (WindowStack::IsVisibleOn(window, fCurrentWorkspace)) {
		// Showing a window also brings it to the front, even one that cannot be activated.
		Raise(window);
		if (window->CanBeActivated() && !window->IsDesktop())
			SetActive(window, Now());
	}
	return B_OK;
}

status_t Desktop::ActivateWindow(int32 client, int32 id, bool active)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL)
		return B_BAD_VALUE;
	if (!active) {
		// Giving up the activation leaves no window active; the next one in front does not take
		// over. For a window that is not active the call succeeds without effect.
		if (fActiveWindow == id)
			SetActive(NULL, Now());
		return B_OK;
	}
	if (window->IsHidden() || !window->CanBeActivated())
		return B_NOT_ALLOWED;
	if (!window->IsOnWorkspace(fCurrentWorkspace)) {
		// The platform switches to a workspace the window is on.
		for (int32 i = 0; i < DS_WORKSPACE_COUNT; i++) {
			// The lowest-numbered workspace wins: a window on 2 and 5 leads to 2.
			if (window->IsOnWorkspace(i)) {
				ActivateWorkspace(i, Now());
				break;
			}
		}
	}
	Raise(window);
	SetActive(window, Now());
	return B_OK;
}

status_t Desktop::InvalidateContent(int32 client, int32 id, const IntRect* rects, int32 count,
	int32 shown)
{
	ServerWindow* window = _ClientWindow(client, id);
	if (window == NULL)
		return B_BAD_VALUE;
	// From here on only the buffer handed over is read (also while the
	// window is not on the screen).
	if (shown >= 0) {
		// An index the window does not have ends the call before any damage is recorded.
		status_t status = window->ShowBuffer(shown);
		if (status != B_OK)
			return status;
	}
	if (!WindowStack::IsVisibleOn(window, fCurrentWorkspace))
		return B_OK;
	IntRect content = window->Content();
	Region damage;
	if (count == 0)
		damage.Include(content);
	for (int32 i = 0; i < count; i++) {
		// Clipped first in content coordinates, then moved to the screen, so a client cannot
		// damage pixels outside its content. With content 200 by 100 at (100, 50), the rectangle
		// 150, 0, 250, 20 is cut to 150, 0, 200, 20 and becomes 250, 50, 300, 70.
		damage.Include(rects[i]
						   .Intersect(IntRect{0, 0, content.Width(), content.Height()})
						   .OffsetBy(content.left, content.top));
	}
	// Goes to the compositor directly instead of through _Damage(), so that the frame is not
	// redrawn for every change of content.
	fCompositor.Invalidate(damage);
	if (fDamageListener != NULL)
		fDamageListener->WindowDamaged(window, damage);
	return B_OK;
}

void Desktop::Raise(ServerWindow* window)
{
	if (window == NULL || window->IsDesktop())
		return;
	if (fStack.Raise(window->ID()))
		_Damage(window);
}

void Desktop::SetActive(ServerWindow* window, bigtime_t when)
{
	int32 id = window != NULL ? window->ID() : -1;
	// Repeated requests for the same window, or for none when none is active, send no events.
	if (id == fActiveWindow)
		return;
	// Looked up by id, so a window that has been removed is simply not found and gets no event.
	ServerWindow* old = fStack.Find(fActiveWindow);
	fActiveWindow = id;
	WindowEvent event;
	event.what = B_WINDOW_ACTIVATED;
	event.when = when;
	if (old != NULL) {
		// Both the old and the new window are damaged because the tab's colours depend on the
		// activation. The old one hears of its loss before the new one hears of its gain.
		_Damage(old);
		event.window = old->ID();
		event.active = false;
		Send(event);
	}
	if (window != NULL) {
		_Damage(window);
		event.window = id;
		event.active = true;
		Send(event);
	}
}

// Activates the topmost visible window that may be active, or none if there is no such window. The
// exception is for a window that is losing the activation but is still in the stack.
void Desktop::_ActivateFront(bigtime_t when, const ServerWindow* except)
{
	ServerWindow* front = NULL;
	for (int32 i = fStack.CountWindows(); i-- > 0;) {
		ServerWindow* window = fStack.WindowAt(i);
		if (window == except || window->IsDesktop() || !window->CanBeActivated()
			|| !WindowStack::IsVisibleOn(window, fCurrentWorkspace))
			continue;
		front = window;
		break;
	}
	SetActive(front, when);
}

void Desktop::Compose(Region* composed)
{
	fCompositor.Compose(fStack, fDecorator, fCurrentWorkspace, DesktopColor(fCurrentWorkspace),
		fActiveWindow, composed, fRouter.ShownDragImage());
	// The compositor overwrites composed, so the unpresented pixels can only be added afterwards.
	// A caller that passes NULL leaves them waiting for the next one that asks.
	if (composed != NULL) {
		composed->Include(fUnpresented);
		fUnpresented.MakeEmpty();
	}
}

status_t Desktop::StartDrag(int32 client, int32 id, SharedData* message, DragImage* image)
{
	ServerWindow* window = _ClientWindow(client, id);
	// No router call takes the message and image in this case, so they are deleted here to keep
	// the promise of ownership.
	if (window == NULL) {
		delete message;
		delete image;
		return B_BAD_VALUE;
	}
	return fRouter.StartDrag(window, message, image);
}

void Desktop::HandleInput(const InputEvent& event)
{
	fRouter.Handle(event);
}

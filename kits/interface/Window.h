// BWindow: a looper that owns a tree of views and a window on the screen.
//
// The window's content is B_RGB32 pixels shared with the display server,
// which composites them onto the screen; the views draw into them on the
// window's thread. It is double-buffered: the server shows one buffer while
// the views draw into the other, which is handed over when an update is
// complete, so no frame and no capture holds a half-drawn update. The server's events (mouse, keys, activation, moves,
// workspace switches, the close box) arrive in the window's queue and are
// dispatched on that thread: mouse events to the deepest shown view under
// the pointer, keys to the focus view.
//
// Life: a window is made hidden; the first Show() starts its thread ("w>"
// followed by the title). Quit() (from any thread, with the window locked
// or not) ends the thread and deletes the window with its views; a window
// never shown is deleted at once. The team's window list (BApplication's
// CountWindows, WindowAt, scripting "Window") holds every window from
// construction to destruction.
//
// Threading: the window's functions are called with the window locked
// (Lock(), which the window's thread holds while it dispatches). Show(),
// Hide(), Quit() and the frame functions lock by themselves.
//
// Without a display server, or once the connection to it breaks, the window
// goes on working as an object: its views draw into its buffer, but nothing
// reaches a screen; this is said once on standard error.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <InterfaceDefs.h>
#include <List.h>
#include <Looper.h>
#include <Rect.h>

class BView;

namespace BPrivate {
class DrawState;
class Region;
class WindowContent;
class WindowServerProxy;
}  // namespace BPrivate

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6,
	// The desktop's own window: behind every other window and on every
	// workspace; a click activates it but never raises it.
	B_DESKTOP_WINDOW_FEEL = 1024
};

// Window flags.
enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000
};

class _EXPORT BWindow : public BLooper {
public:
	// frame: the content rectangle in screen coordinates (edges included,
	// so (10, 10, 109, 59) is 100 x 50 pixels). title may be NULL (""); it
	// is also the looper's name. workspaces: a mask, B_CURRENT_WORKSPACE
	// (the one current now) or B_ALL_WORKSPACES. An unknown type is taken
	// as B_TITLED_WINDOW.
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspaces = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspaces = B_CURRENT_WORKSPACE);
	// Detaches and deletes the views, closes the window on the screen and
	// leaves the team's window list. Called through Quit().
	virtual ~BWindow();

	// Ends the window's thread and deletes the window; with
	// B_QUIT_ON_WINDOW_CLOSE the application is asked to quit too.
	virtual void Quit();
	// Dispatches the server's events (input to the views, activation,
	// moves, resizes, workspaces, the close box) and everything else as
	// BLooper does.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	// Answers the scripting properties; the rest goes to BLooper.
	virtual void MessageReceived(BMessage* message);

	// Hooks. FrameMoved: the content's new left-top in screen coordinates;
	// FrameResized: the new Bounds() width and height.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	// For each switch that concerns the window: the workspace that became
	// active (active true) or inactive (false).
	virtual void WorkspaceActivated(int32 workspace, bool active);
	virtual void WorkspacesChanged(uint32 oldWorkspaces, uint32 newWorkspaces);
	// The screen took a new frame (an output came or went) and colour space.
	virtual void ScreenChanged(BRect screenFrame, color_space mode);

	// Show and Hide nest as BView's do; the first Show() starts the thread.
	virtual void Show();
	virtual void Hide();
	virtual bool IsHidden() const;

	// The views. These act on the top view, which covers Bounds() and
	// follows the window's size; ChildAt(0) is the first view added.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	// The first view of that name anywhere in the tree, depth first; NULL
	// when none.
	BView* FindView(const char* name) const;
	// The deepest shown view under point (window coordinates); NULL outside
	// the window.
	BView* FindView(BPoint point) const;
	// The view that gets the keys; NULL when none.
	BView* CurrentFocus() const { return fFocus; }

	// Activation: the active window gets the keyboard.
	void Activate(bool active = true);
	bool IsActive() const { return fActive; }

	// Geometry. Frame(): the content rectangle in screen coordinates;
	// Bounds(): (0, 0, width, height). Resizing keeps the left-top corner;
	// the top view and its children follow.
	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dWidth, float dHeight);

	void SetTitle(const char* title);
	const char* Title() const;
	uint32 Workspaces() const { return fWorkspaces; }
	void SetWorkspaces(uint32 workspaces);
	uint32 Flags() const { return fFlags; }
	status_t SetFlags(uint32 flags);
	window_look Look() const { return fLook; }
	status_t SetLook(window_look look);
	window_feel Feel() const { return fFeel; }
	status_t SetFeel(window_feel feel);
	window_type Type() const;

	// Window coordinates (the top view's) to and from the screen's.
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// Draws every pending update now, before it returns, and sends it to
	// the screen; other queued messages stay queued. Only on the window's
	// own thread: a call from any other thread does nothing.
	void UpdateIfNeeded();
	// True while part of the window waits to be redrawn.
	bool NeedsUpdate() const;
	// Flush sends what has been drawn to the screen; Sync also waits until
	// the display server has composed it (blocks on a round trip).
	void Flush() const;
	void Sync() const;

	// Scripting ("suite/vnd.Be-window"): "Frame" (BRect), "Title" (string),
	// "Hidden" (bool), "Workspaces", "Flags", "Look", "Feel" (int32) GET and
	// SET; "View" goes on to the top view with the same specifier.
	// B_WINDOW_MOVE_TO and B_WINDOW_MOVE_BY take a "data" BPoint.
	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	class Private;

private:
	friend class BView;
	friend class Private;

	void _Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspaces);

	// Updates (WindowUpdate.cpp).
	void _InvalidateRegion(const BPrivate::Region& region);
	void _QueueUpdate();
	void _DrawPendingUpdate();
	void _DrawView(BView* view, const BPrivate::Region& update, BPrivate::DrawState& eraser);
	void _AddDamage(const BPrivate::Region& region);
	void _FlushDamage();

	// The content buffers (WindowUpdate.cpp).
	status_t _CreateBuffer(int32 width, int32 height);
	void _ReleaseBuffer();
	void _PrepareToDraw();

	// Events (WindowEvents.cpp).
	bool _HandleEvent(BMessage* message);
	void _HandleMouse(BMessage* message);
	void _HandleKey(BMessage* message);
	void _HandleMoved(BMessage* message);
	void _HandleResized(BMessage* message);
	void _HandleDrop(BMessage* message);
	void _DeliverToView(BMessage* message, BView* view);
	void _ViewRemoved(BView* view);
	void _Resized(int32 width, int32 height);

	// Scripting (WindowScripting.cpp).
	bool _HandleScriptingMessage(BMessage* message);

	// The display server (WindowServer.cpp).
	void _ServerCreate();
	uint32 _ServerFlags() const;

	BRect fFrame;
	window_look fLook;
	window_feel fFeel;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel;
	bool fShownOnce;
	bool fActive;

	BView* fTopView;
	BView* fFocus;
	// The view that got the last button down, until the buttons are up.
	BView* fMouseView;
	// The view under the pointer at the last mouse move.
	BView* fLastMouseMovedView;
	BPoint fLastMouseWhere;
	uint32 fLastButtons;

	// What waits to be redrawn, in window pixels.
	BPrivate::Region* fInvalid;
	bool fUpdateQueued;
	// While an update is drawn: the region, the view being drawn and the
	// part of the region it may draw. NULL outside updates.
	const BPrivate::Region* fUpdateRegion;
	const BPrivate::Region* fDrawingClip;
	const BView* fDrawingView;

	// What the views draw into: the buffers shared with the server, their
	// painter and the damage not yet handed over. Owned.
	BPrivate::WindowContent* fContent;
	// The window on the display server. Owned.
	BPrivate::WindowServerProxy* fServer;
};

#endif  // _WINDOW_H

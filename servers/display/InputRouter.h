// Turns input events into what windows are told and what the Desktop does:
// - the pointer's events go to the window whose content lies under it; a
//   window that gets a button down holds the pointer until every button is
//   up, so that drags work, and hears where the pointer goes meanwhile;
// - a click raises and activates the window (a desktop window is activated
//   but stays at the bottom; B_AVOID_FOCUS windows are never activated),
//   and B_WINDOW_ACTIVATED reaches it before the B_MOUSE_DOWN;
// - a drag of the tab or border moves the window, a drag of the resize
//   corner resizes it, a click on the close box (released over it) sends
//   B_QUIT_REQUESTED;
// - keys go to the active window, except the workspace keys:
//   Ctrl+Alt+Left / Ctrl+Alt+Right switch to the previous / next workspace,
//   Ctrl+Alt+1 ... Ctrl+Alt+9, Ctrl+Alt+0 to workspaces 1 to 10.
// Clicks are counted while presses of the same buttons follow each other
// within the double-click interval, in the same window, within a few pixels.
//
// A drag and drop session (InputRouterDrag.cpp) is one more pointer mode:
// a client whose window holds the pointer starts it with a message and an
// image; from then on the image follows the pointer, the window under the
// pointer (of any client) hears each move with the session, and when every
// button is up the window that started it gets its B_MOUSE_UP and the
// window whose content lies under the pointer gets the message
// (DS_MESSAGE_DROPPED). Where no content lies, the message is discarded.
// The session outlives the window and the client that started it, and a
// workspace switch; the backend losing the pointer ends it without a drop.
//
// Threading: main thread only.
#ifndef INPUT_ROUTER_H
#define INPUT_ROUTER_H

#include "InputEvent.h"

#include <Point.h>
#include <SupportDefs.h>

#include <memory>

class Desktop;
class DragImage;
class DragSession;
class ServerWindow;
class SharedData;
struct WindowEvent;

class InputRouter {
public:
	explicit InputRouter(Desktop& desktop);
	~InputRouter();

	void Handle(const InputEvent& event);

	// Starts a drag and drop session for the window, which must hold the
	// pointer with a button down; takes ownership of message and image
	// (neither NULL), also on failure. A client may ask late, after the
	// buttons went up (a quick flick, a busy client): as long as no other
	// press came since the window's press ended, the message is dropped at
	// once where the buttons were released. B_NOT_ALLOWED otherwise, B_BUSY
	// while another session runs.
	status_t StartDrag(ServerWindow* window, SharedData* message, DragImage* image);
	// The image that follows the pointer, NULL when nothing is dragged.
	const DragImage* ShownDragImage() const;
	// The session going on, 0 for none.
	int32 DragSessionID() const;

	// The window that holds the pointer, -1 for none.
	int32 CaptureWindow() const;
	BPoint Pointer() const { return BPoint(fX, fY); }
	int32 Buttons() const { return fButtons; }
	int32 Modifiers() const { return fModifiers; }

	// The Desktop tells the router what changes under it.
	void WindowRemoved(int32 id);
	void WorkspaceWillChange(bigtime_t when);

	// Pixels the pointer may move between the presses of a multiple click.
	static constexpr int32 kClickSlop = 4;

private:
	enum _PointerMode {
		POINTER_FREE,
		POINTER_CONTENT,  // a window's content holds the pointer
		POINTER_MOVE,  // dragging a window by its tab or border
		POINTER_RESIZE,  // dragging a window's resize corner
		POINTER_CLOSE_BOX,  // pressed on a close box
		POINTER_DESKTOP,  // pressed where no window is
		POINTER_DRAG  // a drag and drop session
	};

	void _MouseMoved(const InputEvent& event);
	void _MouseDown(const InputEvent& event);
	void _MouseUp(const InputEvent& event);
	void _Wheel(const InputEvent& event);
	void _Key(const InputEvent& event, bool down);
	void _Text(const InputEvent& event);
	void _ReleaseAll(const InputEvent& event);
	// The outer desktop moved a window's surface.
	void _SurfaceMoved(const InputEvent& event);

	bool _WorkspaceKey(const InputEvent& event);
	void _SetModifiers(int32 modifiers, bigtime_t when);
	void _SetKeyState(int32 key, bool down);
	void _SendKey(uint32 what, bigtime_t when, int32 key, const char* bytes, int32 rawChar,
		int32 repeat);

	// The topmost window whose frame or content is at the point (only the
	// one whose surface the event fell on, for a surface backend).
	ServerWindow* _WindowAt(float x, float y) const;
	ServerWindow* _ContentWindowAt(float x, float y) const;
	void _UpdatePointerWindow(bigtime_t when);
	void _SendMouse(uint32 what, ServerWindow* window, bigtime_t when, int32 clicks,
		bool exited = false);
	int32 _CountClick(ServerWindow* window, const InputEvent& event);

	// Drag and drop (InputRouterDrag.cpp).
	void _DragMoved(bigtime_t when);
	void _DragReleased(bigtime_t when);
	void _DropAt(float x, float y, bigtime_t when);
	void _EndDrag();
	void _DamageDragImage();
	void _AddDragSession(WindowEvent* event, const ServerWindow* window);
	void _ReleaseSource(bigtime_t when);
	void _CarriedDragEnded(const InputEvent& event);

	Desktop& fDesktop;
	float fX;
	float fY;
	int32 fSurfaceWindow;  // InputEvent::window of the last pointer event
	int32 fButtons;
	int32 fModifiers;
	uint8 fKeyStates[16];
	uint8 fSwallowedKeys[16];  // key downs taken for workspaces; their ups go too

	_PointerMode fMode;
	int32 fTarget;  // window of the present pointer mode
	int32 fPointerWindow;  // window whose content the pointer is over, -1
	float fDragStartX;
	float fDragStartY;
	int32 fDragStartLeft;
	int32 fDragStartTop;
	int32 fDragStartWidth;
	int32 fDragStartHeight;

	bigtime_t fLastClickTime;
	int32 fLastClickButtons;
	int32 fLastClickWindow;
	float fLastClickX;
	float fLastClickY;
	int32 fClickCount;

	std::unique_ptr<DragSession> fDrag;
	int32 fNextDragSession;
	// The outer desktop carries the drag: its end comes as its own event.
	bool fDragCarried;
	// The window whose press on its content ended last, while no other
	// press came since (-1 for none), and where the buttons went up.
	int32 fReleasedWindow;
	float fReleaseX;
	float fReleaseY;
};

#endif  // INPUT_ROUTER_H

// The server's model of the screen: the windows of every client with their
// stacking and activation, the 32 workspaces with their desktop colours, the
// compositor that draws them and the input router that feeds them. It knows
// nothing of sockets: requests come in as calls, and what windows must be
// told goes out through the EventSink.
//
// Calls that act for a client name it; a client may only touch its own
// windows (B_BAD_VALUE for another's or an unknown id).
//
// Threading: main thread only.
#ifndef DESKTOP_H
#define DESKTOP_H

#include "Compositor.h"
#include "Decorator.h"
#include "InputEvent.h"
#include "InputRouter.h"
#include "Surface.h"
#include "WindowEvent.h"
#include "WindowStack.h"

#include <GraphicsDefs.h>
#include <Rect.h>

#include <map>
#include <string>
#include <vector>

class DisplaySettings;
class DragImage;
class DragSession;
class SharedData;

// Changes for UpdateWindow; only the members whose flag is set apply.
struct WindowUpdate {
	bool setTitle = false;
	std::string title;
	bool setLook = false;
	int32 look = 0;
	bool setFeel = false;
	int32 feel = 0;
	bool setFlags = false;
	uint32 flags = 0;
	bool setWorkspaces = false;
	uint32 workspaces = 0;
};

// A replicant on a desktop window, as the desktop host tells it: its shelf
// ID and where it lies, in the window's content coordinates (a shape of one
// or more rectangles, and their bounds).
struct DesktopNote {
	int32 id = 0;
	IntRect frame = {0, 0, 0, 0};
	Region shape;
};

// Told of every change to the pixels of a window shown on the current
// workspace, in screen pixels and not clipped to the screen: a backend that
// shows windows as surfaces of their own draws each one apart.
class WindowDamageListener {
public:
	virtual ~WindowDamageListener() {}
	virtual void WindowDamaged(const ServerWindow* window, const Region& damage) = 0;
	// The window's buffers are about to go (new ones come, or the window
	// goes).
	virtual void WindowBuffersGoing(const ServerWindow* window) {}
	// A drag began: true when the outer desktop's own drag and drop carries
	// it (its drop or end then comes as INPUT_DRAG_DROP or
	// INPUT_DRAG_CANCEL), false when the server's pointer does.
	virtual bool CarryDrag(const DragSession& drag) { return false; }
	// A switch of workspace was asked for: true when the outer desktop
	// switches its own (its switch then comes as INPUT_WORKSPACE), false
	// when the server switches.
	virtual bool ShowWorkspace(int32 workspace) { return false; }
};

class Desktop {
public:
	// Neither is owned; both must outlive the Desktop. settingsPath empty:
	// colours are never saved.
	Desktop(EventSink* sink, DisplaySettings* settings, const std::string& settingsPath);

	// B_OK, or the compositor's error for a bad size.
	status_t Init(int32 width, int32 height);
	// The outer desktop shows the windows, each as a surface of its own, in
	// that mode (after Init). The composed screen then serves captures only,
	// and holds the desktop windows alone: the outer desktop places the
	// other windows where the server does not know, and shows them only
	// above the desktop. What no desktop window covers is transparent.
	// B_NO_MEMORY.
	status_t PresentNatively(presentation_mode mode);
	bool IsNative() const { return fNative; }
	// In notes mode the outer desktop shows its own background under the
	// notes: the desktop windows' content carries premultiplied alpha (the
	// client hears so when it opens the window), and the desktop colour
	// that clients are told is transparent, so that the Desktop draws
	// nothing where it has nothing of its own.
	bool ContentHasAlpha(const ServerWindow* window) const;
	rgb_color ShownDesktopColor(int32 workspace) const;

	// Windows. The buffers (may be NULL; second only with buffer: the one
	// the client draws into first while the screen shows buffer) are owned
	// by the Desktop from the call on, also on failure.
	status_t CreateWindow(int32 client, team_id team, const WindowSpec& spec,
		PixelBuffer* buffer, int32* id, uint32* workspaces, PixelBuffer* second = NULL);
	status_t DeleteWindow(int32 client, int32 id);
	// Removes every window of a client that went away.
	void RemoveClient(int32 client);
	// resize false: the buffer must have the window's present size
	// (B_MISMATCHED_VALUES otherwise); true: the window takes its size.
	// second (may be NULL) as for CreateWindow.
	status_t SetBuffer(int32 client, int32 id, PixelBuffer* buffer, bool resize,
		PixelBuffer* second = NULL);
	status_t MoveWindow(int32 client, int32 id, int32 left, int32 top);
	status_t UpdateWindow(int32 client, int32 id, const WindowUpdate& update);
	status_t ShowWindow(int32 client, int32 id, bool hidden);
	status_t ActivateWindow(int32 client, int32 id, bool active);
	// rects in content coordinates; count 0 means all of the content.
	// shown: the buffer that holds the content from now on (0 or 1; -1: the
	// one shown so far); B_BAD_INDEX for one the window does not have.
	status_t InvalidateContent(int32 client, int32 id, const IntRect* rects, int32 count,
		int32 shown = -1);

	// The notes of a desktop window of the client (DS_SET_NOTES), replacing
	// those told before. B_BAD_VALUE for another client's window or one that
	// is not a desktop window.
	status_t SetNotes(int32 client, int32 id, std::vector<DesktopNote>&& notes);
	// The notes of the window, in the order told; empty for none.
	const std::vector<DesktopNote>& NotesOf(int32 id) const;

	ServerWindow* FindWindow(int32 id) const { return fStack.Find(id); }
	const WindowStack& Windows() const { return fStack; }
	// The active window's id, -1 for none.
	int32 ActiveWindow() const { return fActiveWindow; }

	// Workspaces.
	int32 CurrentWorkspace() const { return fCurrentWorkspace; }
	// B_BAD_INDEX outside 0 .. 31. Under a native presentation whose outer
	// desktop has workspaces of its own, it asks that one to switch, and the
	// switch happens when it says it did (FollowWorkspace).
	status_t ActivateWorkspace(int32 workspace, bigtime_t when);
	// The outer desktop switched: the server's workspace follows.
	status_t FollowWorkspace(int32 workspace, bigtime_t when);
	rgb_color DesktopColor(int32 workspace) const;
	// makeDefault saves the colour in the settings; otherwise it holds for
	// this session only, and later saves keep the workspace's saved colour.
	// B_OK even if saving failed (which is logged), B_BAD_INDEX.
	status_t SetDesktopColor(int32 workspace, rgb_color color, bool makeDefault);

	// The screen.
	IntRect ScreenBounds() const { return fCompositor.Bounds(); }
	// The screen takes a new size (the outer desktop's outputs changed): the
	// screen is composed anew and every window is told (B_SCREEN_CHANGED);
	// windows keep their places, also those the screen no longer holds.
	// B_OK (also when the size is the same: nothing happens); B_BAD_VALUE
	// for a size no screen can have; B_NO_MEMORY, the old screen kept.
	status_t ResizeScreen(int32 width, int32 height, bigtime_t when);
	// A copy of the composed screen in rect (screen coordinates, inclusive
	// edges), in a new shared buffer that the caller owns. B_BAD_VALUE when
	// rect is not valid or does not lie inside the screen. The image of a
	// drag is the pointer's: it is in the copy only withPointer.
	status_t Capture(const BRect& rect, PixelBuffer** capture, bool withPointer = false);

	// Drag and drop: starts a session for the client's window (see
	// InputRouter::StartDrag; B_BAD_VALUE for a window that is not the
	// client's). Takes ownership of message and image, also on failure.
	status_t StartDrag(int32 client, int32 id, SharedData* message, DragImage* image);

	// Input from the backends or from injecting clients.
	void HandleInput(const InputEvent& event);
	const InputRouter& Router() const { return fRouter; }

	// Also true when a capture composed pixels that were not presented yet.
	bool NeedsCompose() const { return fCompositor.HasDamage() || !fUnpresented.IsEmpty(); }
	// Recomposes the damage; composed (may be NULL; the caller presents it)
	// receives what changed, with what captures composed since the last
	// call that asked.
	void Compose(Region* composed = NULL);
	Compositor& GetCompositor() { return fCompositor; }
	// Not owned; NULL for none.
	void SetDamageListener(WindowDamageListener* listener) { fDamageListener = listener; }
	Decorator& GetDecorator() { return fDecorator; }
	const DisplaySettings& Settings() const { return *fSettings; }

	// For the input router: whether the outer desktop carries a drag
	// (WindowDamageListener::CarryDrag).
	bool CarryDrag(const DragSession& drag)
	{
		return fDamageListener != NULL && fDamageListener->CarryDrag(drag);
	}

	// For the input router: what a user's click, drag or key asks for.
	void Raise(ServerWindow* window);
	void SetActive(ServerWindow* window, bigtime_t when);
	void MoveWindowTo(ServerWindow* window, int32 left, int32 top, bigtime_t when);
	void ResizeWindowTo(ServerWindow* window, int32 width, int32 height, bigtime_t when);
	void Send(const WindowEvent& event) { fSink->SendWindowEvent(event); }

	// Microseconds on the clock of system_time().
	static bigtime_t Now();

private:
	ServerWindow* _ClientWindow(int32 client, int32 id) const;
	void _Damage(const ServerWindow* window);
	status_t _PrepareBuffers(ServerWindow* window, PixelBuffer* buffer,
		PixelBuffer* second) const;
	void _ActivateFront(bigtime_t when, const ServerWindow* except);
	void _RemoveWindow(ServerWindow* window);
	uint32 _ResolveWorkspaces(uint32 workspaces, int32 feel) const;

	EventSink* fSink;
	WindowDamageListener* fDamageListener;
	DisplaySettings* fSettings;
	std::string fSettingsPath;
	Compositor fCompositor;
	Decorator fDecorator;
	WindowStack fStack;
	InputRouter fRouter;
	int32 fNextWindowID;
	int32 fActiveWindow;
	int32 fCurrentWorkspace;
	// Colours set for this session only, over the saved ones.
	rgb_color fSessionColors[32];
	bool fHasSessionColor[32];
	// Composed for a capture, not presented yet.
	Region fUnpresented;
	bool fNative;
	presentation_mode fMode;
	std::map<int32, std::vector<DesktopNote>> fNotes;  // by window
};

#endif  // DESKTOP_H

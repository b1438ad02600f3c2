// The screen shown natively on an X11 desktop, on xcb: every window of the
// server is a window of the X server of its own (X11Window), drawn by the
// server's SurfacePresenter; the server's screen is the root window (its
// pixels are root coordinates). Input comes back per window (X11Input), in
// the server's screen pixels. Where the X server is local the pixels go
// over MIT-SHM.
//
// Threading: the server's main thread only. EventFD() is an epoll
// descriptor of the backend's own over the X connection and an eventfd the
// backend signals when it read events meanwhile (while waiting for a reply),
// so that no event waits unseen; TakeEvents() handles what came without
// blocking.
#ifndef X11_BACKEND_H
#define X11_BACKEND_H

#include "Backend.h"
#include "X11Atoms.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class X11Input;
class X11Outputs;
class X11RootBackground;
class X11Stacking;
class X11Window;
class X11Workspaces;

class X11Backend : public Backend {
public:
	X11Backend();
	~X11Backend() override;

	const char* Name() const override { return "x11"; }
	// Connects to $DISPLAY. B_ERROR when no X server answers, B_UNSUPPORTED
	// when its screen has no 24-bit TrueColor visual of 32-bit pixels (the
	// reason is in LastError()).
	status_t Init(const BackendOptions& options) override;
	int32 Width() const override { return fWidth; }
	int32 Height() const override { return fHeight; }
	bool TakeScreenSize(int32* width, int32* height) override;
	int EventFD() const override { return fEpoll; }
	void TakeEvents(std::vector<InputEvent>* events) override;
	void Present(const PixelBuffer& screen, const Region& damage) override {}
	int64 FramesPresented() const override { return fFrames; }

	bool PresentsSurfaces() const override { return true; }
	presentation_mode Mode() const override { return fMode; }
	status_t MapSurface(int32 id, const SurfaceSpec& spec) override;
	void ConfigureSurface(int32 id, const SurfaceSpec& spec) override;
	void UnmapSurface(int32 id) override;
	bool BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale) override;
	void EndSurfaceFrame(int32 id, const Region& damage) override;
	bool ShowsDragImage() const override { return true; }
	// Asks the window manager to give the window the keyboard
	// (_NET_ACTIVE_WINDOW), unless it has it.
	void ActivateSurface(int32 id) override;
	// The window manager's desktops, when it keeps them.
	bool ShowWorkspace(int32 workspace) override;
	// Notes mode: the copy of the root window's background that notes are
	// laid over without a compositor; NULL in desktop mode.
	const X11RootBackground* RootBackground() const;
	// Notes mode: the outputs; NULL in desktop mode.
	const X11Outputs* Outputs() const { return fOutputs.get(); }
	// The window manager's desktop shown (0 without one).
	int32 CurrentDesktop() const;
	// How often the root window's background changed (tests).
	int32 CountUnderlayChanges() const { return fUnderlayChanges; }

	static const std::string& LastError() { return sLastError; }

	// For the windows and the input.
	xcb_connection_t* Connection() const { return fConnection; }
	xcb_ewmh_connection_t* Ewmh() { return &fEwmh; }
	const X11Atoms& Atoms() const { return fAtoms; }
	xcb_window_t Root() const { return fRoot; }
	int ScreenNumber() const { return fScreenNumber; }
	// The window the server's windows name as their group leader.
	xcb_window_t Leader() const { return fLeader; }
	// The visual, depth and colormap of windows with alpha (32 bits, only
	// while a compositor runs) or without.
	xcb_visualid_t Visual(bool alpha) const { return alpha ? fAlphaVisual : fVisual; }
	uint8 Depth(bool alpha) const { return alpha ? 32 : fDepth; }
	xcb_colormap_t Colormap(bool alpha) const { return alpha ? fAlphaColormap : fColormap; }
	// Whether a compositor blends windows with a 32-bit visual (it owns
	// _NET_WM_CM_Sn and the screen has such a visual).
	bool HasRealAlpha() const { return fCompositor && fAlphaVisual != 0; }
	bool UsesShm() const { return fShm; }
	bool HasShape() const { return fShape; }
	// Whether the window manager moves a window when asked
	// (_NET_WM_MOVERESIZE).
	bool WindowManagerMoves() const { return fWindowManagerMoves; }
	// Whether it keeps _NET_CLIENT_LIST_STACKING and restacks on request
	// (_NET_RESTACK_WINDOW).
	bool WindowManagerStacks() const { return fWindowManagerStacks; }
	// Whether the window is a note's, and whether any note is shown.
	bool IsNote(xcb_window_t window) const;
	bool HasNotes() const;
	// Restacks made to keep notes over foreign desktop windows (tests).
	int32 CountRestacks() const;
	// The server's window that has the keyboard, as X said last.
	void SetFocus(xcb_window_t window) { fFocus = window; }
	// The X server's time of the last event that carried one.
	xcb_timestamp_t LastTime() const { return fLastTime; }
	void SetLastTime(xcb_timestamp_t time) { fLastTime = time; }

	X11Window* FindSurface(int32 id) const;
	X11Window* SurfaceFor(xcb_window_t window) const;
	// Events that the windows and the input make.
	void Queue(const InputEvent& event) { fQueued.push_back(event); }
	// Sends what waits, and keeps any event that came meanwhile for the
	// next TakeEvents().
	void Flush();

private:
	status_t _CheckVisuals(const xcb_screen_t* screen);
	void _CheckShm();
	void _CheckWindowManager();
	void _CheckCompositor();
	void _WatchCompositor();
	void _CompositorChanged();
	void _ShowNotesOnOutputs();
	// What lies under the notes may have changed (workspace, outputs, the
	// desktop's settings): read again, and the notes laid over it again.
	void _UnderlayMayHaveChanged();
	void _ReblendNotes();
	void _WatchSettings();
	// A note is shown on the output that holds its top-left corner, and
	// hidden while none does.
	void _PlaceOnOutput(X11Window* window);
	void _RootChildConfigured(const xcb_configure_notify_event_t* event);
	void _Handle(xcb_generic_event_t* event, std::vector<InputEvent>* events);
	void _HandleError(const xcb_generic_error_t* error);
	void _CollectQueued();
	void _Wake();
	void _Fail(const std::string& reason) { sLastError = reason; }

	xcb_connection_t* fConnection;
	xcb_ewmh_connection_t fEwmh;
	bool fHaveEwmh;
	X11Atoms fAtoms;
	int fScreenNumber;
	xcb_window_t fRoot;
	xcb_window_t fLeader;
	xcb_visualid_t fVisual;
	uint8 fDepth;
	xcb_colormap_t fColormap;
	xcb_visualid_t fAlphaVisual;
	xcb_colormap_t fAlphaColormap;
	bool fShm;
	bool fShape;
	bool fCompositor;
	bool fWindowManagerMoves;
	bool fWindowManagerStacks;
	uint8 fShmEvent;  // first event number of each extension, 0 without it
	uint8 fXkbEvent;
	uint8 fRandrEvent;
	uint8 fXfixesEvent;
	xcb_timestamp_t fLastTime;
	xcb_window_t fFocus;

	int fEpoll;
	int fWake;
	// Notes mode: watches the folders of the desktop's settings, whose
	// picture lies under the notes where no root pixmap is set; -1 for none.
	int fSettingsWatch;
	// The underlay may have changed while a compositor ran.
	bool fUnderlayStale;
	std::deque<xcb_generic_event_t*> fPending;  // read while waiting; owned
	std::unique_ptr<X11Input> fInput;
	std::unique_ptr<X11Workspaces> fWorkspaces;  // NULL: the server keeps its own
	// Notes mode only.
	std::unique_ptr<X11Stacking> fStacking;
	std::unique_ptr<X11RootBackground> fRootBackground;
	std::unique_ptr<X11Outputs> fOutputs;
	// The window each window on the root has above it, as last heard.
	std::map<xcb_window_t, xcb_window_t> fAbove;
	std::map<int32, std::unique_ptr<X11Window>> fSurfaces;
	std::vector<InputEvent> fQueued;
	presentation_mode fMode;
	int32 fWidth;
	int32 fHeight;
	bool fScreenChanged;  // the root's size, since the server last took it
	int64 fFrames;
	int32 fErrors;
	int32 fUnderlayChanges;
	bool fBroken;

	static std::string sLastError;
};

#endif  // X11_BACKEND_H

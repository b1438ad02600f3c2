// What the screen is shown on. A backend does little: it presents finished
// frames and delivers input; composing is the same for all of them.
//
// Threading: every method is called on the server's main thread. A backend
// that needs a thread of its own (SDL) hides it, and signals EventFD() when
// it has input for TakeEvents().
#ifndef BACKEND_H
#define BACKEND_H

#include "InputEvent.h"
#include "Region.h"
#include "Surface.h"

#include <SupportDefs.h>

#include <string>
#include <vector>

class DragImage;
class PixelBuffer;
class SharedData;

struct BackendOptions {
	int32 width = 1024;  // pixels; a full-screen backend may choose its own
	int32 height = 768;
	bool fullScreen = false;
	std::string title = "desknote";
	// For backends that show windows as surfaces of the outer desktop.
	presentation_mode mode = PRESENT_NOTES;
};

class Backend {
public:
	virtual ~Backend() {}

	virtual const char* Name() const = 0;
	// Brings the output up. B_OK, or why it cannot run here.
	virtual status_t Init(const BackendOptions& options) = 0;
	// The screen's size in pixels, known after Init.
	virtual int32 Width() const = 0;
	virtual int32 Height() const = 0;

	// A descriptor that becomes readable when input waits, or -1 when the
	// backend has no input of its own.
	virtual int EventFD() const = 0;
	// Appends the waiting input events; never blocks.
	virtual void TakeEvents(std::vector<InputEvent>* events) = 0;

	// Shows the screen after the pixels in damage changed. The backend
	// copies what it needs before returning.
	virtual void Present(const PixelBuffer& screen, const Region& damage) = 0;
	// Frames presented so far.
	virtual int64 FramesPresented() const = 0;

	// The outer desktop's clipboard, which the "system" clipboard mirrors.
	// Only a backend shown on a desktop (sdl) has one; for the others there
	// is nothing to mirror and these do nothing.
	// Puts text there, without waiting for it.
	virtual void SetSystemClipboard(const std::string& text) {}
	// True and its text when it may have changed since the server last put
	// text there (another program took it, or the server never did); false
	// when it cannot have, or cannot be read. May wait a moment (bounded)
	// for the outer desktop to answer.
	virtual bool ReadSystemClipboard(std::string* text) { return false; }

	// Backends that show every window as a surface of the outer desktop
	// (wayland) say so; the server then tells them of each window instead of
	// presenting one frame, and their input names the window it fell on
	// (InputEvent::window).
	virtual bool PresentsSurfaces() const { return false; }
	virtual presentation_mode Mode() const { return PRESENT_DESKTOP; }
	// Shows the window id as a surface of that role. B_OK, or why not (the
	// window is then not shown).
	virtual status_t MapSurface(int32 id, const SurfaceSpec& spec) { return B_UNSUPPORTED; }
	// The window moved, resized, or changed title or role.
	virtual void ConfigureSurface(int32 id, const SurfaceSpec& spec) {}
	virtual void UnmapSurface(int32 id) {}
	// Memory to draw the surface's next frame in, when the outer desktop is
	// ready for one (false: not yet; the backend's EventFD() wakes the
	// server when it is). It holds an older frame: *stale (surface pixels)
	// is what differs from the last frame shown and must be drawn again.
	virtual bool BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale)
	{
		return false;
	}
	// Shows the frame begun; damage is what changed since the last one.
	virtual void EndSurfaceFrame(int32 id, const Region& damage) {}
	// Surfaces whose content the outer desktop lost since the last call (a
	// note shown again when its output came back): the server draws them
	// whole at their next frame.
	virtual void TakeLostSurfaces(std::vector<int32>* ids) {}
	// The window became the active one: the outer desktop gives its surface
	// the keyboard, if it is not there already (x11).
	virtual void ActivateSurface(int32 id) {}
	// Whether a drag the server's own pointer carries shows its image as a
	// surface of its own (role SURFACE_DRAG_IMAGE) that follows the pointer
	// (x11); the others show it through the outer desktop's drag and drop
	// (StartDrag), or not at all.
	virtual bool ShowsDragImage() const { return false; }

	// Shows the pixels area (inside the buffer) of a client's buffer as the
	// surface's next content, without copying them: the outer desktop reads
	// the client's memory itself, until it says it is done (then
	// ReadsClientBuffer turns false). damage (surface pixels) is what
	// changed since the content shown before. B_OK; B_WOULD_BLOCK when the
	// surface cannot take it yet (the backend's EventFD() wakes the server
	// when it can); B_UNSUPPORTED when it never can (draw the frame with
	// BeginSurfaceFrame instead).
	virtual status_t ShowClientPixels(int32 id, const ClientBuffer& buffer, const IntRect& area,
		const Region& damage)
	{
		return B_UNSUPPORTED;
	}
	// Whether the outer desktop may still read the client's buffer: the
	// answer to a hand-over that leaves that buffer to the client waits
	// until it no longer does.
	virtual bool ReadsClientBuffer(uint64 key) const { return false; }
	// The client's buffer goes: whatever the backend made of it goes too.
	virtual void ForgetClientBuffer(uint64 key) {}

	// Hands a drag that a window of the server's started, with the pointer
	// held on its surface, to the outer desktop's own drag and drop, so that
	// it may go across the outer desktop and onto its desktop: the image
	// follows the pointer, other programs are offered the message's bytes
	// (a private type) and text (text/plain, when not empty). A drop on
	// the bare desktop lands on dropWindow (-1: nowhere), at that point. B_OK
	// when the outer desktop carries it: its end then comes as
	// INPUT_DRAG_DROP or INPUT_DRAG_CANCEL; anything else leaves it to the
	// server's pointer.
	virtual status_t StartDrag(const DragImage& image, const SharedData& message,
		const std::string& text, int32 dropWindow)
	{
		return B_UNSUPPORTED;
	}

	// Asks the outer desktop to show its workspace that is the server's
	// workspace (0 to 31). True when it will: the switch then comes back as
	// INPUT_WORKSPACE; false when the outer desktop has none to show (the
	// server switches on its own).
	virtual bool ShowWorkspace(int32 workspace) { return false; }

	// "headless", "sdl", "wayland", "x11" or "auto". auto takes the backend
	// DESKNOTE_BACKEND names when it is set (the session's choice), else
	// wayland when
	// WAYLAND_DISPLAY names a compositor with the layer shell, x11 when only
	// DISPLAY is set (an X11 session) and its X server answers (saying
	// which), else sdl when DISPLAY or WAYLAND_DISPLAY is set and SDL comes
	// up on a display, headless otherwise (saying why on standard error). B_OK and
	// an initialised backend; B_BAD_VALUE for an unknown name, or the
	// backend's error.
	static status_t Create(const std::string& name, const BackendOptions& options,
		Backend** backend);
};

#endif  // BACKEND_H

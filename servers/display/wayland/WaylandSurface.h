// One window of the server as a surface of the Wayland compositor: a
// wl_surface with the role its SurfaceSpec asks for (a background layer
// surface, an xdg_toplevel with the server's frame, an xdg_popup), two
// wl_shm buffers it draws into in turn, and the frame callback that says
// when the compositor wants the next frame: nothing is drawn before it asks.
//
// Ownership: owned by the WaylandBackend; owns its Wayland objects and
// buffers. Threading: the server's main thread.
#ifndef WAYLAND_SURFACE_H
#define WAYLAND_SURFACE_H

#include "Region.h"
#include "ShmBuffer.h"
#include "Surface.h"

#include <SupportDefs.h>

#include <memory>

struct wl_buffer;
struct wl_callback;
struct wl_output;
struct wl_surface;
struct xdg_popup;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
class WaylandBackend;

class WaylandSurface {
public:
	WaylandSurface(WaylandBackend& backend, int32 id, const SurfaceSpec& spec);
	~WaylandSurface();

	// Makes the Wayland objects and sends the first, empty commit, on the
	// output that covers outputArea of the server's screen. B_OK,
	// B_UNSUPPORTED when the compositor lacks what the role needs.
	status_t Init(wl_output* output, const IntRect& outputArea, WaylandSurface* parent);
	// A new spec on the same output (a note that moves to another output
	// needs a new surface). A toplevel's new parent (its spec's) is told to
	// the compositor with it: parent is that window's surface, or NULL.
	void Configure(const SurfaceSpec& spec, WaylandSurface* parent = NULL);
	wl_output* Output() const { return fOutput; }
	const IntRect& OutputArea() const { return fOutputArea; }

	int32 ID() const { return fID; }
	const SurfaceSpec& Spec() const { return fSpec; }
	wl_surface* Surface() const { return fSurface; }
	xdg_surface* XdgSurface() const { return fXdgSurface; }
	xdg_toplevel* Toplevel() const { return fToplevel; }
	zwlr_layer_surface_v1* LayerSurface() const { return fLayerSurface; }

	// Whether the compositor takes a new frame now.
	bool ReadyForFrame() const { return fConfigured && fFrameCallback == NULL && !fClosed; }
	bool BeginFrame(SurfaceTarget* target, Region* stale);
	void EndFrame(const Region& damage);
	// Whether the compositor takes a client's buffer as the content now
	// (configured, not closed; it needs no frame callback: nothing is drawn).
	bool ReadyForClientBuffer() const { return fConfigured && !fClosed; }
	// Shows a client's wl_buffer (not owned) as the content, damage being
	// what changed since the content before.
	void ShowClientBuffer(wl_buffer* buffer, const Region& damage);

	// The compositor ended the role (a pop-up dismissed, an output gone).
	bool IsClosed() const { return fClosed; }
	// Without Wayland objects (a note whose output is gone) until Init
	// makes them again.
	void Park();
	bool IsParked() const { return fSurface == NULL; }

private:
	void _SetToplevelState();
	void _SetLayerState();
	void _SetInputRegion();
	void _Destroy();
	ShmBuffer* _FreeBuffer();

	static void _LayerConfigure(void* data, zwlr_layer_surface_v1* surface, uint32 serial,
		uint32 width, uint32 height);
	static void _LayerClosed(void* data, zwlr_layer_surface_v1* surface);
	static void _XdgConfigure(void* data, xdg_surface* surface, uint32 serial);
	static void _ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32 width,
		int32 height, struct wl_array* states);
	static void _ToplevelClose(void* data, xdg_toplevel* toplevel);
	static void _PopupConfigure(void* data, xdg_popup* popup, int32 x, int32 y, int32 width,
		int32 height);
	static void _PopupDone(void* data, xdg_popup* popup);
	static void _FrameDone(void* data, wl_callback* callback, uint32 time);

	WaylandBackend& fBackend;
	int32 fID;
	SurfaceSpec fSpec;
	wl_output* fOutput;
	IntRect fOutputArea;  // server screen pixels
	wl_surface* fSurface;
	zwlr_layer_surface_v1* fLayerSurface;
	xdg_surface* fXdgSurface;
	xdg_toplevel* fToplevel;
	xdg_popup* fPopup;
	wl_callback* fFrameCallback;
	bool fConfigured;
	bool fClosed;
	ShmBuffer* fDrawing;  // the buffer of the frame begun, NULL between frames
	std::unique_ptr<ShmBuffer> fBuffers[2];
};

#endif  // WAYLAND_SURFACE_H

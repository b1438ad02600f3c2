// The screen shown natively on a Wayland compositor that offers the layer
// shell (sway, Hyprland, KDE Plasma, COSMIC, river, niri, labwc), on
// libwayland-client: every window of the server is a surface of its own
// (WaylandSurface), drawn by the server's SurfacePresenter. The server's
// screen is the outputs' layout (the union of their logical rectangles,
// its top-left at 0, 0). Input comes back per surface (WaylandInput) and is
// given in the server's screen pixels.
//
// Threading: the server's main thread only. EventFD() is the compositor
// connection: readable when the compositor sent something; TakeEvents()
// reads and dispatches it without blocking.
#ifndef WAYLAND_BACKEND_H
#define WAYLAND_BACKEND_H

#include "Backend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class WaylandInput;
class WaylandSurface;

class WaylandBackend : public Backend {
public:
	WaylandBackend();
	~WaylandBackend() override;

	const char* Name() const override { return "wayland"; }
	// Connects to $WAYLAND_DISPLAY. B_ERROR when no compositor answers,
	// B_UNSUPPORTED when it lacks the layer shell, xdg-shell or wl_shm (the
	// reason is in LastError()).
	status_t Init(const BackendOptions& options) override;
	int32 Width() const override { return fWidth; }
	int32 Height() const override { return fHeight; }
	int EventFD() const override;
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

	// Whether a compositor answers on WAYLAND_DISPLAY and offers the layer
	// shell (what auto asks before it picks this backend). Connects and
	// disconnects.
	static bool CompositorHasLayerShell();
	static const std::string& LastError() { return sLastError; }

	// For the surfaces and the input.
	wl_compositor* Compositor() const { return fCompositor; }
	wl_shm* Shm() const { return fShm; }
	xdg_wm_base* WmBase() const { return fWmBase; }
	zwlr_layer_shell_v1* LayerShell() const { return fLayerShell; }
	wl_seat* Seat() const { return fSeat; }
	// The surface of a window, NULL; the window whose surface it is, NULL.
	WaylandSurface* FindSurface(int32 id) const;
	WaylandSurface* SurfaceFor(wl_surface* surface) const;
	// A press on a surface: its serial, for moves and pop-up grabs.
	void SetLastPress(uint32 serial) { fLastPressSerial = serial; }
	uint32 LastPress() const { return fLastPressSerial; }
	// Events that the surfaces and the input make (a close request).
	void Queue(const InputEvent& event) { fQueued.push_back(event); }
	// Asks the compositor to send what waits.
	void Flush();

private:
	struct Output {
		uint32 name = 0;
		wl_output* output = NULL;
		zxdg_output_v1* xdgOutput = NULL;
		int32 x = 0;
		int32 y = 0;
		int32 width = 0;
		int32 height = 0;
		std::string description;
	};

	void _Fail(const char* reason);
	wl_output* _OutputAt(int32 x, int32 y) const;

	static void _Global(void* data, wl_registry* registry, uint32 name, const char* interface,
		uint32 version);
	static void _GlobalRemove(void* data, wl_registry* registry, uint32 name);
	static void _OutputPosition(void* data, zxdg_output_v1* output, int32 x, int32 y);
	static void _OutputSize(void* data, zxdg_output_v1* output, int32 width, int32 height);
	static void _OutputName(void* data, zxdg_output_v1* output, const char* name);

	wl_display* fDisplay;
	wl_registry* fRegistry;
	wl_compositor* fCompositor;
	wl_shm* fShm;
	xdg_wm_base* fWmBase;
	zwlr_layer_shell_v1* fLayerShell;
	zxdg_output_manager_v1* fOutputManager;
	wl_seat* fSeat;
	std::vector<std::unique_ptr<Output>> fOutputs;
	std::unique_ptr<WaylandInput> fInput;
	std::map<int32, std::unique_ptr<WaylandSurface>> fSurfaces;
	std::vector<InputEvent> fQueued;
	presentation_mode fMode;
	int32 fWidth;
	int32 fHeight;
	int32 fOriginX;  // the layout's top-left, which is the screen's (0, 0)
	int32 fOriginY;
	int64 fFrames;
	uint32 fLastPressSerial;
	bool fBroken;

	static std::string sLastError;
};

#endif  // WAYLAND_BACKEND_H

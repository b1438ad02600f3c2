// The screen shown natively on a Wayland compositor that offers the layer
// shell (sway, Hyprland, KDE Plasma, COSMIC, river, niri, labwc), on
// libwayland-client: every window of the server is a surface of its own
// (WaylandSurface), drawn by the server's SurfacePresenter. The server's
// screen is the outputs' layout (the union of their logical rectangles,
// its top-left at 0, 0). Input comes back per surface (WaylandInput) and is
// given in the server's screen pixels.
//
// Workspaces follow the compositor's, where its IPC tells them (sway, i3:
// SwayIpc); otherwise every window stays on workspace 0 (said once).
//
// Threading: the server's main thread only. EventFD() is readable when the
// compositor sent something, on its connection or its IPC (an epoll set of
// both); TakeEvents() reads and dispatches it without blocking.
#ifndef WAYLAND_BACKEND_H
#define WAYLAND_BACKEND_H

#include "Backend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_data_device_manager;
struct wp_viewporter;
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
class ClientPools;
class SwayIpc;
class WaylandDrag;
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
	bool TakeScreenSize(int32* width, int32* height) override;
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
	void TakeLostSurfaces(std::vector<int32>* ids) override;
	status_t ShowClientPixels(int32 id, const ClientBuffer& buffer, const IntRect& area,
		const Region& damage) override;
	bool ReadsClientBuffer(uint64 key) const override;
	void ForgetClientBuffer(uint64 key) override;
	status_t StartDrag(const DragImage& image, const SharedData& message,
		const std::string& text, int32 dropWindow) override;
	bool ShowWorkspace(int32 workspace) override;

	// Whether a compositor answers on WAYLAND_DISPLAY and offers the layer
	// shell (what auto asks before it picks this backend). Connects and
	// disconnects.
	static bool CompositorHasLayerShell();
	// The same, told apart: B_OK it offers the layer shell, B_UNSUPPORTED it
	// answers without one (GNOME), B_ERROR none answers.
	static status_t ProbeLayerShell();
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
	void SetLastPress(uint32 serial, wl_surface* surface = NULL)
	{
		fLastPressSerial = serial;
		fLastPressSurface = surface;
	}
	uint32 LastPress() const { return fLastPressSerial; }
	// Events that the surfaces and the input make (a close request).
	void Queue(const InputEvent& event) { fQueued.push_back(event); }
	// Asks the compositor to send what waits.
	void Flush();
	// The compositor's drag ended: the press that began it is over.
	void DragEnded();
	// Outputs changed, or the compositor closed a note's surface: the notes
	// are placed again after this round of events.
	void OutputsChanged() { fOutputsChanged = true; }

private:
	struct Output {
		WaylandBackend* backend = NULL;
		uint32 name = 0;
		wl_output* output = NULL;
		zxdg_output_v1* xdgOutput = NULL;
		int32 x = 0;
		int32 y = 0;
		int32 width = 0;
		int32 height = 0;
		std::string description;  // its name (xdg-output), e.g. HEADLESS-1
		bool ready = false;  // its place is known
	};

	void _Fail(const char* reason);

	// Outputs (WaylandOutputs.cpp). The output that holds the point (server
	// screen pixels), else (orElseFirst) the first; NULL without one.
	const Output* _OutputAt(int32 x, int32 y, bool orElseFirst = true) const;
	IntRect _AreaOf(const Output* output) const;
	void _AddOutput(wl_registry* registry, uint32 name);
	void _WatchOutput(Output* output);
	void _RemoveOutput(uint32 name);
	// Notes follow the outputs: those whose output went (or whose surface
	// the compositor closed) are hidden, those whose output is back shown.
	void _PlaceNotes();
	// The screen follows the layout of the outputs: from the origin it had
	// at the start to the right and bottom edges of the farthest outputs.
	void _FollowLayout();

	static void _Global(void* data, wl_registry* registry, uint32 name, const char* interface,
		uint32 version);
	static void _GlobalRemove(void* data, wl_registry* registry, uint32 name);
	static void _OutputPosition(void* data, zxdg_output_v1* output, int32 x, int32 y);
	static void _OutputSize(void* data, zxdg_output_v1* output, int32 width, int32 height);
	static void _OutputDone(void* data, zxdg_output_v1* output);
	static void _OutputName(void* data, zxdg_output_v1* output, const char* name);

	wl_display* fDisplay;
	wl_registry* fRegistry;
	wl_compositor* fCompositor;
	wl_shm* fShm;
	xdg_wm_base* fWmBase;
	zwlr_layer_shell_v1* fLayerShell;
	zxdg_output_manager_v1* fOutputManager;
	wl_seat* fSeat;
	wl_data_device_manager* fDataDeviceManager;
	uint32 fDataDeviceVersion;
	wp_viewporter* fViewporter;
	// The surface that got the last press (for a drag's origin).
	wl_surface* fLastPressSurface;
	std::vector<std::unique_ptr<Output>> fOutputs;
	std::unique_ptr<WaylandInput> fInput;
	std::unique_ptr<ClientPools> fClientPools;
	std::unique_ptr<WaylandDrag> fDrag;
	std::unique_ptr<SwayIpc> fWorkspaces;
	int fEpoll;  // the connection and the IPC; -1 without
	bool fOutputsChanged;
	std::vector<int32> fLostSurfaces;  // shown again: to be drawn whole
	std::map<int32, std::unique_ptr<WaylandSurface>> fSurfaces;
	std::vector<InputEvent> fQueued;
	presentation_mode fMode;
	int32 fWidth;
	int32 fHeight;
	int32 fOriginX;  // the layout's top-left, which is the screen's (0, 0)
	int32 fOriginY;
	bool fScreenChanged;  // since the server last took its size
	int64 fFrames;
	uint32 fLastPressSerial;
	bool fBroken;

	static std::string sLastError;
};

#endif  // WAYLAND_BACKEND_H

#include "WaylandBackend.h"

#include "WaylandInput.h"
#include "WaylandSurface.h"

#include "wlr-layer-shell-client.h"
#include "xdg-output-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <climits>


std::string WaylandBackend::sLastError;


WaylandBackend::WaylandBackend()
	:
	fDisplay(NULL),
	fRegistry(NULL),
	fCompositor(NULL),
	fShm(NULL),
	fWmBase(NULL),
	fLayerShell(NULL),
	fOutputManager(NULL),
	fSeat(NULL),
	fMode(PRESENT_DESKTOP),
	fWidth(0),
	fHeight(0),
	fOriginX(0),
	fOriginY(0),
	fFrames(0),
	fLastPressSerial(0),
	fBroken(false)
{
}


WaylandBackend::~WaylandBackend()
{
	fSurfaces.clear();
	fInput.reset();
	for (std::unique_ptr<Output>& output : fOutputs) {
		if (output->xdgOutput != NULL)
			zxdg_output_v1_destroy(output->xdgOutput);
		if (output->output != NULL)
			wl_output_destroy(output->output);
	}
	fOutputs.clear();
	if (fSeat != NULL)
		wl_seat_destroy(fSeat);
	if (fOutputManager != NULL)
		zxdg_output_manager_v1_destroy(fOutputManager);
	if (fLayerShell != NULL)
		zwlr_layer_shell_v1_destroy(fLayerShell);
	if (fWmBase != NULL)
		xdg_wm_base_destroy(fWmBase);
	if (fShm != NULL)
		wl_shm_destroy(fShm);
	if (fCompositor != NULL)
		wl_compositor_destroy(fCompositor);
	if (fRegistry != NULL)
		wl_registry_destroy(fRegistry);
	if (fDisplay != NULL) {
		wl_display_flush(fDisplay);
		wl_display_disconnect(fDisplay);
	}
}


static void
Ping(void* data, xdg_wm_base* base, uint32 serial)
{
	xdg_wm_base_pong(base, serial);
}


void
WaylandBackend::_Global(void* data, wl_registry* registry, uint32 name,
	const char* interface, uint32 version)
{
	WaylandBackend* backend = (WaylandBackend*)data;
	if (strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
		backend->fCompositor = (wl_compositor*)wl_registry_bind(registry, name,
			&wl_compositor_interface, 4);
	} else if (strcmp(interface, wl_shm_interface.name) == 0) {
		backend->fShm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
	} else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
		backend->fWmBase = (xdg_wm_base*)wl_registry_bind(registry, name,
			&xdg_wm_base_interface, 1);
		static const xdg_wm_base_listener kListener = {Ping};
		xdg_wm_base_add_listener(backend->fWmBase, &kListener, backend);
	} else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && version >= 3) {
		backend->fLayerShell = (zwlr_layer_shell_v1*)wl_registry_bind(registry, name,
			&zwlr_layer_shell_v1_interface, std::min(version, 4u));
	} else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
		backend->fOutputManager = (zxdg_output_manager_v1*)wl_registry_bind(registry, name,
			&zxdg_output_manager_v1_interface, std::min(version, 2u));
	} else if (strcmp(interface, wl_seat_interface.name) == 0 && backend->fSeat == NULL) {
		// Version 4: the pointer and keyboard events the input listens to,
		// without the later ones it has no use for.
		backend->fSeat = (wl_seat*)wl_registry_bind(registry, name, &wl_seat_interface,
			std::min(version, 4u));
	} else if (strcmp(interface, wl_output_interface.name) == 0) {
		std::unique_ptr<Output> output(new Output);
		output->name = name;
		output->output = (wl_output*)wl_registry_bind(registry, name, &wl_output_interface,
			1);
		backend->fOutputs.push_back(std::move(output));
	}
}


void
WaylandBackend::_GlobalRemove(void* data, wl_registry* registry, uint32 name)
{
	WaylandBackend* backend = (WaylandBackend*)data;
	for (const std::unique_ptr<Output>& output : backend->fOutputs) {
		if (output->name == name) {
			fprintf(stderr, "display_server: output %s went away\n",
				output->description.c_str());
		}
	}
}


void
WaylandBackend::_OutputPosition(void* data, zxdg_output_v1* xdgOutput, int32 x, int32 y)
{
	Output* output = (Output*)data;
	output->x = x;
	output->y = y;
}


void
WaylandBackend::_OutputSize(void* data, zxdg_output_v1* xdgOutput, int32 width,
	int32 height)
{
	Output* output = (Output*)data;
	output->width = width;
	output->height = height;
}


static void OutputDone(void*, zxdg_output_v1*) {}


void
WaylandBackend::_OutputName(void* data, zxdg_output_v1* xdgOutput, const char* name)
{
	((Output*)data)->description = name;
}


static void OutputDescription(void*, zxdg_output_v1*, const char*) {}


void
WaylandBackend::_Fail(const char* reason)
{
	sLastError = reason;
}


status_t
WaylandBackend::Init(const BackendOptions& options)
{
	fMode = options.mode;
	fDisplay = wl_display_connect(NULL);
	if (fDisplay == NULL) {
		_Fail("no Wayland compositor answers on WAYLAND_DISPLAY");
		return B_ERROR;
	}
	fRegistry = wl_display_get_registry(fDisplay);
	static const wl_registry_listener kRegistryListener = {_Global, _GlobalRemove};
	wl_registry_add_listener(fRegistry, &kRegistryListener, this);
	if (wl_display_roundtrip(fDisplay) < 0) {
		_Fail("the Wayland compositor closed the connection");
		return B_ERROR;
	}
	if (fCompositor == NULL || fShm == NULL || fWmBase == NULL) {
		_Fail("the Wayland compositor lacks wl_compositor 4, wl_shm or xdg-shell");
		return B_UNSUPPORTED;
	}
	if (fLayerShell == NULL) {
		_Fail("the Wayland compositor offers no layer shell (zwlr_layer_shell_v1); GNOME "
			"does not: use --backend sdl there");
		return B_UNSUPPORTED;
	}
	if (fOutputManager == NULL || fOutputs.empty()) {
		_Fail("the Wayland compositor has no output, or no xdg-output");
		return B_UNSUPPORTED;
	}

	static const zxdg_output_v1_listener kOutputListener = {
		_OutputPosition, _OutputSize, OutputDone, _OutputName, OutputDescription
	};
	for (std::unique_ptr<Output>& output : fOutputs) {
		output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(fOutputManager,
			output->output);
		zxdg_output_v1_add_listener(output->xdgOutput, &kOutputListener, output.get());
	}
	if (wl_display_roundtrip(fDisplay) < 0) {
		_Fail("the Wayland compositor closed the connection");
		return B_ERROR;
	}

	// The screen is the layout of all outputs.
	int32 left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
	for (const std::unique_ptr<Output>& output : fOutputs) {
		if (output->width <= 0 || output->height <= 0)
			continue;
		left = std::min(left, output->x);
		top = std::min(top, output->y);
		right = std::max(right, output->x + output->width);
		bottom = std::max(bottom, output->y + output->height);
	}
	if (right <= left || bottom <= top) {
		_Fail("the Wayland compositor's outputs have no size");
		return B_UNSUPPORTED;
	}
	fOriginX = left;
	fOriginY = top;
	fWidth = std::min(right - left, (int32)8192);
	fHeight = std::min(bottom - top, (int32)8192);
	if (fSeat != NULL)
		fInput.reset(new WaylandInput(*this, fSeat));
	Flush();
	return B_OK;
}


int
WaylandBackend::EventFD() const
{
	return fDisplay != NULL ? wl_display_get_fd(fDisplay) : -1;
}


void
WaylandBackend::Flush()
{
	if (fDisplay == NULL || fBroken)
		return;
	// A full socket keeps the rest for the next flush; the compositor reads
	// it meanwhile, so this waits a moment at most.
	while (wl_display_flush(fDisplay) < 0 && errno == EAGAIN) {
		struct pollfd writable = {wl_display_get_fd(fDisplay), POLLOUT, 0};
		if (poll(&writable, 1, 1000) <= 0)
			break;
	}
}


void
WaylandBackend::TakeEvents(std::vector<InputEvent>* events)
{
	if (fDisplay == NULL || fBroken)
		return;
	while (wl_display_prepare_read(fDisplay) != 0)
		wl_display_dispatch_pending(fDisplay);
	if (wl_display_read_events(fDisplay) < 0 || wl_display_dispatch_pending(fDisplay) < 0) {
		fBroken = true;
		int error = wl_display_get_error(fDisplay);
		fprintf(stderr, "display_server: the Wayland compositor closed the connection (%s)\n",
			strerror(error != 0 ? error : EPIPE));
		InputEvent quit;
		quit.type = INPUT_QUIT;
		events->push_back(quit);
		return;
	}
	if (fInput != NULL)
		fInput->TakeEvents(events);
	events->insert(events->end(), fQueued.begin(), fQueued.end());
	fQueued.clear();
	Flush();
}


wl_output*
WaylandBackend::_OutputAt(int32 x, int32 y) const
{
	for (const std::unique_ptr<Output>& output : fOutputs) {
		int32 left = output->x - fOriginX;
		int32 top = output->y - fOriginY;
		if (x >= left && x < left + output->width && y >= top && y < top + output->height)
			return output->output;
	}
	return fOutputs.empty() ? NULL : fOutputs.front()->output;
}


WaylandSurface*
WaylandBackend::FindSurface(int32 id) const
{
	auto found = fSurfaces.find(id);
	return found != fSurfaces.end() ? found->second.get() : NULL;
}


WaylandSurface*
WaylandBackend::SurfaceFor(wl_surface* surface) const
{
	for (const auto& entry : fSurfaces) {
		if (entry.second->Surface() == surface)
			return entry.second.get();
	}
	return NULL;
}


status_t
WaylandBackend::MapSurface(int32 id, const SurfaceSpec& spec)
{
	if (fBroken)
		return B_ERROR;
	UnmapSurface(id);
	std::unique_ptr<WaylandSurface> surface(new WaylandSurface(*this, id, spec));
	WaylandSurface* parent = spec.parent >= 0 ? FindSurface(spec.parent) : NULL;
	status_t status = surface->Init(_OutputAt(spec.frame.left, spec.frame.top), parent);
	if (status != B_OK)
		return status;
	fSurfaces[id] = std::move(surface);
	Flush();
	return B_OK;
}


void
WaylandBackend::ConfigureSurface(int32 id, const SurfaceSpec& spec)
{
	WaylandSurface* surface = FindSurface(id);
	if (surface == NULL)
		return;
	if (surface->Spec().role != spec.role || surface->Spec().parent != spec.parent) {
		// A new role needs a new surface.
		MapSurface(id, spec);
		return;
	}
	surface->Configure(spec);
	Flush();
}


void
WaylandBackend::UnmapSurface(int32 id)
{
	if (fSurfaces.erase(id) != 0)
		Flush();
}


bool
WaylandBackend::BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale)
{
	WaylandSurface* surface = FindSurface(id);
	return surface != NULL && !fBroken && surface->BeginFrame(target, stale);
}


void
WaylandBackend::EndSurfaceFrame(int32 id, const Region& damage)
{
	WaylandSurface* surface = FindSurface(id);
	if (surface == NULL)
		return;
	surface->EndFrame(damage);
	fFrames++;
	Flush();
}


bool
WaylandBackend::CompositorHasLayerShell()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL)
		return false;
	bool found = false;
	wl_registry* registry = wl_display_get_registry(display);
	static const wl_registry_listener kListener = {
		[](void* data, wl_registry*, uint32, const char* interface, uint32) {
			if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
				*(bool*)data = true;
		},
		[](void*, wl_registry*, uint32) {}
	};
	wl_registry_add_listener(registry, &kListener, &found);
	wl_display_roundtrip(display);
	wl_registry_destroy(registry);
	wl_display_disconnect(display);
	return found;
}

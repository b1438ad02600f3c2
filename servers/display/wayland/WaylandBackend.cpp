#include "WaylandBackend.h"

#include "ClientPools.h"
#include "SwayIpc.h"
#include "WaylandDrag.h"
#include "Desktop.h"
#include "WaylandInput.h"
#include "WaylandSurface.h"

#include "viewporter-client.h"
#include "wlr-layer-shell-client.h"
#include "xdg-output-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <errno.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <climits>

std::string WaylandBackend::sLastError;

WaylandBackend::WaylandBackend() :
	fDisplay(NULL),
	fRegistry(NULL),
	fCompositor(NULL),
	fShm(NULL),
	fWmBase(NULL),
	fLayerShell(NULL),
	fOutputManager(NULL),
	fSeat(NULL),
	fDataDeviceManager(NULL),
	fDataDeviceVersion(0),
	fViewporter(NULL),
	fLastPressSurface(NULL),
	fEpoll(-1),
	fOutputsChanged(false),
	fMode(PRESENT_DESKTOP),
	fWidth(0),
	fHeight(0),
	fOriginX(0),
	fOriginY(0),
	fScreenChanged(false),
	fFrames(0),
	fLastPressSerial(0),
	fBroken(false)
{
}

WaylandBackend::~WaylandBackend()
{
	fDrag.reset();
	fWorkspaces.reset();
	if (fEpoll >= 0)
		close(fEpoll);
	fSurfaces.clear();
	fClientPools.reset();
	fInput.reset();
	for (std::unique_ptr<Output>& output : fOutputs) {
		if (output->xdgOutput != NULL)
			zxdg_output_v1_destroy(output->xdgOutput);
		if (output->output != NULL)
			wl_output_destroy(output->output);
	}
	fOutputs.clear();
	if (fDataDeviceManager != NULL)
		wl_data_device_manager_destroy(fDataDeviceManager);
	if (fViewporter != NULL)
		wp_viewporter_destroy(fViewporter);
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

static void Ping(void* data, xdg_wm_base* base, uint32 serial)
{
	xdg_wm_base_pong(base, serial);
}

void WaylandBackend::_Global(void* data, wl_registry* registry, uint32 name,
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
	} else if (strcmp(interface, wl_data_device_manager_interface.name) == 0) {
		backend->fDataDeviceVersion = std::min(version, 3u);
		backend->fDataDeviceManager = (wl_data_device_manager*)wl_registry_bind(registry, name,
			&wl_data_device_manager_interface, backend->fDataDeviceVersion);
	} else if (strcmp(interface, wp_viewporter_interface.name) == 0) {
		backend->fViewporter = (wp_viewporter*)wl_registry_bind(registry, name,
			&wp_viewporter_interface, 1);
	} else if (strcmp(interface, wl_output_interface.name) == 0)
		backend->_AddOutput(registry, name);
}

void WaylandBackend::_Fail(const char* reason)
{
	sLastError = reason;
}

status_t WaylandBackend::Init(const BackendOptions& options)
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

	for (std::unique_ptr<Output>& output : fOutputs)
		_WatchOutput(output.get());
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
	fClientPools.reset(new ClientPools(fShm));
	if (fSeat != NULL && fDataDeviceManager != NULL) {
		fDrag.reset(
			new WaylandDrag(*this, fDataDeviceManager, fDataDeviceVersion, fSeat, fViewporter));
	}
	fWorkspaces.reset(new SwayIpc);
	status_t ipc = fWorkspaces->Connect();
	if (ipc != B_OK) {
		fprintf(stderr,
			"display_server: the compositor tells no workspaces (%s); every "
			"window stays on workspace 0\n",
			ipc == B_ENTRY_NOT_FOUND ? "neither SWAYSOCK nor I3SOCK is set" : strerror(ipc));
	}
	fEpoll = epoll_create1(EPOLL_CLOEXEC);
	if (fEpoll >= 0) {
		for (int fd : {wl_display_get_fd(fDisplay), fWorkspaces->FD()}) {
			if (fd < 0)
				continue;
			struct epoll_event event = {};
			event.events = EPOLLIN;
			event.data.fd = fd;
			epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &event);
		}
	}
	Flush();
	return B_OK;
}

int WaylandBackend::EventFD() const
{
	if (fEpoll >= 0)
		return fEpoll;
	return fDisplay != NULL ? wl_display_get_fd(fDisplay) : -1;
}

bool WaylandBackend::ShowWorkspace(int32 workspace)
{
	return fWorkspaces != NULL && fWorkspaces->IsConnected()
		&& fWorkspaces->Activate(workspace) == B_OK;
}

void WaylandBackend::Flush()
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

void WaylandBackend::TakeEvents(std::vector<InputEvent>* events)
{
	if (fDisplay == NULL || fBroken)
		return;
	// What the IPC told: workspace switches.
	if (fWorkspaces != NULL && fWorkspaces->IsConnected()) {
		std::vector<int32> switches;
		if (!fWorkspaces->Read(&switches)) {
			fprintf(stderr,
				"display_server: the compositor's IPC closed; the workspace "
				"stays as it is\n");
		}
		for (int32 workspace : switches) {
			InputEvent event;
			event.type = INPUT_WORKSPACE;
			event.when = Desktop::Now();
			event.workspace = workspace;
			fQueued.push_back(event);
		}
	}
	// The connection is read only when it has something: the epoll set
	// may have woken for the IPC alone.
	while (wl_display_prepare_read(fDisplay) != 0)
		wl_display_dispatch_pending(fDisplay);
	struct pollfd readable = {wl_display_get_fd(fDisplay), POLLIN, 0};
	int read = 0;
	if (poll(&readable, 1, 0) > 0)
		read = wl_display_read_events(fDisplay);
	else
		wl_display_cancel_read(fDisplay);
	if (read < 0 || wl_display_dispatch_pending(fDisplay) < 0) {
		fBroken = true;
		int error = wl_display_get_error(fDisplay);
		fprintf(stderr, "display_server: the Wayland compositor closed the connection (%s)\n",
			strerror(error != 0 ? error : EPIPE));
		InputEvent quit;
		quit.type = INPUT_QUIT;
		events->push_back(quit);
		return;
	}
	if (fOutputsChanged)
		_PlaceNotes();
	if (fInput != NULL)
		fInput->TakeEvents(events);
	events->insert(events->end(), fQueued.begin(), fQueued.end());
	fQueued.clear();
	Flush();
}

WaylandSurface* WaylandBackend::FindSurface(int32 id) const
{
	auto found = fSurfaces.find(id);
	return found != fSurfaces.end() ? found->second.get() : NULL;
}

WaylandSurface* WaylandBackend::SurfaceFor(wl_surface* surface) const
{
	for (const auto& entry : fSurfaces) {
		if (entry.second->Surface() == surface)
			return entry.second.get();
	}
	return NULL;
}

status_t WaylandBackend::MapSurface(int32 id, const SurfaceSpec& spec)
{
	if (fBroken)
		return B_ERROR;
	UnmapSurface(id);
	std::unique_ptr<WaylandSurface> surface(new WaylandSurface(*this, id, spec));
	WaylandSurface* parent = spec.parent >= 0 ? FindSurface(spec.parent) : NULL;
	const Output* output = _OutputAt(spec.frame.left, spec.frame.top,
		spec.role != SURFACE_NOTE);
	if (output == NULL && spec.role == SURFACE_NOTE) {
		fprintf(stderr,
			"display_server: no output shows the note at %d,%d now; hidden "
			"until one does\n",
			(int)spec.frame.left, (int)spec.frame.top);
		fSurfaces[id] = std::move(surface);
		return B_OK;
	}
	status_t status = surface->Init(output != NULL ? output->output : NULL, _AreaOf(output),
		parent);
	if (status != B_OK)
		return status;
	fSurfaces[id] = std::move(surface);
	Flush();
	return B_OK;
}

void WaylandBackend::ConfigureSurface(int32 id, const SurfaceSpec& spec)
{
	WaylandSurface* surface = FindSurface(id);
	if (surface == NULL)
		return;
	const Output* output = _OutputAt(spec.frame.left, spec.frame.top,
		spec.role != SURFACE_NOTE);
	bool otherOutput = spec.role == SURFACE_NOTE
		&& (output != NULL ? output->output : NULL) != surface->Output();
	if (surface->Spec().role != spec.role || otherOutput
		|| (spec.role == SURFACE_POPUP && surface->Spec().parent != spec.parent)) {
		// A new role, a pop-up's new parent or a note's new output needs a
		// new surface; a toplevel is told its new parent.
		MapSurface(id, spec);
		return;
	}
	surface->Configure(spec, spec.parent >= 0 ? FindSurface(spec.parent) : NULL);
	Flush();
}

void WaylandBackend::UnmapSurface(int32 id)
{
	if (fSurfaces.erase(id) != 0)
		Flush();
}

bool WaylandBackend::BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale)
{
	WaylandSurface* surface = FindSurface(id);
	return surface != NULL && !fBroken && !surface->IsParked()
		&& surface->BeginFrame(target, stale);
}

void WaylandBackend::EndSurfaceFrame(int32 id, const Region& damage)
{
	WaylandSurface* surface = FindSurface(id);
	if (surface == NULL)
		return;
	surface->EndFrame(damage);
	fFrames++;
	Flush();
}

bool WaylandBackend::CompositorHasLayerShell()
{
	return ProbeLayerShell() == B_OK;
}

status_t WaylandBackend::ProbeLayerShell()
{
	wl_display* display = wl_display_connect(NULL);
	if (display == NULL)
		return B_ERROR;
	bool found = false;
	wl_registry* registry = wl_display_get_registry(display);
	static const wl_registry_listener kListener = {
		[](void* data, wl_registry*, uint32, const char* interface, uint32) {
		if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
			*(bool*)data = true;
		},
		[](void*, wl_registry*, uint32) {}};
	wl_registry_add_listener(registry, &kListener, &found);
	bool answered = wl_display_roundtrip(display) >= 0;
	wl_registry_destroy(registry);
	wl_display_disconnect(display);
	if (found)
		return B_OK;
	if (answered)
		return B_UNSUPPORTED;
	return B_ERROR;
}

status_t WaylandBackend::ShowClientPixels(int32 id, const ClientBuffer& buffer,
	const IntRect& area, const Region& damage)
{
	WaylandSurface* surface = FindSurface(id);
	if (surface == NULL || fClientPools == NULL || fBroken)
		return B_UNSUPPORTED;
	if (surface->IsParked() || !surface->ReadyForClientBuffer())
		return B_WOULD_BLOCK;
	wl_buffer* shown = fClientPools->BufferFor(buffer, area);
	if (shown == NULL)
		return B_UNSUPPORTED;
	surface->ShowClientBuffer(shown, damage);
	fClientPools->SetBusy(shown);
	fFrames++;
	Flush();
	return B_OK;
}

bool WaylandBackend::ReadsClientBuffer(uint64 key) const
{
	return fClientPools != NULL && !fBroken && fClientPools->IsRead(key);
}

void WaylandBackend::ForgetClientBuffer(uint64 key)
{
	if (fClientPools != NULL)
		fClientPools->Forget(key);
}

status_t WaylandBackend::StartDrag(const DragImage& image, const SharedData& message,
	const std::string& text, int32 dropWindow)
{
	if (fDrag == NULL || fBroken || fLastPressSurface == NULL
		|| SurfaceFor(fLastPressSurface) == NULL)
		return B_UNSUPPORTED;
	std::vector<WaylandDrag::Output> outputs;
	for (const std::unique_ptr<Output>& output : fOutputs) {
		if (output->width > 0 && output->height > 0)
			outputs.push_back(WaylandDrag::Output{output->output, _AreaOf(output.get())});
	}
	return fDrag->Start(fLastPressSurface, fLastPressSerial, image, message, text, dropWindow,
		outputs);
}

void WaylandBackend::DragEnded()
{
	if (fInput != NULL)
		fInput->ForgetButtons();
}

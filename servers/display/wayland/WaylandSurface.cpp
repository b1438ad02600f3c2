/*
 * Carries a window from its spec to pixels on the compositor. Init makes the objects for the role
 * and commits without a buffer; the configure event that answers sets fConfigured, and from then
 * on BeginFrame hands out one of two shared memory buffers and EndFrame commits it. The pending
 * frame callback holds back the next frame until _FrameDone clears it. Park and Init both start
 * from _Destroy, so a surface can lose its objects and get them again while its id and spec stay.
 * The listeners get this object as their data, so it must stay at its address while the Wayland
 * objects live.
 */
#include "WaylandSurface.h"

#include "WaylandBackend.h"

#include "wlr-layer-shell-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <stdio.h>
#include <string.h>

WaylandSurface::WaylandSurface(WaylandBackend& backend, int32 id, const SurfaceSpec& spec) :
	fBackend(backend),
	fID(id),
	fSpec(spec),
	fOutput(NULL),
	fOutputArea{0, 0, 0, 0},
	fSurface(NULL),
	fLayerSurface(NULL),
	fXdgSurface(NULL),
	fToplevel(NULL),
	fPopup(NULL),
	fFrameCallback(NULL),
	fConfigured(false),
	fClosed(false),
	fDrawing(NULL)
{
}

WaylandSurface::~WaylandSurface()
{
	_Destroy();
}

// Works on a half-made surface too, as each pointer is checked, and a second call finds nothing to
// do. The order is the protocol's: the role objects go before their xdg_surface, and that before
// the wl_surface. Destroying the callback first keeps _FrameDone from arriving for a frame that no
// longer counts.
void WaylandSurface::_Destroy()
{
	if (fFrameCallback != NULL)
		wl_callback_destroy(fFrameCallback);
	if (fPopup != NULL)
		xdg_popup_destroy(fPopup);
	if (fToplevel != NULL)
		xdg_toplevel_destroy(fToplevel);
	if (fXdgSurface != NULL)
		xdg_surface_destroy(fXdgSurface);
	if (fLayerSurface != NULL)
		zwlr_layer_surface_v1_destroy(fLayerSurface);
	if (fSurface != NULL)
		wl_surface_destroy(fSurface);
	fFrameCallback = NULL;
	fPopup = NULL;
	fToplevel = NULL;
	fXdgSurface = NULL;
	fLayerSurface = NULL;
	fSurface = NULL;
	// The buffers go last: the surface that showed them is gone.
	fBuffers[0].reset();
	fBuffers[1].reset();
	fDrawing = NULL;
}

void WaylandSurface::Park()
{
	_Destroy();
	fOutput = NULL;
	fConfigured = false;
	fClosed = false;
}

// Can be called on a live surface: whatever it had is dropped first, and it must be configured
// again before it draws. On an error the caller gets a surface that has no role.
status_t WaylandSurface::Init(wl_output* output, const IntRect& outputArea,
	WaylandSurface* parent)
{
	_Destroy();
	fOutput = output;
	fOutputArea = outputArea;
	fConfigured = false;
	fClosed = false;
	fSurface = wl_compositor_create_surface(fBackend.Compositor());
	if (fSurface == NULL)
		return B_NO_MEMORY;
	// Lets code that is handed just the wl_surface, as pointer events are, get back to this
	// object.
	wl_surface_set_user_data(fSurface, this);
	_SetInputRegion();

	switch (fSpec.role) {
		case SURFACE_BACKGROUND:
		case SURFACE_NOTE:
		{
			if (fBackend.LayerShell() == NULL)
				return B_UNSUPPORTED;
			// "desktop": what the notes are, and how KWin learns to keep
			// them through "show desktop".
			fLayerSurface = zwlr_layer_shell_v1_get_layer_surface(fBackend.LayerShell(),
				fSurface, output,
				fSpec.role == SURFACE_BACKGROUND ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND
												 : ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM,
				"desktop");
			static const zwlr_layer_surface_v1_listener kLayerListener = {_LayerConfigure,
				_LayerClosed};
			zwlr_layer_surface_v1_add_listener(fLayerSurface, &kLayerListener, this);
			_SetLayerState();
			break;
		}
		case SURFACE_TOPLEVEL:
		case SURFACE_POPUP:
		{
			fXdgSurface = xdg_wm_base_get_xdg_surface(fBackend.WmBase(), fSurface);
			static const xdg_surface_listener kXdgListener = {_XdgConfigure};
			xdg_surface_add_listener(fXdgSurface, &kXdgListener, this);
			// A parent helps only while it has a live role object; a parked one does not, and the
			// pop-up then becomes a toplevel.
			if (fSpec.role == SURFACE_POPUP && parent != NULL
				&& (parent->XdgSurface() != NULL || parent->LayerSurface() != NULL)) {
				xdg_positioner* positioner = xdg_wm_base_create_positioner(fBackend.WmBase());
				const IntRect& parentFrame = parent->Spec().frame;
				xdg_positioner_set_size(positioner, fSpec.frame.Width(), fSpec.frame.Height());
				// A one-pixel anchor at the pop-up's offset in its parent: with the parent at
				// 100,100 and the pop-up at 140,180 it is at 40,80. Anchor top left and gravity
				// bottom right then put the pop-up's top-left corner there.
				xdg_positioner_set_anchor_rect(positioner, fSpec.frame.left - parentFrame.left,
					fSpec.frame.top - parentFrame.top, 1, 1);
				xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
				xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
				// Lets the compositor shift the pop-up along either axis when it would not fit on
				// the output.
				xdg_positioner_set_constraint_adjustment(positioner,
					XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X
						| XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
				// The parent is NULL here when it is a layer surface;
				// zwlr_layer_surface_v1_get_popup below supplies it, which has to happen before
				// the first commit.
				fPopup = xdg_surface_get_popup(fXdgSurface, parent->XdgSurface(), positioner);
				xdg_positioner_destroy(positioner);
				static const xdg_popup_listener kPopupListener = {_PopupConfigure, _PopupDone,
					NULL};
				xdg_popup_add_listener(fPopup, &kPopupListener, this);
				if (parent->LayerSurface() != NULL)
					zwlr_layer_surface_v1_get_popup(parent->LayerSurface(), fPopup);
				// A grab needs the serial of a press and must be asked for before the pop-up is
				// mapped. With it, a click elsewhere makes the compositor dismiss the pop-up,
				// which arrives in _PopupDone.
				if (fBackend.Seat() != NULL && fBackend.LastPress() != 0)
					xdg_popup_grab(fPopup, fBackend.Seat(), fBackend.LastPress());
			} else {
				// A pop-up without a parent surface is a window of its own.
				fToplevel = xdg_surface_get_toplevel(fXdgSurface);
				// Filled by name, so handlers for events of later protocol versions stay NULL.
				// libwayland aborts on an event without a handler, so binding a version that sends
				// more of them needs more entries here.
				static const xdg_toplevel_listener kToplevelListener = [] {
					xdg_toplevel_listener listener = {};
					listener.configure = _ToplevelConfigure;
					listener.close = _ToplevelClose;
					return listener;
				}();
				xdg_toplevel_add_listener(fToplevel, &kToplevelListener, this);
				xdg_toplevel_set_app_id(fToplevel, "desknote");
				if (parent != NULL && parent->Toplevel() != NULL)
					xdg_toplevel_set_parent(fToplevel, parent->Toplevel());
				_SetToplevelState();
			}
			break;
		}
		case SURFACE_DRAG_IMAGE:
			// Never asked for: drags show their image through the
			// compositor's drag and drop here (ShowsDragImage() is false).
			return B_UNSUPPORTED;
	}
	// The first commit carries no buffer: the compositor answers with the
	// configure that allows one.
	wl_surface_commit(fSurface);
	return B_OK;
}

void WaylandSurface::_SetLayerState()
{
	if (fSpec.role == SURFACE_BACKGROUND) {
		zwlr_layer_surface_v1_set_anchor(fLayerSurface,
			ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
				| ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
		// Zero leaves the size to the compositor, which the protocol allows because the surface is
		// anchored to opposite edges on both axes.
		zwlr_layer_surface_v1_set_size(fLayerSurface, 0, 0);
		// With -1 the surface ignores the space that panels reserve and reaches under them.
		zwlr_layer_surface_v1_set_exclusive_zone(fLayerSurface, -1);
	} else {
		// At its place on its output: the margins are its offset there.
		zwlr_layer_surface_v1_set_anchor(fLayerSurface,
			ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
		zwlr_layer_surface_v1_set_size(fLayerSurface, fSpec.frame.Width(),
			fSpec.frame.Height());
		// The order is top, right, bottom, left. A note at 2020,150 on an output whose area starts
		// at 1920,0 gets 150 from the top and 100 from the left.
		zwlr_layer_surface_v1_set_margin(fLayerSurface, fSpec.frame.top - fOutputArea.top, 0, 0,
			fSpec.frame.left - fOutputArea.left);
		zwlr_layer_surface_v1_set_exclusive_zone(fLayerSurface, 0);
	}
	zwlr_layer_surface_v1_set_keyboard_interactivity(fLayerSurface,
		ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
}

void WaylandSurface::_SetToplevelState()
{
	xdg_toplevel_set_title(fToplevel, fSpec.title.c_str());
	// The window keeps the size the server gives it; a fixed size also
	// makes tiling compositors float it instead of tiling it.
	xdg_toplevel_set_min_size(fToplevel, fSpec.frame.Width(), fSpec.frame.Height());
	xdg_toplevel_set_max_size(fToplevel, fSpec.frame.Width(), fSpec.frame.Height());
	xdg_surface_set_window_geometry(fXdgSurface, 0, 0, fSpec.frame.Width(),
		fSpec.frame.Height());
}

// An empty spec region means no restriction, not no input: NULL makes the whole surface take
// input. The region is copied by the request, so it can be destroyed at once; it takes effect with
// the next commit.
void WaylandSurface::_SetInputRegion()
{
	if (fSpec.input.IsEmpty()) {
		wl_surface_set_input_region(fSurface, NULL);
		return;
	}
	wl_region* region = wl_compositor_create_region(fBackend.Compositor());
	for (int32 i = 0; i < fSpec.input.CountRects(); i++) {
		IntRect rect = fSpec.input.RectAt(i);
		wl_region_add(region, rect.left, rect.top, rect.Width(), rect.Height());
	}
	wl_surface_set_input_region(fSurface, region);
	wl_region_destroy(region);
}

void WaylandSurface::Configure(const SurfaceSpec& spec, WaylandSurface* parent)
{
	// Compared before fSpec is overwritten, which would hide the difference.
	bool newParent = spec.parent != fSpec.parent;
	fSpec = spec;
	// A parked surface just keeps the new spec; the next Init reads it.
	if (fSurface == NULL)
		return;
	_SetInputRegion();
	if (fToplevel != NULL && newParent) {
		xdg_toplevel_set_parent(fToplevel,
			parent != NULL && parent->Toplevel() != NULL ? parent->Toplevel() : NULL);
	}
	if (fToplevel != NULL)
		_SetToplevelState();
	else if (fLayerSurface != NULL)
		_SetLayerState();
	// The state applies with the next frame's commit; without a frame due,
	// commit it now.
	if (fFrameCallback == NULL && fConfigured)
		wl_surface_commit(fSurface);
}

// Gives a buffer of the spec's size that the compositor is not using, or NULL. Idle buffers of
// another size or opacity are dropped first to free their slot; a busy one must stay until its
// release, so after a resize it can hold a slot for a while.
ShmBuffer* WaylandSurface::_FreeBuffer()
{
	int32 width = fSpec.frame.Width();
	int32 height = fSpec.frame.Height();
	for (std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
		if (buffer != NULL
			&& (buffer->Width() != width || buffer->Height() != height
				|| buffer->Opaque() != fSpec.opaque)
			&& !buffer->IsBusy())
			buffer.reset();
	}
	// Opacity needs no test here, as the loop above dropped the idle buffers that differ in it.
	for (std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
		if (buffer != NULL && !buffer->IsBusy() && buffer->Width() == width
			&& buffer->Height() == height)
			return buffer.get();
	}
	for (std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
		if (buffer == NULL) {
			ShmBuffer* made = NULL;
			status_t status = ShmBuffer::Create(fBackend.Shm(), width, height, fSpec.opaque,
				&made);
			if (status != B_OK) {
				fprintf(stderr, "display_server: no buffer for window %d: %s\n", (int)fID,
					strerror(status));
				return NULL;
			}
			buffer.reset(made);
			return made;
		}
	}
	// Both are still shown or read; their release wakes the server.
	return NULL;
}

// After true, the caller must redraw stale as well as its new damage: stale is what this buffer
// missed while the other content was shown. Each true needs an EndFrame, which clears fDrawing.
bool WaylandSurface::BeginFrame(SurfaceTarget* target, Region* stale)
{
	if (!ReadyForFrame())
		return false;
	fDrawing = _FreeBuffer();
	if (fDrawing == NULL)
		return false;
	*target = fDrawing->Target();
	*stale = fDrawing->Stale();
	return true;
}

void WaylandSurface::EndFrame(const Region& damage)
{
	if (fDrawing == NULL)
		return;
	// The other buffer did not get this drawing, so it remembers the damage. When frame 1 paints
	// area R into the first buffer, the second has R in its stale region when frame 2 begins.
	for (std::unique_ptr<ShmBuffer>& buffer : fBuffers) {
		if (buffer != NULL && buffer.get() != fDrawing)
			buffer->Stale().Include(damage);
	}
	fDrawing->Stale().MakeEmpty();
	wl_surface_attach(fSurface, fDrawing->Buffer(), 0, 0);
	for (int32 i = 0; i < damage.CountRects(); i++) {
		IntRect rect = damage.RectAt(i);
		wl_surface_damage_buffer(fSurface, rect.left, rect.top, rect.Width(), rect.Height());
	}
	// The request belongs to the commit that follows, so it has to come before it. Until the
	// callback fires, ReadyForFrame is false.
	fFrameCallback = wl_surface_frame(fSurface);
	static const wl_callback_listener kFrameListener = {_FrameDone};
	wl_callback_add_listener(fFrameCallback, &kFrameListener, this);
	wl_surface_commit(fSurface);
	fDrawing->SetBusy();
	fDrawing = NULL;
}

// Valid while ReadyForClientBuffer holds. It asks for no callback and leaves fFrameCallback alone,
// so showing client buffers does not hold up the server's own frames.
void WaylandSurface::ShowClientBuffer(wl_buffer* buffer, const Region& damage)
{
	// Our own buffers miss what the client's shows from now on.
	for (std::unique_ptr<ShmBuffer>& own : fBuffers) {
		if (own != NULL)
			own->Stale().Include(damage);
	}
	wl_surface_attach(fSurface, buffer, 0, 0);
	for (int32 i = 0; i < damage.CountRects(); i++) {
		IntRect rect = damage.RectAt(i);
		wl_surface_damage_buffer(fSurface, rect.left, rect.top, rect.Width(), rect.Height());
	}
	wl_surface_commit(fSurface);
}

void WaylandSurface::_LayerConfigure(void* data, zwlr_layer_surface_v1* layerSurface,
	uint32 serial, uint32 width, uint32 height)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	// The protocol wants the configure acknowledged before a buffer is committed, and fConfigured
	// is what lets frames start.
	zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
	surface->fConfigured = true;
}

// fClosed stops further frames. For a note, _PlaceNotes sees the flag and makes the surface again
// if an output still holds its corner.
void WaylandSurface::_LayerClosed(void* data, zwlr_layer_surface_v1* layerSurface)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	surface->fClosed = true;
	surface->fBackend.OutputsChanged();
}

void WaylandSurface::_XdgConfigure(void* data, xdg_surface* xdgSurface, uint32 serial)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	xdg_surface_ack_configure(xdgSurface, serial);
	surface->fConfigured = true;
}

void WaylandSurface::_ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32 width,
	int32 height, struct wl_array* states)
{
	// The server decides its windows' sizes; the size asked for is ignored.
}

// Passes the wish on as an event and changes nothing here: the surface keeps drawing until the
// server acts.
void WaylandSurface::_ToplevelClose(void* data, xdg_toplevel* toplevel)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	InputEvent event;
	event.type = INPUT_CLOSE_WINDOW;
	event.window = surface->fID;
	surface->fBackend.Queue(event);
}

void WaylandSurface::_PopupConfigure(void* data, xdg_popup* popup, int32 x, int32 y,
	int32 width, int32 height)
{
}

// Unlike a toplevel's close this is final: the compositor has already taken the pop-up down, so
// drawing stops at once and the server is told.
void WaylandSurface::_PopupDone(void* data, xdg_popup* popup)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	surface->fClosed = true;
	InputEvent event;
	event.type = INPUT_CLOSE_WINDOW;
	event.window = surface->fID;
	surface->fBackend.Queue(event);
}

void WaylandSurface::_FrameDone(void* data, wl_callback* callback, uint32 time)
{
	WaylandSurface* surface = (WaylandSurface*)data;
	wl_callback_destroy(callback);
	// Makes ReadyForFrame true again, and keeps _Destroy from destroying the callback a second
	// time.
	surface->fFrameCallback = NULL;
}

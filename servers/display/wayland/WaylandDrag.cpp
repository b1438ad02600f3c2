/*
 * Runs the compositor's drag and drop, one drag at a time, as both its source and its drop target.
 * Start builds the data source, the icon and the catchers and hands them to the compositor; from
 * then on the static listener callbacks drive everything. The device callbacks turn enter, motion,
 * leave and drop into input events queued on the backend, while the source callbacks hand out the
 * bytes and finish the drag. Both halves share fEnded, so that the server hears of one end per
 * drag, be it a drop or a cancel. _End releases what belongs to a single drag and clears fSource,
 * which lets the next Start through.
 */
#include "WaylandDrag.h"

#include "Desktop.h"
#include "DragImage.h"
#include "SharedData.h"
#include "WaylandBackend.h"
#include "WaylandSurface.h"

#include "viewporter-client.h"
#include "wlr-layer-shell-client.h"

#include <ServerProtocol.h>

#include <wayland-client.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <thread>

const char* const WaylandDrag::kMessageType = "application/x-vnd.desknote-dragged-message";
static const char* const kTextType = "text/plain;charset=utf-8";
// The user data of an offer that carries our type, and of any other.
static char sOurs;
// Only the addresses of these two are compared, as tags on an offer; their values are not read.
static char sOthers;
// The source offers these and an accepted offer asks for the same set, so the two sides have an
// action in common.
static const uint32 kActions = WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY
	| WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE;

WaylandDrag::WaylandDrag(WaylandBackend& backend, wl_data_device_manager* manager,
	uint32 version, wl_seat* seat, wp_viewporter* viewporter) :
	fBackend(backend),
	fManager(manager),
	fVersion(version),
	fViewporter(viewporter),
	fDevice(NULL),
	fSource(NULL),
	fIcon(NULL),
	fDropWindow(-1),
	fEnded(false),
	fOffer(NULL),
	fOfferIsOurs(false),
	fOfferAccepted(false),
	fWindow(InputEvent::kOutsideWindows),
	fOrigin{0, 0, 0, 0},
	fX(0),
	fY(0)
{
	fDevice = wl_data_device_manager_get_data_device(fManager, seat);
	// The listener is static because libwayland keeps the pointer it is given, not a copy.
	static const wl_data_device_listener kDeviceListener = {_DeviceOffer, _DeviceEnter,
		_DeviceLeave, _DeviceMotion, _DeviceDrop, _DeviceSelection};
	wl_data_device_add_listener(fDevice, &kDeviceListener, this);
}

WaylandDrag::~WaylandDrag()
{
	// A drag may still be going on, and the listeners of its source and catchers point back into
	// this object, so they go first.
	_End();
	if (fOffer != NULL)
		wl_data_offer_destroy(fOffer);
	if (fDevice != NULL)
		wl_data_device_destroy(fDevice);
}

// Writes all of the bytes to the receiver's pipe and closes it, on a thread
// of its own: a receiver may read as slowly as it likes.
static void WriteAndClose(int fd, std::shared_ptr<const std::string> bytes)
{
	// The pipe may come non-blocking. The write below must wait for a slow reader, as EAGAIN would
	// count as a failure there and cut the data short.
	int flags = fcntl(fd, F_GETFL);
	if (flags >= 0)
		fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	// The thread's copy of the shared pointer keeps the bytes alive after _End has let go of them.
	std::thread([fd, bytes] {
		size_t done = 0;
		while (done < bytes->size()) {
			// A pipe may take only part: of 100000 bytes, a first write of 65536 leaves done at
			// 65536, and the next asks for the other 34464.
			ssize_t written = write(fd, bytes->data() + done, bytes->size() - done);
			if (written < 0 && errno == EINTR)
				continue;
			if (written <= 0)
				break;
			done += (size_t)written;
		}
		// Closing tells the receiver that the data is complete, so it is done after a failed write
		// as well.
		close(fd);
	}).detach();
}

// Draws the image into a buffer and makes the icon's surface, without attaching one to the other;
// _ShowIcon does that after the drag has started. If the buffer can't be made, fIcon stays NULL,
// which _End allows for.
status_t WaylandDrag::_MakeIcon(const DragImage& image)
{
	ShmBuffer* buffer = NULL;
	status_t status = ShmBuffer::Create(fBackend.Shm(), image.Width(), image.Height(), false,
		&buffer);
	if (status != B_OK)
		return status;
	fIconBuffer.reset(buffer);
	SurfaceTarget target = buffer->Target();
	for (int32 y = 0; y < image.Height(); y++) {
		// The stride is in bytes, so the row is found from a byte pointer. The image's own rows
		// are packed, Width() pixels each.
		uint32* row = (uint32*)((uint8*)target.bits + (size_t)y * target.stride);
		if (image.Pixels() != NULL) {
			memcpy(row, image.Pixels() + (size_t)y * image.Width(), (size_t)image.Width() * 4);
			continue;
		}
		// An outline: a dark line, a light one inside it, clear within.
		for (int32 x = 0; x < image.Width(); x++) {
			// The distance to the nearest side. In an image of 100 by 40, the pixel (1, 20) gives
			// min(1, 20, 98, 19) = 1 and is light, (0, 20) gives 0 and is dark, and (50, 20) gives
			// 19 and is clear.
			int32 edge = std::min(std::min(x, y),
				std::min(image.Width() - 1 - x, image.Height() - 1 - y));
			row[x] = edge == 0 ? DragImage::kOutlineDark
				: edge == 1    ? DragImage::kOutlineLight
							   : 0;
		}
	}
	fIcon = wl_compositor_create_surface(fBackend.Compositor());
	wl_surface_set_input_region(fIcon, NULL);
	return B_OK;
}

// The icon's first content, once it is the drag's icon: its top-left starts
// at the pointer, and the attach moves it so that the pointer lies where the
// press was in the image.
void WaylandDrag::_ShowIcon(BPoint offset)
{
	// For a press at (12, 7) in the image the surface moves by -12, -7. The casts drop any
	// fraction of the offset.
	wl_surface_attach(fIcon, fIconBuffer->Buffer(), -(int32)offset.x, -(int32)offset.y);
	wl_surface_damage_buffer(fIcon, 0, 0, fIconBuffer->Width(), fIconBuffer->Height());
	wl_surface_commit(fIcon);
	// From the commit on, the compositor may read the buffer until it releases it.
	fIconBuffer->SetBusy();
}

void WaylandDrag::_AddCatcher(const Output& output)
{
	std::unique_ptr<Catcher> catcher(new Catcher);
	catcher->drag = this;
	// Positions over the catcher count from its own corner; _PointerOver adds this area's left and
	// top to them.
	catcher->area = output.area;
	catcher->viewport = NULL;
	catcher->surface = wl_compositor_create_surface(fBackend.Compositor());
	catcher->layer = zwlr_layer_shell_v1_get_layer_surface(fBackend.LayerShell(),
		catcher->surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, "desknote-drop");
	static const zwlr_layer_surface_v1_listener kListener = {_CatcherConfigure, _CatcherClosed};
	// The listener holds the bare pointer. It stays valid when fCatchers grows, because the vector
	// moves the unique_ptrs and not the Catchers.
	zwlr_layer_surface_v1_add_listener(catcher->layer, &kListener, catcher.get());
	zwlr_layer_surface_v1_set_anchor(catcher->layer,
		ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
			| ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
	// Zero by zero, together with all four anchors, leaves the size to the compositor, which
	// reports it in the configure event.
	zwlr_layer_surface_v1_set_size(catcher->layer, 0, 0);
	// With -1 the surface also reaches under panels that reserve space, so its corner is the
	// output's corner, as the sums in _PointerOver assume.
	zwlr_layer_surface_v1_set_exclusive_zone(catcher->layer, -1);
	zwlr_layer_surface_v1_set_keyboard_interactivity(catcher->layer,
		ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
	if (fViewporter != NULL)
		catcher->viewport = wp_viewporter_get_viewport(fViewporter, catcher->surface);
	// A layer surface must be committed without a buffer first; the compositor answers with the
	// configure that lets _CatcherConfigure attach one.
	wl_surface_commit(catcher->surface);
	fCatchers.push_back(std::move(catcher));
}

void WaylandDrag::_CatcherConfigure(void* data, zwlr_layer_surface_v1* layer, uint32 serial,
	uint32 width, uint32 height)
{
	Catcher* catcher = (Catcher*)data;
	// Each configure has to be acknowledged before content is committed for it.
	zwlr_layer_surface_v1_ack_configure(layer, serial);
	// The content is made once. A configure without a size leaves the buffer NULL, so that a later
	// one can still supply it.
	if (catcher->buffer != NULL || width == 0 || height == 0)
		return;
	// Transparent: one pixel stretched over the output where the compositor
	// can, a whole output of them where not.
	int32 side = catcher->viewport != NULL ? 1 : 0;
	ShmBuffer* buffer = NULL;
	// On an output of 1920 by 1080 this makes a buffer of 1 by 1 with a viewport, and one of 1920
	// by 1080 without. If it fails, the catcher stays without content and the drag goes on.
	if (ShmBuffer::Create(catcher->drag->fBackend.Shm(), side != 0 ? side : (int32)width,
			side != 0 ? side : (int32)height, false, &buffer)
		!= B_OK)
		return;
	catcher->buffer.reset(buffer);
	if (catcher->viewport != NULL)
		wp_viewport_set_destination(catcher->viewport, (int32)width, (int32)height);
	wl_surface_attach(catcher->surface, buffer->Buffer(), 0, 0);
	// The damage need not match the buffer, as the compositor clips it, so one call serves both
	// sizes.
	wl_surface_damage_buffer(catcher->surface, 0, 0, INT32_MAX, INT32_MAX);
	wl_surface_commit(catcher->surface);
	buffer->SetBusy();
}

// Nothing is released here: the catcher stays in fCatchers until _End destroys it with the others.
void WaylandDrag::_CatcherClosed(void* data, zwlr_layer_surface_v1* layer)
{
}

status_t WaylandDrag::Start(wl_surface* origin, uint32 serial, const DragImage& image,
	const SharedData& message, const std::string& text, int32 dropWindow,
	const std::vector<Output>& outputs)
{
	// The source outlives the drop, until the compositor reports it finished or cancelled, so a
	// new drag can be refused for a while after a drop.
	if (fSource != NULL)
		return B_BUSY;
	// Drag actions and the finish request came with version 3 of the protocol. A serial of 0 means
	// there is no press to start from.
	if (origin == NULL || serial == 0 || fVersion < 3)
		return B_UNSUPPORTED;
	// Both are copied, since receivers ask for the bytes long after this call has returned.
	fMessage = std::make_shared<const std::string>((const char*)message.Bytes(),
		message.Size());
	fText = std::make_shared<const std::string>(text);
	fDropWindow = dropWindow;
	fEnded = false;

	fSource = wl_data_device_manager_create_data_source(fManager);
	static const wl_data_source_listener kSourceListener = {_SourceTarget, _SourceSend,
		_SourceCancelled, _SourceDropPerformed, _SourceFinished, _SourceAction};
	wl_data_source_add_listener(fSource, &kSourceListener, this);
	wl_data_source_offer(fSource, kMessageType);
	// The three names stand for the same bytes; _SourceSend answers each of them with fText.
	if (!text.empty()) {
		wl_data_source_offer(fSource, kTextType);
		wl_data_source_offer(fSource, "text/plain");
		wl_data_source_offer(fSource, "UTF8_STRING");
	}
	wl_data_source_set_actions(fSource, kActions);
	status_t status = _MakeIcon(image);
	// The drag has not reached the compositor yet, so the returned status is the only notice: no
	// cancel event is queued.
	if (status != B_OK) {
		_End();
		return status;
	}
	// Without a window to receive them, drops on the bare desktop are left to whatever lies there.
	if (dropWindow >= 0 && fBackend.LayerShell() != NULL) {
		for (const Output& output : outputs)
			_AddCatcher(output);
	}
	// This makes fIcon the drag's icon, so it has to come before _ShowIcon commits any content.
	wl_data_device_start_drag(fDevice, fSource, origin, fIcon, serial);
	_ShowIcon(image.Offset());
	fBackend.Flush();
	return B_OK;
}

// Also works on a drag that was only half built, hence the checks for NULL. It leaves fOffer,
// which belongs to the target side, and fEnded, which Start resets.
void WaylandDrag::_End()
{
	if (fSource != NULL)
		wl_data_source_destroy(fSource);
	fSource = NULL;
	for (std::unique_ptr<Catcher>& catcher : fCatchers) {
		if (catcher->viewport != NULL)
			wp_viewport_destroy(catcher->viewport);
		// The layer role goes before the surface it was given to, and the buffer only after the
		// surface that shows it.
		zwlr_layer_surface_v1_destroy(catcher->layer);
		wl_surface_destroy(catcher->surface);
		catcher->buffer.reset();
	}
	fCatchers.clear();
	if (fIcon != NULL)
		wl_surface_destroy(fIcon);
	fIcon = NULL;
	fIconBuffer.reset();
	// Transfers still being written hold references of their own and are not cut off.
	fMessage.reset();
	fText.reset();
	fDropWindow = -1;
}

InputEvent WaylandDrag::_Event(input_event_type type) const
{
	InputEvent event;
	event.type = type;
	event.when = Desktop::Now();
	event.x = fX;
	event.y = fY;
	event.window = fWindow;
	// The compositor holds the pointer during the drag, so the button is not tracked: a move
	// reports it as held, a drop or cancel as let go.
	event.buttons = type == INPUT_MOUSE_MOVED ? (int32)DS_PRIMARY_MOUSE_BUTTON : 0;
	return event;
}

// Which window of ours the drag is over, and where on the server's screen.
void WaylandDrag::_PointerOver(wl_surface* surface, double x, double y)
{
	fWindow = InputEvent::kOutsideWindows;
	WaylandSurface* shown = surface != NULL ? fBackend.SurfaceFor(surface) : NULL;
	if (shown != NULL) {
		// A surface that names no window, with a negative value, goes by its own ID.
		fWindow = shown->Spec().window >= 0 ? shown->Spec().window : shown->ID();
		fOrigin = shown->Spec().frame;
	}
	for (const std::unique_ptr<Catcher>& catcher : fCatchers) {
		if (catcher->surface == surface && fDropWindow >= 0) {
			fWindow = fDropWindow;
			fOrigin = catcher->area;
		}
	}
	// Over an output whose area starts at left 1920, an x of 100.5 becomes 2020.5. Over a surface
	// that is not ours, the last known origin still applies.
	fX = (float)(fOrigin.left + x);
	fY = (float)(fOrigin.top + y);
}

void WaylandDrag::_DeviceOffer(void* data, wl_data_device* device, wl_data_offer* offer)
{
	// The offer is not stored yet; it comes again with the enter or selection event, and that
	// callback takes charge of it.
	static const wl_data_offer_listener kOfferListener = {_OfferType, _OfferSourceActions,
		_OfferAction};
	// Until its types say otherwise, it is not ours.
	wl_data_offer_add_listener(offer, &kOfferListener, &sOthers);
}

void WaylandDrag::_OfferType(void* data, wl_data_offer* offer, const char* type)
{
	// Called once per offered type. The tag is never set back, so the order of the types does not
	// matter.
	if (strcmp(type, kMessageType) == 0)
		wl_data_offer_set_user_data(offer, &sOurs);
}

void WaylandDrag::_OfferSourceActions(void*, wl_data_offer*, uint32)
{
}
void WaylandDrag::_OfferAction(void*, wl_data_offer*, uint32)
{
}

void WaylandDrag::_DeviceEnter(void* data, wl_data_device* device, uint32 serial,
	wl_surface* surface, int32 x, int32 y, wl_data_offer* offer)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	if (drag->fOffer != NULL && drag->fOffer != offer)
		wl_data_offer_destroy(drag->fOffer);
	drag->fOffer = offer;
	// Only our own drag is taken, from the type only we offer while one of
	// ours lasts.
	drag->fOfferIsOurs = offer != NULL && wl_data_offer_get_user_data(offer) == &sOurs
		&& drag->fSource != NULL;
	// Must come before the next line, which decides by the fWindow set here.
	drag->_PointerOver(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
	drag->fOfferAccepted = drag->fOfferIsOurs && drag->fWindow >= 0;
	if (offer != NULL) {
		// A type of NULL and actions of 0 tell the compositor that a drop here is refused.
		wl_data_offer_accept(offer, serial, drag->fOfferAccepted ? kMessageType : NULL);
		wl_data_offer_set_actions(offer, drag->fOfferAccepted ? kActions : 0,
			drag->fOfferAccepted ? WL_DATA_DEVICE_MANAGER_DND_ACTION_MOVE : 0);
	}
	if (drag->fOfferIsOurs)
		drag->fBackend.Queue(drag->_Event(INPUT_MOUSE_MOVED));
}

void WaylandDrag::_DeviceLeave(void* data, wl_data_device* device)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	if (drag->fOffer != NULL)
		wl_data_offer_destroy(drag->fOffer);
	drag->fOffer = NULL;
	// Remembered before the reset, because the move is queued only after fWindow says outside,
	// with the last position kept.
	bool ours = drag->fOfferIsOurs;
	drag->fOfferIsOurs = false;
	drag->fOfferAccepted = false;
	drag->fWindow = InputEvent::kOutsideWindows;
	if (ours)
		drag->fBackend.Queue(drag->_Event(INPUT_MOUSE_MOVED));
}

void WaylandDrag::_DeviceMotion(void* data, wl_data_device* device, uint32 time, int32 x,
	int32 y)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	if (!drag->fOfferIsOurs)
		return;
	// Motion names no surface; fOrigin is still that of the last enter, which the compositor sends
	// anew for each surface.
	drag->fX = (float)(drag->fOrigin.left + wl_fixed_to_double(x));
	drag->fY = (float)(drag->fOrigin.top + wl_fixed_to_double(y));
	drag->fBackend.Queue(drag->_Event(INPUT_MOUSE_MOVED));
}

void WaylandDrag::_DeviceDrop(void* data, wl_data_device* device)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	if (drag->fOffer == NULL)
		return;
	if (drag->fOfferAccepted && !drag->fEnded) {
		// Ours, on ours: the server has the message already.
		drag->fEnded = true;
		// Uses the window and position left by the last enter or motion, as a drop carries
		// neither.
		drag->fBackend.Queue(drag->_Event(INPUT_DRAG_DROP));
		// Allowed only after an accepted type and action. It leads the compositor to send the
		// source its finished event, which ends in _End.
		wl_data_offer_finish(drag->fOffer);
	}
	wl_data_offer_destroy(drag->fOffer);
	drag->fOffer = NULL;
	// With this cleared, a leave that follows the drop queues no further move.
	drag->fOfferIsOurs = false;
	drag->fOfferAccepted = false;
}

void WaylandDrag::_DeviceSelection(void* data, wl_data_device* device, wl_data_offer* offer)
{
	// The clipboard is not taken from here.
	if (offer != NULL)
		wl_data_offer_destroy(offer);
}

void WaylandDrag::_SourceTarget(void*, wl_data_source*, const char*)
{
}
void WaylandDrag::_SourceAction(void*, wl_data_source*, uint32)
{
}

void WaylandDrag::_SourceSend(void* data, wl_data_source* source, const char* type, int32 fd)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	// The descriptor is ours to close on either path; closed unwritten, it gives the receiver an
	// empty transfer.
	if (source != drag->fSource || drag->fMessage == NULL) {
		close(fd);
		return;
	}
	WriteAndClose(fd, strcmp(type, kMessageType) == 0 ? drag->fMessage : drag->fText);
}

void WaylandDrag::_SourceCancelled(void* data, wl_data_source* source)
{
	WaylandDrag* drag = (WaylandDrag*)data;
	// This can also follow a drop that the receiver never finished; the end was told then and is
	// not told twice.
	if (!drag->fEnded) {
		drag->fEnded = true;
		drag->fBackend.Queue(drag->_Event(INPUT_DRAG_CANCEL));
	}
	drag->_End();
	drag->fBackend.DragEnded();
}

void WaylandDrag::_SourceDropPerformed(void* data, wl_data_source* source)
{
	// Dropped: on us, that was told already; on another program, nothing
	// of ours was dropped on, though it may still ask for the bytes.
	WaylandDrag* drag = (WaylandDrag*)data;
	// The source is kept, since _SourceSend may still be called for it; _End waits for finished or
	// cancelled.
	if (!drag->fEnded) {
		drag->fEnded = true;
		drag->fBackend.Queue(drag->_Event(INPUT_DRAG_CANCEL));
	}
	drag->fBackend.DragEnded();
}

void WaylandDrag::_SourceFinished(void* data, wl_data_source* source)
{
	((WaylandDrag*)data)->_End();
}

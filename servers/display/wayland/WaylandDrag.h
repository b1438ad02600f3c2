// The compositor's drag and drop for drags the server's windows start
// (Backend::StartDrag), so that a note dragged out of a window can land on
// the desktop itself, and other programs can take what is dragged.
//
// As source: a wl_data_source offering the message's bytes under a private
// type and, when there is one, its text as text/plain; an icon surface with
// the drag's image. Each transfer another program asks for is written by a
// short-lived thread of its own, so that a receiver that reads slowly never
// holds the server up.
// As target: while the drag lasts, a "drop catcher" covers each output on
// the bottom layer (transparent, below the windows), so that a drop on the
// bare desktop reaches us rather than the desktop's own background. Only
// our own drag is accepted, on any of our surfaces or a catcher; its moves
// and its drop come back as input in the server's coordinates.
//
// Ownership: owned by the WaylandBackend; owns its Wayland objects.
// Threading: the server's main thread (the writers touch only their copy of
// the bytes and their pipe).
#ifndef WAYLAND_DRAG_H
#define WAYLAND_DRAG_H

#include "InputEvent.h"
#include "Region.h"
#include "ShmBuffer.h"

#include <Point.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_offer;
struct wl_data_source;
struct wl_output;
struct wl_seat;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;
struct zwlr_layer_surface_v1;
class DragImage;
class SharedData;
class WaylandBackend;

class WaylandDrag {
public:
	// The MIME type of a dragged message of ours.
	static const char* const kMessageType;

	WaylandDrag(WaylandBackend& backend, wl_data_device_manager* manager, uint32 version,
		wl_seat* seat, wp_viewporter* viewporter);
	~WaylandDrag();

	// Where a catcher goes: an output and its area of the server's screen.
	struct Output {
		wl_output* output;
		IntRect area;
	};

	// Starts the compositor's drag from origin (the surface whose press of
	// that serial holds the pointer). dropWindow (-1: none) takes what is
	// dropped on a catcher. B_OK, B_BUSY while a drag lasts, B_NO_MEMORY.
	status_t Start(wl_surface* origin, uint32 serial, const DragImage& image,
		const SharedData& message, const std::string& text, int32 dropWindow,
		const std::vector<Output>& outputs);
	bool IsActive() const { return fSource != NULL; }

private:
	struct Catcher {
		WaylandDrag* drag;
		IntRect area;
		wl_surface* surface;
		zwlr_layer_surface_v1* layer;
		wp_viewport* viewport;
		std::unique_ptr<ShmBuffer> buffer;
	};

	status_t _MakeIcon(const DragImage& image);
	void _ShowIcon(BPoint offset);
	void _AddCatcher(const Output& output);
	void _End();
	void _PointerOver(wl_surface* surface, double x, double y);
	InputEvent _Event(input_event_type type) const;

	static void _SourceTarget(void* data, wl_data_source* source, const char* type);
	static void _SourceSend(void* data, wl_data_source* source, const char* type, int32 fd);
	static void _SourceCancelled(void* data, wl_data_source* source);
	static void _SourceDropPerformed(void* data, wl_data_source* source);
	static void _SourceFinished(void* data, wl_data_source* source);
	static void _SourceAction(void* data, wl_data_source* source, uint32 action);
	static void _DeviceOffer(void* data, wl_data_device* device, wl_data_offer* offer);
	static void _DeviceEnter(void* data, wl_data_device* device, uint32 serial,
		wl_surface* surface, int32 x, int32 y, wl_data_offer* offer);
	static void _DeviceLeave(void* data, wl_data_device* device);
	static void _DeviceMotion(void* data, wl_data_device* device, uint32 time, int32 x,
		int32 y);
	static void _DeviceDrop(void* data, wl_data_device* device);
	static void _DeviceSelection(void* data, wl_data_device* device, wl_data_offer* offer);
	static void _OfferType(void* data, wl_data_offer* offer, const char* type);
	static void _OfferSourceActions(void* data, wl_data_offer* offer, uint32 actions);
	static void _OfferAction(void* data, wl_data_offer* offer, uint32 action);
	static void _CatcherConfigure(void* data, zwlr_layer_surface_v1* layer, uint32 serial,
		uint32 width, uint32 height);
	static void _CatcherClosed(void* data, zwlr_layer_surface_v1* layer);

	WaylandBackend& fBackend;
	wl_data_device_manager* fManager;
	uint32 fVersion;
	wp_viewporter* fViewporter;
	wl_data_device* fDevice;

	// The drag going on.
	wl_data_source* fSource;
	wl_surface* fIcon;
	std::unique_ptr<ShmBuffer> fIconBuffer;
	std::shared_ptr<const std::string> fMessage;
	std::shared_ptr<const std::string> fText;
	int32 fDropWindow;
	bool fEnded;  // its end was told to the server
	std::vector<std::unique_ptr<Catcher>> fCatchers;

	// The offer the pointer is over: one of ours on one of our surfaces.
	wl_data_offer* fOffer;
	bool fOfferIsOurs;
	bool fOfferAccepted;
	int32 fWindow;  // the window under it, InputEvent::kOutsideWindows
	IntRect fOrigin;  // where that surface lies on the server's screen
	float fX;
	float fY;
};

#endif  // WAYLAND_DRAG_H

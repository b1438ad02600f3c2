#include "X11Window.h"

#include "X11Backend.h"
#include "X11RootBackground.h"

#include <xcb/shape.h>
#include <xcb/xcb_icccm.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// The window is on every desktop of the window manager.
static const uint32 kAllDesktops = 0xffffffff;

// _MOTIF_WM_HINTS: its flags say that only the decorations are given, and
// they are none.
static const uint32 kMotifDecorationsFlag = 2;

X11Window::X11Window(X11Backend& backend, int32 id, const SurfaceSpec& spec) :
	fBackend(backend),
	fID(id),
	fSpec(spec),
	fWindow(XCB_NONE),
	fGC(XCB_NONE),
	fAlpha(false),
	fDrawn(false),
	fLeft(spec.frame.left),
	fTop(spec.frame.top),
	fMoveSequence(0),
	fMoveRequested(false),
	fReparented(false),
	fShown(true)
{
}

X11Window::~X11Window()
{
	// The image (and its segment) goes after the window that showed it.
	_DestroyWindow();
	fImage.reset();
}

status_t X11Window::Init()
{
	fAlpha = _WantsAlpha();
	status_t status = _MakeImage();
	if (status != B_OK)
		return status;
	_CreateWindow();
	return B_OK;
}

void X11Window::_CreateWindow()
{
	xcb_connection_t* connection = fBackend.Connection();
	fWindow = xcb_generate_id(connection);
	uint32 mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY
		| XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
	uint32 events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
		| XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
		| XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW
		| XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
		| XCB_EVENT_MASK_FOCUS_CHANGE;
	uint32 values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST,
		fSpec.role == SURFACE_POPUP || fSpec.role == SURFACE_DRAG_IMAGE ? 1u : 0u, events,
		fBackend.Colormap(fAlpha)};
	xcb_create_window(connection, fBackend.Depth(fAlpha), fWindow, fBackend.Root(),
		(int16)fSpec.frame.left, (int16)fSpec.frame.top, (uint16)fSpec.frame.Width(),
		(uint16)fSpec.frame.Height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, fBackend.Visual(fAlpha),
		mask, values);
	fGC = xcb_generate_id(connection);
	xcb_create_gc(connection, fGC, fWindow, 0, NULL);
	fLeft = fSpec.frame.left;
	fTop = fSpec.frame.top;
	fMoveRequested = false;
	fReparented = false;
	_SetProperties();
	_SetShape();
	if (fShown)
		xcb_map_window(connection, fWindow);
}

void X11Window::_DestroyWindow()
{
	xcb_connection_t* connection = fBackend.Connection();
	if (fGC != XCB_NONE)
		xcb_free_gc(connection, fGC);
	if (fWindow != XCB_NONE)
		xcb_destroy_window(connection, fWindow);
	fGC = XCB_NONE;
	fWindow = XCB_NONE;
}

bool X11Window::_WantsAlpha() const
{
	// Only notes and a drag's image show what lies under them, and only
	// with a compositor (which blends them over it for real) and pixels
	// that have alpha.
	return (fSpec.role == SURFACE_NOTE || fSpec.role == SURFACE_DRAG_IMAGE) && !fSpec.opaque
		&& fBackend.HasRealAlpha();
}

status_t X11Window::Rebuild()
{
	bool alpha = _WantsAlpha();
	bool drawnAlpha = _DrawnHasAlpha();
	if (alpha == fAlpha && fImage != NULL && fImage->HasAlpha() == drawnAlpha)
		return B_OK;
	bool oldAlpha = fAlpha;
	fAlpha = alpha;
	if (fImage == NULL || fImage->HasAlpha() != drawnAlpha) {
		// Other pixels: drawn anew.
		status_t status = _MakeImage();
		if (status != B_OK) {
			fAlpha = oldAlpha;
			return status;
		}
	} else {
		// The same pixels, laid over what lies under them by the backend or
		// by the compositor from now on.
		status_t status = _MakeBlended();
		if (status != B_OK) {
			fAlpha = oldAlpha;
			return status;
		}
	}
	_DestroyWindow();
	_CreateWindow();
	return B_OK;
}

void X11Window::SetOutput(const std::string& name)
{
	if (name == fOutput)
		return;
	fOutput = name;
	_SetOutputProperty();
}

void X11Window::_SetOutputProperty()
{
	if (fWindow == XCB_NONE || fOutput.empty())
		return;
	xcb_change_property(fBackend.Connection(), XCB_PROP_MODE_REPLACE, fWindow,
		fBackend.Atoms().noteOutput, fBackend.Atoms().utf8String, 8, fOutput.size(),
		fOutput.c_str());
}

void X11Window::SetShown(bool shown)
{
	if (shown == fShown)
		return;
	fShown = shown;
	if (fWindow == XCB_NONE)
		return;
	if (shown)
		xcb_map_window(fBackend.Connection(), fWindow);
	else
		xcb_unmap_window(fBackend.Connection(), fWindow);
}

bool X11Window::_DrawnHasAlpha() const
{
	return fAlpha
		|| ((fSpec.role == SURFACE_NOTE || fSpec.role == SURFACE_DRAG_IMAGE) && !fSpec.opaque);
}

status_t X11Window::_MakeImage()
{
	X11Image* image = NULL;
	status_t status = X11Image::Create(fBackend.Connection(), fSpec.frame.Width(),
		fSpec.frame.Height(), _DrawnHasAlpha(), fBackend.UsesShm(), &image);
	if (status != B_OK) {
		fprintf(stderr, "display_server: no pixels for window %d: %s\n", (int)fID,
			strerror(status));
		return status;
	}
	fImage.reset(image);
	fDrawn = false;
	fStale = Region(IntRect{0, 0, fSpec.frame.Width(), fSpec.frame.Height()});
	fExposed.MakeEmpty();
	return _MakeBlended();
}

status_t X11Window::_MakeBlended()
{
	// A note with alpha and no compositor to blend it: the backend lays it
	// over what lies under it into an opaque image of its own.
	if (fSpec.role != SURFACE_NOTE || fSpec.opaque || fAlpha) {
		fBlended.reset();
		return B_OK;
	}
	X11Image* image = NULL;
	status_t status = X11Image::Create(fBackend.Connection(), fSpec.frame.Width(),
		fSpec.frame.Height(), false, fBackend.UsesShm(), &image);
	if (status != B_OK) {
		fprintf(stderr, "display_server: no pixels for note %d: %s\n", (int)fID,
			strerror(status));
		return status;
	}
	fBlended.reset(image);
	return B_OK;
}

void X11Window::_SetProperties()
{
	xcb_connection_t* connection = fBackend.Connection();
	xcb_ewmh_connection_t* ewmh = fBackend.Ewmh();
	const X11Atoms& atoms = fBackend.Atoms();

	_SetTitle();
	_SetOutputProperty();
	static const char kClass[] = "desknote\0Desknote";
	xcb_icccm_set_wm_class(connection, fWindow, sizeof(kClass), kClass);
	xcb_ewmh_set_wm_pid(ewmh, fWindow, (uint32)getpid());
	xcb_window_t leader = fBackend.Leader();
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, fWindow, atoms.wmClientLeader,
		XCB_ATOM_WINDOW, 32, 1, &leader);
	if (fSpec.role == SURFACE_POPUP || fSpec.role == SURFACE_DRAG_IMAGE) {
		xcb_atom_t type = fSpec.role == SURFACE_POPUP ? ewmh->_NET_WM_WINDOW_TYPE_POPUP_MENU
													  : ewmh->_NET_WM_WINDOW_TYPE_DND;
		xcb_ewmh_set_wm_window_type(ewmh, fWindow, 1, &type);
		return;
	}

	// The close box of the server's frame is the window manager's close.
	xcb_atom_t protocols[] = {atoms.wmDeleteWindow};
	xcb_icccm_set_wm_protocols(connection, fWindow, atoms.wmProtocols, 1, protocols);
	xcb_icccm_wm_hints_t hints;
	memset(&hints, 0, sizeof(hints));
	// Notes never take the keyboard.
	xcb_icccm_wm_hints_set_input(&hints, fSpec.role != SURFACE_NOTE);
	xcb_icccm_wm_hints_set_normal(&hints);
	xcb_icccm_wm_hints_set_window_group(&hints, leader);
	xcb_icccm_set_wm_hints(connection, fWindow, &hints);
	_SetSizeHints();

	// The server draws the frame.
	uint32 motif[5] = {kMotifDecorationsFlag, 0, 0, 0, 0};
	xcb_change_property(connection, XCB_PROP_MODE_REPLACE, fWindow, atoms.motifWmHints,
		atoms.motifWmHints, 32, 5, motif);

	if (fSpec.role == SURFACE_TOPLEVEL) {
		xcb_atom_t type = ewmh->_NET_WM_WINDOW_TYPE_NORMAL;
		xcb_ewmh_set_wm_window_type(ewmh, fWindow, 1, &type);
		X11Window* parent = fSpec.parent >= 0 ? fBackend.FindSurface(fSpec.parent) : NULL;
		if (parent != NULL)
			xcb_icccm_set_wm_transient_for(connection, fWindow, parent->Window());
		xcb_ewmh_set_wm_desktop(ewmh, fWindow, kAllDesktops);
		return;
	}
	// The desktop's background, or a note on it: below every window, on
	// every desktop, never in a task bar, a pager or the window cycling.
	xcb_atom_t type = ewmh->_NET_WM_WINDOW_TYPE_DESKTOP;
	xcb_ewmh_set_wm_window_type(ewmh, fWindow, 1, &type);
	xcb_ewmh_set_wm_desktop(ewmh, fWindow, kAllDesktops);
	xcb_atom_t states[] = {ewmh->_NET_WM_STATE_STICKY, ewmh->_NET_WM_STATE_SKIP_TASKBAR,
		ewmh->_NET_WM_STATE_SKIP_PAGER};
	xcb_ewmh_set_wm_state(ewmh, fWindow, 3, states);
}

void X11Window::_SetTitle()
{
	xcb_connection_t* connection = fBackend.Connection();
	// A note is named after the window it lies on ("Desktop note").
	std::string title = fSpec.role == SURFACE_NOTE ? fSpec.title + " note" : fSpec.title;
	xcb_ewmh_set_wm_name(fBackend.Ewmh(), fWindow, title.size(), title.c_str());
	xcb_icccm_set_wm_name(connection, fWindow, XCB_ATOM_STRING, 8, title.size(), title.c_str());
}

void X11Window::_SetSizeHints()
{
	// The window keeps the size and the place the server gives it.
	xcb_size_hints_t hints;
	memset(&hints, 0, sizeof(hints));
	xcb_icccm_size_hints_set_position(&hints, 1, fSpec.frame.left, fSpec.frame.top);
	xcb_icccm_size_hints_set_size(&hints, 1, fSpec.frame.Width(), fSpec.frame.Height());
	xcb_icccm_size_hints_set_min_size(&hints, fSpec.frame.Width(), fSpec.frame.Height());
	xcb_icccm_size_hints_set_max_size(&hints, fSpec.frame.Width(), fSpec.frame.Height());
	xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_NORTH_WEST);
	xcb_icccm_set_wm_normal_hints(fBackend.Connection(), fWindow, &hints);
}

void X11Window::_SetShape()
{
	if (!fBackend.HasShape())
		return;
	xcb_connection_t* connection = fBackend.Connection();
	if (fSpec.role == SURFACE_DRAG_IMAGE) {
		// It takes no input: the pointer's events go to what lies under it.
		xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
			XCB_CLIP_ORDERING_UNSORTED, fWindow, 0, 0, 0, NULL);
		return;
	}
	if (fSpec.role == SURFACE_NOTE) {
		// A note takes input only on itself.
		Region input = fSpec.input.IsEmpty()
			? Region(IntRect{0, 0, fSpec.frame.Width(), fSpec.frame.Height()})
			: fSpec.input;
		std::vector<xcb_rectangle_t> rects;
		for (int32 i = 0; i < input.CountRects(); i++) {
			IntRect rect = input.RectAt(i);
			rects.push_back({(int16)rect.left, (int16)rect.top, (uint16)rect.Width(),
				(uint16)rect.Height()});
		}
		xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
			XCB_CLIP_ORDERING_UNSORTED, fWindow, 0, 0, rects.size(), rects.data());
		return;
	}
	if (fSpec.shape.IsEmpty()) {
		// The whole window (no shape of its own).
		xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, fWindow, 0, 0,
			XCB_NONE);
		return;
	}
	// What lies beside the frame's shape (beside the tab) is not there.
	std::vector<xcb_rectangle_t> rects;
	for (int32 i = 0; i < fSpec.shape.CountRects(); i++) {
		IntRect rect = fSpec.shape.RectAt(i);
		rects.push_back(
			{(int16)rect.left, (int16)rect.top, (uint16)rect.Width(), (uint16)rect.Height()});
	}
	xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
		XCB_CLIP_ORDERING_UNSORTED, fWindow, 0, 0, rects.size(), rects.data());
}

void X11Window::Configure(const SurfaceSpec& spec)
{
	xcb_connection_t* connection = fBackend.Connection();
	SurfaceSpec old = fSpec;
	fSpec = spec;
	bool resized = spec.frame.Width() != old.frame.Width()
		|| spec.frame.Height() != old.frame.Height();
	if (spec.title != old.title)
		_SetTitle();
	if (resized || !(spec.frame == old.frame)) {
		// The hints first: a window manager keeps a window within them.
		if (spec.role != SURFACE_POPUP)
			_SetSizeHints();
	}
	uint16 mask = 0;
	std::vector<uint32> values;
	if (spec.frame.left != fLeft || spec.frame.top != fTop) {
		mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
		values.push_back((uint32)(int32)spec.frame.left);
		values.push_back((uint32)(int32)spec.frame.top);
	}
	if (resized) {
		mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
		values.push_back((uint32)spec.frame.Width());
		values.push_back((uint32)spec.frame.Height());
	}
	if (mask != 0) {
		xcb_void_cookie_t cookie = xcb_configure_window(connection, fWindow, mask,
			values.data());
		if ((mask & XCB_CONFIG_WINDOW_X) != 0) {
			fMoveSequence = cookie.sequence;
			fMoveRequested = true;
			fLeft = spec.frame.left;
			fTop = spec.frame.top;
		}
	}
	// X reads the old pixels before it forgets them (requests keep their
	// order), so a new image may be made at once.
	if (resized)
		_MakeImage();
	if (spec.opaque != old.opaque)
		Rebuild();
	else if (spec.desktopColor != old.desktopColor)
		Reblend();
	bool reshape = resized || spec.role == SURFACE_NOTE;
	if (!reshape) {
		Region difference(spec.shape);
		difference.Exclude(old.shape);
		Region reverse(old.shape);
		reverse.Exclude(spec.shape);
		reshape = !difference.IsEmpty() || !reverse.IsEmpty();
	}
	if (reshape)
		_SetShape();
}

bool X11Window::BeginFrame(SurfaceTarget* target, Region* stale)
{
	// The pixels drawn are read by X only when they are what it shows.
	if (fImage == NULL || (fBlended == NULL && fImage->IsBusy())
		|| fImage->Width() != fSpec.frame.Width() || fImage->Height() != fSpec.frame.Height())
		return false;
	*target = fImage->Target();
	*stale = fStale;
	return true;
}

void X11Window::EndFrame(const Region& damage)
{
	// What was stale is drawn now, as is the damage.
	Region shown(damage);
	shown.Include(fStale);
	fStale.MakeEmpty();
	fDrawn = true;
	if (fSpec.role == SURFACE_DRAG_IMAGE && !fAlpha)
		_ShapeByAlpha();
	_Put(shown);
}

void X11Window::_ShapeByAlpha()
{
	// Without a compositor a drag's image shows where it is at least half
	// opaque, as a cursor does, in its colours at full strength.
	SurfaceTarget pixels = fImage->Target();
	for (int32 y = 0; y < pixels.height; y++) {
		uint32* row = (uint32*)((uint8*)pixels.bits + (size_t)y * pixels.stride);
		for (int32 x = 0; x < pixels.width; x++) {
			uint32 alpha = row[x] >> 24;
			if (alpha == 0 || alpha == 0xff)
				continue;
			uint32 pixel = alpha << 24;
			for (int shift = 0; shift <= 16; shift += 8)
				pixel |= std::min<uint32>(0xff, ((row[x] >> shift) & 0xff) * 0xff / alpha)
					<< shift;
			row[x] = pixel;
		}
	}
	if (!fBackend.HasShape())
		return;
	std::vector<xcb_rectangle_t> rects;
	for (int32 y = 0; y < pixels.height; y++) {
		const uint32* row = (const uint32*)((const uint8*)pixels.bits
			+ (size_t)y * pixels.stride);
		int32 x = 0;
		while (x < pixels.width) {
			while (x < pixels.width && (row[x] >> 24) < 0x80)
				x++;
			int32 start = x;
			while (x < pixels.width && (row[x] >> 24) >= 0x80)
				x++;
			if (x > start)
				rects.push_back({(int16)start, (int16)y, (uint16)(x - start), 1});
		}
	}
	xcb_shape_rectangles(fBackend.Connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
		XCB_CLIP_ORDERING_YX_SORTED, fWindow, 0, 0, rects.size(), rects.data());
}

void X11Window::_Put(const Region& area)
{
	X11Image* shown = fBlended != NULL ? fBlended.get() : fImage.get();
	if (shown == NULL || !fDrawn)
		return;
	fExposed.Include(area);
	// X still reads the last pixels put: the rest follows when it is done.
	if (shown->IsBusy())
		return;
	Region put(fExposed);
	fExposed.MakeEmpty();
	if (fBlended != NULL)
		_Blend(put);
	put.IntersectWith(IntRect{0, 0, shown->Width(), shown->Height()});
	shown->Put(fWindow, fGC, fBackend.Depth(fAlpha), put);
}

void X11Window::_Blend(const Region& area)
{
	SurfaceTarget under = fBlended->Target();
	SurfaceTarget over = fImage->Target();
	const X11RootBackground* root = fBackend.RootBackground();
	for (int32 i = 0; i < area.CountRects(); i++) {
		IntRect rect = area.RectAt(i).Intersect(IntRect{0, 0, under.width, under.height});
		if (rect.IsEmpty())
			continue;
		// What lies under the note: the root window's background where one
		// is set, the desktop colour otherwise.
		IntRect onScreen = rect.OffsetBy(fSpec.frame.left, fSpec.frame.top);
		if (root == NULL || !root->Draw(under.image, rect.left, rect.top, onScreen)) {
			pixman_color_t color = {(uint16)(((fSpec.desktopColor >> 16) & 0xff) * 0x101),
				(uint16)(((fSpec.desktopColor >> 8) & 0xff) * 0x101),
				(uint16)((fSpec.desktopColor & 0xff) * 0x101), 0xffff};
			pixman_box32_t box = {rect.left, rect.top, rect.right, rect.bottom};
			pixman_image_fill_boxes(PIXMAN_OP_SRC, under.image, &color, 1, &box);
		}
		pixman_image_composite32(PIXMAN_OP_OVER, over.image, NULL, under.image, rect.left,
			rect.top, 0, 0, rect.left, rect.top, rect.Width(), rect.Height());
	}
}

void X11Window::Reblend()
{
	if (fBlended != NULL)
		_Put(Region(IntRect{0, 0, fSpec.frame.Width(), fSpec.frame.Height()}));
}

void X11Window::Exposed(const IntRect& rect)
{
	_Put(Region(rect));
}

bool X11Window::Completed(uint32 segment)
{
	bool ours = false;
	for (X11Image* image : {fImage.get(), fBlended.get()}) {
		if (image != NULL && image->Segment() == segment) {
			image->PutDone();
			ours = true;
		}
	}
	if (ours && !fExposed.IsEmpty())
		_Put(Region());
	return ours;
}

void X11Window::Mapped()
{
	if (fSpec.role != SURFACE_POPUP)
		return;
	// Presses on the server's other windows reach them as before
	// (owner_events); any other one comes to the menu, outside it.
	uint16 events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
		| XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW
		| XCB_EVENT_MASK_LEAVE_WINDOW;
	xcb_grab_pointer(fBackend.Connection(), 1, fWindow, events, XCB_GRAB_MODE_ASYNC,
		XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, fBackend.LastTime());
}

bool X11Window::PressedOutside(int16 x, int16 y) const
{
	return fSpec.role == SURFACE_POPUP
		&& (x < 0 || y < 0 || x >= fSpec.frame.Width() || y >= fSpec.frame.Height());
}

void X11Window::Reparented(xcb_window_t parent)
{
	fReparented = parent != fBackend.Root();
}

bool X11Window::Configured(const xcb_configure_notify_event_t* event, int32* left, int32* top)
{
	// A window manager that reparented the window tells where it is on the
	// root window with a synthetic event; X's own events then give the
	// place within its frame.
	bool synthetic = (event->response_type & 0x80) != 0;
	if (fReparented && !synthetic)
		return false;
	uint32 sequence = ((const xcb_generic_event_t*)event)->full_sequence;
	if (fMoveRequested) {
		// Said before X read our last move: stale.
		if ((int32)(sequence - fMoveSequence) < 0)
			return false;
		fMoveRequested = false;
	}
	fLeft = event->x;
	fTop = event->y;
	if (fSpec.role != SURFACE_TOPLEVEL
		|| (fLeft == fSpec.frame.left && fTop == fSpec.frame.top))
		return false;
	*left = fLeft;
	*top = fTop;
	return true;
}

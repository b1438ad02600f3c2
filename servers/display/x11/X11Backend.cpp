// X11Backend: the connection, what the X server offers, and the surfaces.
#include "X11Backend.h"

#include "X11Input.h"
#include "X11Outputs.h"
#include "X11RootBackground.h"
#include "X11Stacking.h"
#include "X11Window.h"
#include "X11Workspaces.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

std::string X11Backend::sLastError;

// Descriptors start at -1 because 0 is a valid one, and X ids at XCB_NONE. The destructor tests
// for these values, so it can clean up after an Init that stopped at any step.
X11Backend::X11Backend() :
	fConnection(NULL),
	fHaveEwmh(false),
	fScreenNumber(0),
	fRoot(XCB_NONE),
	fLeader(XCB_NONE),
	fVisual(0),
	fDepth(24),
	fColormap(XCB_NONE),
	fAlphaVisual(0),
	fAlphaColormap(XCB_NONE),
	fShm(false),
	fShape(false),
	fCompositor(false),
	fWindowManagerMoves(false),
	fWindowManagerStacks(false),
	fShmEvent(0),
	fXkbEvent(0),
	fRandrEvent(0),
	fXfixesEvent(0),
	fLastTime(XCB_CURRENT_TIME),
	fFocus(XCB_NONE),
	fEpoll(-1),
	fWake(-1),
	fSettingsWatch(-1),
	fUnderlayStale(false),
	fMode(PRESENT_DESKTOP),
	fWidth(0),
	fHeight(0),
	fScreenChanged(false),
	fFrames(0),
	fErrors(0),
	fUnderlayChanges(0),
	fBroken(false)
{
	memset(&fEwmh, 0, sizeof(fEwmh));
}

// The surfaces and helpers were made with a reference to this backend, so they go while the
// connection is still open. The queued events were allocated by xcb and are freed one by one.
X11Backend::~X11Backend()
{
	fSurfaces.clear();
	fInput.reset();
	fWorkspaces.reset();
	fStacking.reset();
	fRootBackground.reset();
	fOutputs.reset();
	for (xcb_generic_event_t* event : fPending)
		free(event);
	// xcb_connect returns an object even when it fails, so a failed connection is released here as
	// well.
	if (fConnection != NULL) {
		if (fLeader != XCB_NONE)
			xcb_destroy_window(fConnection, fLeader);
		if (fAlphaColormap != XCB_NONE)
			xcb_free_colormap(fConnection, fAlphaColormap);
		if (fHaveEwmh)
			xcb_ewmh_connection_wipe(&fEwmh);
		xcb_flush(fConnection);
		xcb_disconnect(fConnection);
	}
	if (fWake >= 0)
		close(fWake);
	if (fSettingsWatch >= 0)
		close(fSettingsWatch);
	if (fEpoll >= 0)
		close(fEpoll);
}

// Picks the root's own visual at depth 24 for fVisual, without which Init fails, and the first
// fitting one at depth 32 for fAlphaVisual, which may stay 0. fRoot must be set before, as the
// colormap is made for it.
status_t X11Backend::_CheckVisuals(const xcb_screen_t* screen)
{
	const xcb_setup_t* setup = xcb_get_setup(fConnection);
	// The first byte in memory of the value 1 is 1 on a little-endian machine and 0 on a
	// big-endian one.
	uint32 probe = 1;
	bool littleEndian = *(const uint8*)&probe == 1;
	if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) {
		_Fail("the X server's pixels have the other byte order");
		return B_UNSUPPORTED;
	}
	// Both depths must keep 32 bits a pixel, as the server's images do.
	bool depth24 = false, depth32 = false;
	for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup);
		 format.rem > 0; xcb_format_next(&format)) {
		if (format.data->depth == 24 && format.data->bits_per_pixel == 32)
			depth24 = true;
		if (format.data->depth == 32 && format.data->bits_per_pixel == 32)
			depth32 = true;
	}
	// These masks mean a pixel reads 0xRRGGBB, so colours need no conversion.
	auto isOurs = [](const xcb_visualtype_t* visual) {
		return visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xff0000
			&& visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
	};
	for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
		 xcb_depth_next(&depth)) {
		for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
			 visual.rem > 0; xcb_visualtype_next(&visual)) {
			if (!isOurs(visual.data))
				continue;
			if (depth.data->depth == 24 && depth24
				&& visual.data->visual_id == screen->root_visual)
				fVisual = visual.data->visual_id;
			else if (depth.data->depth == 32 && depth32 && fAlphaVisual == 0)
				fAlphaVisual = visual.data->visual_id;
		}
	}
	if (fVisual == 0) {
		_Fail("the X screen's visual is not 24-bit TrueColor with 32-bit pixels");
		return B_UNSUPPORTED;
	}
	fDepth = 24;
	fColormap = screen->default_colormap;
	// A window whose visual differs from its parent's needs a colormap of that visual, or the X
	// server refuses to create it.
	if (fAlphaVisual != 0) {
		fAlphaColormap = xcb_generate_id(fConnection);
		xcb_create_colormap(fConnection, XCB_COLORMAP_ALLOC_NONE, fAlphaColormap, fRoot,
			fAlphaVisual);
	}
	return B_OK;
}

// Leaves fShm false at the first doubt and sets it only after a trial segment was attached.
void X11Backend::_CheckShm()
{
	// Shared memory only where the X server runs here: its descriptor
	// travels over a local socket.
	char* host = NULL;
	int display = 0, screen = 0;
	// ":0" and "unix:0" count as local; "localhost:10", as a forwarded session has it, does not,
	// since descriptors cannot travel over TCP.
	bool local = xcb_parse_display(NULL, &host, &display, &screen) != 0
		&& (host == NULL || host[0] == '\0' || strcmp(host, "unix") == 0);
	free(host);
	const xcb_query_extension_reply_t* extension = xcb_get_extension_data(fConnection,
		&xcb_shm_id);
	if (!local || extension == NULL || !extension->present)
		return;
	xcb_shm_query_version_reply_t* version = xcb_shm_query_version_reply(fConnection,
		xcb_shm_query_version(fConnection), NULL);
	// Version 1.2 brought the request that attaches a segment by descriptor.
	bool withFds = version != NULL
		&& (version->major_version > 1 || version->minor_version >= 2);
	free(version);
	if (!withFds)
		return;
	// The X server may still refuse (another machine's, a container's).
	int fd = memfd_create("desknote-x11-probe", MFD_CLOEXEC);
	if (fd < 0 || ftruncate(fd, 4096) != 0) {
		if (fd >= 0)
			close(fd);
		return;
	}
	uint32 segment = xcb_generate_id(fConnection);
	// The checked form waits for the answer, so a refusal shows up here and not later as a stray
	// error event. xcb closes fd itself once it is sent, which is why nothing closes it after this
	// point.
	xcb_generic_error_t* error = xcb_request_check(fConnection,
		xcb_shm_attach_fd_checked(fConnection, segment, fd, 1));
	if (error != NULL) {
		free(error);
		return;
	}
	xcb_shm_detach(fConnection, segment);
	fShm = true;
	fShmEvent = extension->first_event;
}

// Learns from the root's list of supported hints what may be left to the window manager. The flags
// are only ever set here, so without a list they stay false.
void X11Backend::_CheckWindowManager()
{
	if (!fHaveEwmh)
		return;
	xcb_ewmh_get_atoms_reply_t supported;
	if (xcb_ewmh_get_supported_reply(&fEwmh, xcb_ewmh_get_supported(&fEwmh, fScreenNumber),
			&supported, NULL)
		== 0) {
		fprintf(stderr,
			"display_server: no EWMH window manager runs; windows stay where "
			"the server puts them\n");
		return;
	}
	bool stackingList = false, restack = false;
	for (uint32 i = 0; i < supported.atoms_len; i++) {
		if (supported.atoms[i] == fEwmh._NET_WM_MOVERESIZE)
			fWindowManagerMoves = true;
		else if (supported.atoms[i] == fEwmh._NET_CLIENT_LIST_STACKING)
			stackingList = true;
		else if (supported.atoms[i] == fEwmh._NET_RESTACK_WINDOW)
			restack = true;
	}
	// Restacking is of use only if the resulting order can be read back, so both hints must be
	// there.
	fWindowManagerStacks = stackingList && restack;
	xcb_ewmh_get_atoms_reply_wipe(&supported);
}

// A compositing manager owns a selection named after the screen, _NET_WM_CM_S0 on screen 0; no
// owner means none runs. The atoms in fEwmh must be there already.
void X11Backend::_CheckCompositor()
{
	xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(fConnection,
		xcb_ewmh_get_wm_cm_owner(&fEwmh, fScreenNumber), NULL);
	fCompositor = owner != NULL && owner->owner != XCB_NONE;
	free(owner);
}

// The order matters: visuals and atoms come before the checks and helpers that use them, and
// fEpoll before _WatchSettings. On an error the members made so far stay for the destructor.
status_t X11Backend::Init(const BackendOptions& options)
{
	fMode = options.mode;
	fConnection = xcb_connect(NULL, &fScreenNumber);
	if (xcb_connection_has_error(fConnection)) {
		const char* display = getenv("DISPLAY");
		_Fail(std::string("no X server answers on DISPLAY (")
			+ (display != NULL ? display : "unset") + ")");
		return B_ERROR;
	}
	const xcb_setup_t* setup = xcb_get_setup(fConnection);
	xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
	// The roots come as a list, so the screen is reached by stepping: DISPLAY ":0.1" gives number
	// 1 and one step.
	for (int i = 0; i < fScreenNumber && screens.rem > 0; i++)
		xcb_screen_next(&screens);
	if (screens.rem == 0) {
		_Fail("the X server has no such screen");
		return B_ERROR;
	}
	const xcb_screen_t* screen = screens.data;
	fRoot = screen->root;
	// Sends the queries together, so that later lookups need not wait for a round trip each.
	xcb_prefetch_extension_data(fConnection, &xcb_shm_id);
	xcb_prefetch_extension_data(fConnection, &xcb_shape_id);
	xcb_prefetch_extension_data(fConnection, &xcb_randr_id);
	xcb_prefetch_extension_data(fConnection, &xcb_xfixes_id);
	status_t status = _CheckVisuals(screen);
	if (status != B_OK)
		return status;
	// The server's screen is capped at 8192 a side: an X screen 10240 wide is used up to 8192.
	fWidth = std::min<int32>(screen->width_in_pixels, 8192);
	fHeight = std::min<int32>(screen->height_in_pixels, 8192);

	xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(fConnection, &fEwmh);
	// Reading the replies also frees the cookies. fHaveEwmh tells the destructor whether there is
	// something to wipe.
	fHaveEwmh = ewmhCookies != NULL && xcb_ewmh_init_atoms_replies(&fEwmh, ewmhCookies, NULL);
	if (!fHaveEwmh || fAtoms.Intern(fConnection) != B_OK) {
		_Fail("the X server did not answer");
		return B_ERROR;
	}
	const xcb_query_extension_reply_t* shape = xcb_get_extension_data(fConnection,
		&xcb_shape_id);
	fShape = shape != NULL && shape->present;
	_CheckShm();

	// The leader of the server's windows; never shown.
	fLeader = xcb_generate_id(fConnection);
	uint32 leaderEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
	xcb_create_window(fConnection, XCB_COPY_FROM_PARENT, fLeader, fRoot, -1, -1, 1, 1, 0,
		XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &leaderEvents);
	static const char kName[] = "desknote";
	xcb_ewmh_set_wm_name(&fEwmh, fLeader, sizeof(kName) - 1, kName);
	// In notes mode the windows on the root tell how the notes lie.
	uint32 rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
		| (fMode == PRESENT_NOTES ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0);
	// An event mask on the root is kept per client, so this takes nothing away from the window
	// manager.
	xcb_change_window_attributes(fConnection, fRoot, XCB_CW_EVENT_MASK, &rootEvents);

	_CheckWindowManager();
	_CheckCompositor();
	_WatchCompositor();
	fWorkspaces.reset(new X11Workspaces(*this));
	if (fWorkspaces->Init()) {
		// The server starts on the desktop shown.
		InputEvent shown;
		shown.type = INPUT_WORKSPACE;
		// Desktops past 31 are all reported as 31.
		shown.workspace = std::min(fWorkspaces->Current(), (int32)31);
		fQueued.push_back(shown);
	} else
		fWorkspaces.reset();
	// In other modes these three stay NULL, which is why the methods below test them before use.
	if (fMode == PRESENT_NOTES) {
		fStacking.reset(new X11Stacking(*this));
		fOutputs.reset(new X11Outputs(*this));
		fOutputs->Init(&fRandrEvent);
		// What lies under the notes: of the desktop shown, on these outputs.
		fRootBackground.reset(new X11RootBackground(*this));
		fRootBackground->Read();
	}
	fInput.reset(new X11Input(*this));
	// Not fatal: the server runs on without a keyboard.
	if (fInput->Init(&fXkbEvent) != B_OK)
		fprintf(stderr, "display_server: the X server has no XKB; keys do not arrive\n");

	fEpoll = epoll_create1(EPOLL_CLOEXEC);
	fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
	if (fEpoll < 0 || fWake < 0) {
		_Fail("no descriptors left");
		return B_NO_MORE_FDS;
	}
	struct epoll_event watch = {};
	watch.events = EPOLLIN;
	watch.data.fd = xcb_get_file_descriptor(fConnection);
	// One epoll descriptor covers the X connection, the wake-up counter and, in notes mode, the
	// settings folders, so a caller can wait on all of them at once.
	if (epoll_ctl(fEpoll, EPOLL_CTL_ADD, watch.data.fd, &watch) != 0)
		return B_ERROR;
	watch.data.fd = fWake;
	if (epoll_ctl(fEpoll, EPOLL_CTL_ADD, fWake, &watch) != 0)
		return B_ERROR;
	if (fMode == PRESENT_NOTES)
		_WatchSettings();
	fprintf(stderr, "display_server: x11 on %s, %dx%d, %s, %s\n",
		getenv("DISPLAY") != NULL ? getenv("DISPLAY") : "?", (int)fWidth, (int)fHeight,
		fShm ? "MIT-SHM" : "no shared memory",
		fCompositor ? "a compositor runs" : "no compositor");
	Flush();
	// The workspace event was queued here and not sent by the X server, so no descriptor would
	// report it without this.
	if (!fQueued.empty())
		_Wake();
	return B_OK;
}

bool X11Backend::ShowWorkspace(int32 workspace)
{
	return fWorkspaces != NULL && fWorkspaces->ShowWorkspace(workspace);
}

// Without workspaces, or while the current one is negative, the answer is 0, so callers get a
// usable index.
int32 X11Backend::CurrentDesktop() const
{
	return fWorkspaces != NULL ? std::max(fWorkspaces->Current(), (int32)0) : 0;
}

// Needs fRootBackground and fEpoll. Folders are watched and not files, so a settings file that is
// replaced by a rename is noticed too.
void X11Backend::_WatchSettings()
{
	fSettingsWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
	if (fSettingsWatch < 0)
		return;
	int watched = 0;
	for (const std::string& folder : fRootBackground->Settings().Folders()) {
		// A folder that cannot be watched is just not counted; one that works is enough.
		if (inotify_add_watch(fSettingsWatch, folder.c_str(),
				IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE)
			>= 0)
			watched++;
	}
	struct epoll_event watch = {};
	watch.events = EPOLLIN;
	watch.data.fd = fSettingsWatch;
	if (watched == 0 || epoll_ctl(fEpoll, EPOLL_CTL_ADD, fSettingsWatch, &watch) != 0) {
		close(fSettingsWatch);
		fSettingsWatch = -1;
	}
}

// NULL outside notes mode; the object stays owned by the backend.
const X11RootBackground* X11Backend::RootBackground() const
{
	return fRootBackground.get();
}

// The pointer is borrowed and ends with the entry: MapSurface with the same id or UnmapSurface
// destroys the window.
X11Window* X11Backend::FindSurface(int32 id) const
{
	auto found = fSurfaces.find(id);
	return found != fSurfaces.end() ? found->second.get() : NULL;
}

X11Window* X11Backend::SurfaceFor(xcb_window_t window) const
{
	for (const auto& entry : fSurfaces) {
		if (entry.second->Window() == window)
			return entry.second.get();
	}
	return NULL;
}

// Makes the window for id, replacing one that is there. The new one enters fSurfaces only after
// its Init succeeded.
status_t X11Backend::MapSurface(int32 id, const SurfaceSpec& spec)
{
	if (fBroken)
		return B_ERROR;
	// The old window goes first, so when Init fails the id is left without a surface.
	fSurfaces.erase(id);
	std::unique_ptr<X11Window> window(new X11Window(*this, id, spec));
	if (spec.role == SURFACE_NOTE && fOutputs != NULL)
		_PlaceOnOutput(window.get());
	status_t status = window->Init();
	if (status != B_OK)
		return status;
	fSurfaces[id] = std::move(window);
	// Done after the note is in fSurfaces, so that FindSurface and SurfaceFor already know it.
	if (spec.role == SURFACE_NOTE && fStacking != NULL)
		fStacking->Check();
	Flush();
	return B_OK;
}

void X11Backend::ConfigureSurface(int32 id, const SurfaceSpec& spec)
{
	X11Window* window = FindSurface(id);
	if (window == NULL)
		return;
	// Compared with the old spec, before Configure hands over the new one. MapSurface's result is
	// not passed on: if it fails, the id has no surface afterwards.
	if (window->Spec().role != spec.role || window->Spec().parent != spec.parent) {
		// Another role is another kind of window.
		MapSurface(id, spec);
		return;
	}
	window->Configure(spec);
	if (spec.role == SURFACE_NOTE && fOutputs != NULL)
		_PlaceOnOutput(window);
	Flush();
}

// Asks the window manager instead of taking the focus. It does nothing for the window that has the
// focus already, nor for roles other than toplevel and background.
void X11Backend::ActivateSurface(int32 id)
{
	X11Window* window = FindSurface(id);
	if (window == NULL || window->Window() == fFocus
		|| (window->Spec().role != SURFACE_TOPLEVEL
			&& window->Spec().role != SURFACE_BACKGROUND))
		return;
	// The time of the last event lets the window manager judge whether the request is recent
	// enough to honour.
	xcb_ewmh_request_change_active_window(&fEwmh, fScreenNumber, window->Window(),
		XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, fLastTime, fFocus);
	Flush();
}

void X11Backend::UnmapSurface(int32 id)
{
	if (fSurfaces.erase(id) != 0)
		Flush();
}

// On false there is no frame to end; target and stale are then not for use.
bool X11Backend::BeginSurfaceFrame(int32 id, SurfaceTarget* target, Region* stale)
{
	X11Window* window = FindSurface(id);
	return window != NULL && !fBroken && window->BeginFrame(target, stale);
}

void X11Backend::EndSurfaceFrame(int32 id, const Region& damage)
{
	X11Window* window = FindSurface(id);
	if (window == NULL)
		return;
	// The window's requests are only buffered by xcb; the Flush below sends them.
	window->EndFrame(damage);
	fFrames++;
	Flush();
}

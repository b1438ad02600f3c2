// X11Backend: the events of the X connection, and what notes mode watches
// (the compositor's selection, the outputs, the stacking on the root).
#include "X11Backend.h"

#include "X11Input.h"
#include "X11Outputs.h"
#include "X11RootBackground.h"
#include "X11Stacking.h"
#include "X11Window.h"
#include "X11Workspaces.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

// Errors are logged up to this many; a misbehaving window manager could
// otherwise fill the log.
static const int32 kLoggedErrors = 20;

void X11Backend::_WatchCompositor()
{
	// XFixes tells when the selection a compositor holds changes hands.
	const xcb_query_extension_reply_t* extension = xcb_get_extension_data(fConnection,
		&xcb_xfixes_id);
	if (extension == NULL || !extension->present)
		return;
	xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(fConnection,
		xcb_xfixes_query_version(fConnection, 5, 0), NULL);
	bool usable = version != NULL && version->major_version >= 1;
	free(version);
	if (!usable)
		return;
	fXfixesEvent = extension->first_event;
	xcb_xfixes_select_selection_input(fConnection, fLeader, fEwmh._NET_WM_CM_Sn[fScreenNumber],
		XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
			| XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
			| XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
}

void X11Backend::_CompositorChanged()
{
	bool before = HasRealAlpha();
	_CheckCompositor();
	if (HasRealAlpha() == before)
		return;
	fprintf(stderr, "display_server: %s\n",
		fCompositor ? "a compositor runs: notes blend "
					  "for real"
					: "the compositor went: notes show a copy of the root window's background");
	// What lies under the notes was not followed while a compositor blended
	// them.
	if (!HasRealAlpha() && fUnderlayStale && fRootBackground != NULL) {
		fUnderlayStale = false;
		fRootBackground->Read();
	}
	// A note's visual follows, and what it is laid over.
	for (const auto& entry : fSurfaces) {
		if (entry.second->Spec().role == SURFACE_NOTE)
			entry.second->Rebuild();
	}
	if (fStacking != NULL)
		fStacking->Check();
}

void X11Backend::_ReblendNotes()
{
	fUnderlayChanges++;
	for (const auto& entry : fSurfaces) {
		if (entry.second->Spec().role == SURFACE_NOTE)
			entry.second->Reblend();
	}
}

void X11Backend::_UnderlayMayHaveChanged()
{
	// A compositor blends the notes over the real thing: reading the
	// settings' pictures waits until it goes.
	if (HasRealAlpha()) {
		fUnderlayStale = true;
		return;
	}
	if (fRootBackground != NULL && fRootBackground->SettingsMayHaveChanged())
		_ReblendNotes();
}

void X11Backend::_ShowNotesOnOutputs()
{
	if (fOutputs == NULL)
		return;
	for (const auto& entry : fSurfaces) {
		X11Window* window = entry.second.get();
		if (window->Spec().role == SURFACE_NOTE)
			_PlaceOnOutput(window);
	}
}

void X11Backend::_PlaceOnOutput(X11Window* window)
{
	const X11Outputs::Output* output = fOutputs->OutputAt(window->Spec().frame.left,
		window->Spec().frame.top);
	if (output != NULL)
		window->SetOutput(output->name);
	window->SetShown(output != NULL);
}

bool X11Backend::IsNote(xcb_window_t window) const
{
	X11Window* surface = SurfaceFor(window);
	return surface != NULL && surface->Spec().role == SURFACE_NOTE && surface->IsShown();
}

bool X11Backend::HasNotes() const
{
	for (const auto& entry : fSurfaces) {
		if (entry.second->Spec().role == SURFACE_NOTE && entry.second->IsShown())
			return true;
	}
	return false;
}

int32 X11Backend::CountRestacks() const
{
	return fStacking != NULL ? fStacking->CountRestacks() : 0;
}

bool X11Backend::TakeScreenSize(int32* width, int32* height)
{
	if (!fScreenChanged)
		return false;
	fScreenChanged = false;
	*width = fWidth;
	*height = fHeight;
	return true;
}

void X11Backend::_RootChildConfigured(const xcb_configure_notify_event_t* event)
{
	// A move keeps the window its place in the stacking; only a restack
	// (another window above it) may bury a note.
	if (fStacking == NULL || SurfaceFor(event->window) != NULL)
		return;
	auto found = fAbove.find(event->window);
	bool restacked = found == fAbove.end() || found->second != event->above_sibling;
	fAbove[event->window] = event->above_sibling;
	if (restacked)
		fStacking->Check();
}

void X11Backend::_Wake()
{
	uint64 one = 1;
	ssize_t written = write(fWake, &one, sizeof(one));
	(void)written;
}

void X11Backend::_CollectQueued()
{
	while (xcb_generic_event_t* event = xcb_poll_for_queued_event(fConnection))
		fPending.push_back(event);
	if (!fPending.empty())
		_Wake();
}

void X11Backend::Flush()
{
	if (fConnection == NULL || fBroken)
		return;
	xcb_flush(fConnection);
	_CollectQueued();
}

void X11Backend::TakeEvents(std::vector<InputEvent>* events)
{
	uint64 count;
	while (read(fWake, &count, sizeof(count)) > 0) {
	}
	if (fSettingsWatch >= 0) {
		// The desktop's settings were written: their picture may be another.
		char buffer[4096];
		bool changed = false;
		while (read(fSettingsWatch, buffer, sizeof(buffer)) > 0)
			changed = true;
		if (changed && fConnection != NULL && !fBroken)
			_UnderlayMayHaveChanged();
	}
	if (fConnection == NULL || fBroken)
		return;
	// Handling an event may wait for a reply, which keeps what came
	// meanwhile in fPending: it is handled in the same round.
	while (true) {
		xcb_generic_event_t* event = NULL;
		if (!fPending.empty()) {
			event = fPending.front();
			fPending.pop_front();
		} else
			event = xcb_poll_for_event(fConnection);
		if (event == NULL)
			break;
		_Handle(event, events);
		free(event);
	}
	int error = xcb_connection_has_error(fConnection);
	if (error != 0) {
		fBroken = true;
		fprintf(stderr, "display_server: the X server closed the connection (xcb error %d)\n",
			error);
		InputEvent quit;
		quit.type = INPUT_QUIT;
		events->push_back(quit);
		return;
	}
	events->insert(events->end(), fQueued.begin(), fQueued.end());
	fQueued.clear();
	Flush();
}

void X11Backend::_HandleError(const xcb_generic_error_t* error)
{
	if (fErrors++ >= kLoggedErrors)
		return;
	fprintf(stderr, "display_server: X error %d on request %d.%d (resource 0x%x)%s\n",
		(int)error->error_code, (int)error->major_code, (int)error->minor_code,
		(unsigned)error->resource_id, fErrors == kLoggedErrors ? "; no more are logged" : "");
}

void X11Backend::_Handle(xcb_generic_event_t* event, std::vector<InputEvent>* events)
{
	uint8 type = event->response_type & ~0x80;
	if (type == 0) {
		_HandleError((const xcb_generic_error_t*)event);
		return;
	}
	if (fInput->Handle(event, events))
		return;
	if (fShmEvent != 0 && type == fShmEvent + XCB_SHM_COMPLETION) {
		uint32 segment = ((const xcb_shm_completion_event_t*)event)->shmseg;
		for (const auto& entry : fSurfaces) {
			if (entry.second->Completed(segment))
				break;
		}
		return;
	}
	if (fXkbEvent != 0 && type == fXkbEvent) {
		fInput->HandleXkbEvent(event);
		return;
	}
	if (fXfixesEvent != 0 && type == fXfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
		_CompositorChanged();
		return;
	}
	if (fRandrEvent != 0
		&& (type == fRandrEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY
			|| type == fRandrEvent + XCB_RANDR_NOTIFY)) {
		if (fOutputs->HandleEvent(event)) {
			_ShowNotesOnOutputs();
			_UnderlayMayHaveChanged();
		}
		return;
	}
	switch (type) {
		case XCB_EXPOSE:
		{
			const xcb_expose_event_t* expose = (const xcb_expose_event_t*)event;
			if (X11Window* window = SurfaceFor(expose->window)) {
				window->Exposed(IntRect{expose->x, expose->y, expose->x + expose->width,
					expose->y + expose->height});
			}
			break;
		}
		case XCB_CONFIGURE_NOTIFY:
		{
			const xcb_configure_notify_event_t* configure =
				(const xcb_configure_notify_event_t*)event;
			if (configure->event == fRoot && configure->window != fRoot) {
				_RootChildConfigured(configure);
				break;
			}
			if (configure->window == fRoot) {
				// The server's screen follows the root's size (TakeScreenSize).
				int32 width = std::min<int32>(configure->width, 8192);
				int32 height = std::min<int32>(configure->height, 8192);
				if (width > 0 && height > 0 && (width != fWidth || height != fHeight)) {
					fWidth = width;
					fHeight = height;
					fScreenChanged = true;
				}
				break;
			}
			X11Window* window = SurfaceFor(configure->window);
			int32 left, top;
			if (window != NULL && window->Configured(configure, &left, &top)) {
				InputEvent moved;
				moved.type = INPUT_MOVE_WINDOW;
				moved.window = window->ID();
				moved.x = left;
				moved.y = top;
				events->push_back(moved);
			}
			break;
		}
		case XCB_MAP_NOTIFY:
		{
			const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
			X11Window* window = SurfaceFor(map->window);
			// A menu shown takes the pointer, so that a press anywhere else
			// closes it.
			if (window != NULL && map->event == map->window)
				window->Mapped();
			// A window shown on the root may be a desktop window over the notes.
			if (fStacking != NULL && map->event == fRoot && window == NULL)
				fStacking->Check();
			break;
		}
		case XCB_DESTROY_NOTIFY:
			if (((const xcb_destroy_notify_event_t*)event)->event == fRoot)
				fAbove.erase(((const xcb_destroy_notify_event_t*)event)->window);
			break;
		case XCB_REPARENT_NOTIFY:
		{
			const xcb_reparent_notify_event_t* reparent = (const xcb_reparent_notify_event_t*)
				event;
			if (X11Window* window = SurfaceFor(reparent->window))
				window->Reparented(reparent->parent);
			break;
		}
		case XCB_CLIENT_MESSAGE:
		{
			const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)
				event;
			X11Window* window = SurfaceFor(message->window);
			if (window != NULL && message->type == fAtoms.wmProtocols && message->format == 32
				&& message->data.data32[0] == fAtoms.wmDeleteWindow) {
				InputEvent close;
				close.type = INPUT_CLOSE_WINDOW;
				close.window = window->ID();
				events->push_back(close);
			}
			break;
		}
		case XCB_PROPERTY_NOTIFY:
		{
			const xcb_property_notify_event_t* property = (const xcb_property_notify_event_t*)
				event;
			fLastTime = property->time;
			if (property->window != fRoot)
				break;
			int32 workspace;
			if (fWorkspaces != NULL
				&& fWorkspaces->PropertyChanged(property->atom, &workspace)) {
				InputEvent switched;
				switched.type = INPUT_WORKSPACE;
				switched.workspace = workspace;
				events->push_back(switched);
				// Each workspace may have a picture of its own.
				_UnderlayMayHaveChanged();
			} else if (fRootBackground != NULL
				&& fRootBackground->PropertyChanged(property->atom)) {
				// The wallpaper changed: the notes laid over it follow.
				_ReblendNotes();
			} else if (fStacking != NULL)
				fStacking->PropertyChanged(property->atom);
			break;
		}
		default:
			break;
	}
}

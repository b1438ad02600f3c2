#include "X11Stacking.h"

#include "X11Backend.h"

#include <xcb/xcb_ewmh.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static bigtime_t MonotonicNow()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

X11Stacking::X11Stacking(X11Backend& backend) :
	fBackend(backend),
	fRestacks(0),
	fWindowStart(0),
	fInWindow(0),
	fGaveUp(false)
{
}

std::vector<xcb_window_t> X11Stacking::_Stacking(bool* managed)
{
	xcb_connection_t* connection = fBackend.Connection();
	std::vector<xcb_window_t> order;
	xcb_ewmh_get_windows_reply_t list;
	if (fBackend.WindowManagerStacks()
		&& xcb_ewmh_get_client_list_stacking_reply(fBackend.Ewmh(),
			   xcb_ewmh_get_client_list_stacking(fBackend.Ewmh(), fBackend.ScreenNumber()),
			   &list, NULL)
			!= 0) {
		order.assign(list.windows, list.windows + list.windows_len);
		xcb_ewmh_get_windows_reply_wipe(&list);
		*managed = true;
		return order;
	}
	// No list of the window manager's: the root's children, bottom first.
	*managed = false;
	xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection,
		xcb_query_tree(connection, fBackend.Root()), NULL);
	if (tree != NULL) {
		xcb_window_t* children = xcb_query_tree_children(tree);
		order.assign(children, children + xcb_query_tree_children_length(tree));
	}
	free(tree);
	return order;
}

bool X11Stacking::PropertyChanged(xcb_atom_t atom)
{
	if (atom != fBackend.Ewmh()->_NET_CLIENT_LIST_STACKING)
		return false;
	Check();
	return true;
}

bool X11Stacking::_MayRestack()
{
	bigtime_t now = MonotonicNow();
	if (now - fWindowStart > kFightWindow) {
		fWindowStart = now;
		fInWindow = 0;
		fGaveUp = false;
	}
	if (fInWindow >= kFightLimit) {
		if (!fGaveUp) {
			fprintf(stderr,
				"display_server: a desktop window keeps raising itself over the "
				"notes; they stay below it for a moment\n");
			fGaveUp = true;
		}
		return false;
	}
	fInWindow++;
	return true;
}

void X11Stacking::Check()
{
	if (!fBackend.HasNotes())
		return;
	bool managed = false;
	std::vector<xcb_window_t> order = _Stacking(&managed);

	// What each foreign window is, asked together for those not known yet;
	// only the windows stacked now are remembered.
	xcb_connection_t* connection = fBackend.Connection();
	xcb_ewmh_connection_t* ewmh = fBackend.Ewmh();
	std::map<xcb_window_t, bool> known;
	std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> asked;
	for (xcb_window_t window : order) {
		if (fBackend.SurfaceFor(window) != NULL)
			continue;
		auto found = fDesktopTypes.find(window);
		if (found != fDesktopTypes.end())
			known[window] = found->second;
		else
			asked.push_back({window, xcb_ewmh_get_wm_window_type(ewmh, window)});
	}
	for (auto& entry : asked) {
		xcb_ewmh_get_atoms_reply_t types;
		bool desktop = false;
		if (xcb_ewmh_get_wm_window_type_reply(ewmh, entry.second, &types, NULL) != 0) {
			for (uint32 i = 0; i < types.atoms_len; i++)
				desktop = desktop || types.atoms[i] == ewmh->_NET_WM_WINDOW_TYPE_DESKTOP;
			xcb_ewmh_get_atoms_reply_wipe(&types);
		}
		known[entry.first] = desktop;
	}
	fDesktopTypes.swap(known);

	int32 topForeign = -1;
	for (int32 i = 0; i < (int32)order.size(); i++) {
		if (fBackend.SurfaceFor(order[i]) == NULL && fDesktopTypes[order[i]])
			topForeign = i;
	}
	if (topForeign < 0)
		return;
	xcb_window_t sibling = order[topForeign];
	// The notes under it go above it, in their order.
	xcb_window_t below = sibling;
	for (int32 i = 0; i < topForeign; i++) {
		if (!fBackend.IsNote(order[i]) || !_MayRestack())
			continue;
		if (managed) {
			xcb_ewmh_request_restack_window(ewmh, fBackend.ScreenNumber(), order[i], below,
				XCB_STACK_MODE_ABOVE);
		} else {
			uint32 values[] = {below, XCB_STACK_MODE_ABOVE};
			xcb_configure_window(connection, order[i],
				XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
		}
		below = order[i];
		fRestacks++;
	}
	fBackend.Flush();
}

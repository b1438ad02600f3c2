/*
 * Reads the layout of the monitors from RandR into a list of named frames and the region they
 * cover together. Init finds out which requests the X server knows and does the first read;
 * HandleEvent reads everything again and tells whether the covered region changed. Each read
 * starts from nothing and tries monitors, then CRTCs, then the whole screen as one output. The
 * reads wait for the X server's replies.
 */
#include "X11Outputs.h"

#include "X11Backend.h"

#include <xcb/randr.h>

#include <stdio.h>
#include <stdlib.h>

X11Outputs::X11Outputs(X11Backend& backend) : fBackend(backend), fRandr(false), fMonitors(false)
{
}

void X11Outputs::Init(uint8* event)
{
	*event = 0;
	xcb_connection_t* connection = fBackend.Connection();
	// This reply belongs to xcb's cache and must not be freed, unlike the version reply below.
	const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection,
		&xcb_randr_id);
	if (extension != NULL && extension->present) {
		xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(connection,
			xcb_randr_query_version(connection, 1, 5), NULL);
		// Version 1.3 brought the request for current screen resources, 1.5 the one for monitors.
		// A 1.4 server thus gets fRandr without fMonitors, and below 1.3 *event stays 0 and the
		// screen counts as one output.
		if (version != NULL && (version->major_version > 1 || version->minor_version >= 3)) {
			fRandr = true;
			fMonitors = version->major_version > 1 || version->minor_version >= 5;
			*event = extension->first_event;
			xcb_randr_select_input(connection, fBackend.Root(),
				XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
					| XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
		}
		free(version);
	}
	_Read();
}

void X11Outputs::_Read()
{
	xcb_connection_t* connection = fBackend.Connection();
	fArea.MakeEmpty();
	fOutputs.clear();
	auto add = [&](int32 x, int32 y, int32 width, int32 height, const std::string& name) {
		// An output without a size covers nothing, so it enters neither the list nor the region.
		if (width <= 0 || height <= 0)
			return;
		IntRect frame{x, y, x + width, y + height};
		fArea.Include(frame);
		fOutputs.push_back(Output{name, frame});
	};
	if (fMonitors) {
		xcb_randr_get_monitors_reply_t* monitors = xcb_randr_get_monitors_reply(connection,
			xcb_randr_get_monitors(connection, fBackend.Root(), 1), NULL);
		if (monitors != NULL) {
			for (xcb_randr_monitor_info_iterator_t monitor =
					 xcb_randr_get_monitors_monitors_iterator(monitors);
				 monitor.rem > 0; xcb_randr_monitor_info_next(&monitor)) {
				std::string name = _AtomName(monitor.data->name);
				if (name.empty())
					name = "monitor " + std::to_string(fOutputs.size());
				add(monitor.data->x, monitor.data->y, monitor.data->width, monitor.data->height,
					name);
			}
			free(monitors);
			// Any reply settles it, even one that lists no monitors; the CRTCs are asked only when
			// the request failed.
			return;
		}
	}
	if (fRandr) {
		xcb_randr_get_screen_resources_current_reply_t* resources =
			xcb_randr_get_screen_resources_current_reply(connection,
				xcb_randr_get_screen_resources_current(connection, fBackend.Root()), NULL);
		if (resources != NULL) {
			xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources);
			int count = xcb_randr_get_screen_resources_current_crtcs_length(resources);
			for (int i = 0; i < count; i++) {
				xcb_randr_get_crtc_info_reply_t* crtc = xcb_randr_get_crtc_info_reply(
					connection,
					xcb_randr_get_crtc_info(connection, crtcs[i], resources->config_timestamp),
					NULL);
				// A CRTC without a mode is switched off. One that drives several outputs is listed
				// once, under the name of its first.
				if (crtc != NULL && crtc->mode != XCB_NONE) {
					std::string name = "crtc " + std::to_string(i);
					if (xcb_randr_get_crtc_info_outputs_length(crtc) > 0) {
						xcb_randr_get_output_info_reply_t* output =
							xcb_randr_get_output_info_reply(connection,
								xcb_randr_get_output_info(connection,
									xcb_randr_get_crtc_info_outputs(crtc)[0],
									resources->config_timestamp),
								NULL);
						if (output != NULL
							&& xcb_randr_get_output_info_name_length(output) > 0) {
							// The name in the reply has no terminating NUL, so its length has to
							// be passed.
							name.assign((const char*)xcb_randr_get_output_info_name(output),
								xcb_randr_get_output_info_name_length(output));
						}
						free(output);
					}
					add(crtc->x, crtc->y, crtc->width, crtc->height, name);
				}
				free(crtc);
			}
			free(resources);
			return;
		}
	}
	add(0, 0, fBackend.Width(), fBackend.Height(), "screen");
}

bool X11Outputs::HandleEvent(xcb_generic_event_t* event)
{
	Region before(fArea);
	_Read();
	// Differences both ways catch growth and shrinkage. When a 1920 pixel wide monitor joins at x
	// 1920, gone is empty and came spans 1920 to 3840. If both are empty the result is false,
	// though fOutputs has been refilled all the same.
	Region gone(before);
	gone.Exclude(fArea);
	Region came(fArea);
	came.Exclude(before);
	if (gone.IsEmpty() && came.IsEmpty())
		return false;
	std::string names;
	for (const Output& output : fOutputs)
		names += (names.empty() ? "" : ", ") + output.name;
	fprintf(stderr, "display_server: %d output%s now%s%s\n", (int)fOutputs.size(),
		fOutputs.size() == 1 ? "" : "s", names.empty() ? "" : ": ", names.c_str());
	return true;
}

// Right and bottom edges are exclusive: of two monitors side by side, each 1920 wide, x 1920 is on
// the second. Where frames overlap, the first in the list wins. The pointer is good only until the
// next _Read, which clears the list.
const X11Outputs::Output* X11Outputs::OutputAt(int32 x, int32 y) const
{
	for (const Output& output : fOutputs) {
		if (x >= output.frame.left && x < output.frame.right && y >= output.frame.top
			&& y < output.frame.bottom)
			return &output;
	}
	return NULL;
}

// Empty when the request fails, for which _Read makes up a numbered name.
std::string X11Outputs::_AtomName(xcb_atom_t atom)
{
	xcb_connection_t* connection = fBackend.Connection();
	xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection,
		xcb_get_atom_name(connection, atom), NULL);
	std::string name;
	if (reply != NULL)
		name.assign(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
	free(reply);
	return name;
}

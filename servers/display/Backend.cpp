#include "Backend.h"

#include "HeadlessBackend.h"
#include "SdlBackend.h"
#include "WaylandBackend.h"
#include "X11Backend.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

static status_t InitBackend(Backend* backend, const BackendOptions& options, Backend** _backend)
{
	std::unique_ptr<Backend> owned(backend);
	status_t status = backend->Init(options);
	if (status != B_OK)
		return status;
	*_backend = owned.release();
	return B_OK;
}

status_t Backend::Create(const std::string& name, const BackendOptions& options,
	Backend** _backend)
{
	*_backend = NULL;
	if (name == "headless")
		return InitBackend(new HeadlessBackend, options, _backend);
	if (name == "sdl")
		return InitBackend(new SdlBackend, options, _backend);
	if (name == "wayland") {
		status_t status = InitBackend(new WaylandBackend, options, _backend);
		if (status != B_OK)
			fprintf(stderr, "display_server: %s\n", WaylandBackend::LastError().c_str());
		return status;
	}
	if (name == "x11") {
		status_t status = InitBackend(new X11Backend, options, _backend);
		if (status != B_OK)
			fprintf(stderr, "display_server: %s\n", X11Backend::LastError().c_str());
		return status;
	}
	if (name != "auto")
		return B_BAD_VALUE;

	// The session's own choice (the login units and deskctl session start
	// the server with auto): DESKNOTE_BACKEND=sdl is the one-window session.
	const char* chosen = getenv("DESKNOTE_BACKEND");
	if (chosen != NULL && chosen[0] != '\0' && strcmp(chosen, "auto") != 0) {
		status_t status = Create(chosen, options, _backend);
		if (status == B_BAD_VALUE && *_backend == NULL) {
			fprintf(stderr, "display_server: DESKNOTE_BACKEND names no backend (\"%s\")\n",
				chosen);
		} else if (status == B_OK)
			fprintf(stderr, "display_server: %s backend, as DESKNOTE_BACKEND asks\n", chosen);
		return status;
	}

	const char* display = getenv("DISPLAY");
	const char* wayland = getenv("WAYLAND_DISPLAY");
	status_t layerShell = wayland != NULL && wayland[0] != '\0'
		? WaylandBackend::ProbeLayerShell()
		: B_ERROR;
	if (layerShell == B_UNSUPPORTED) {
		fprintf(stderr,
			"display_server: the Wayland compositor offers no layer shell (GNOME's "
			"does not): the notes cannot go on its desktop; the one-window session instead\n");
	}
	if (layerShell == B_OK) {
		status_t status = InitBackend(new WaylandBackend, options, _backend);
		const char* mode = options.mode == PRESENT_NOTES ? "notes" : "desktop";
		if (status == B_OK) {
			fprintf(stderr,
				"display_server: the Wayland compositor offers the layer shell: "
				"wayland backend in %s mode (--backend sdl for the one-window session)\n",
				mode);
			return B_OK;
		}
		fprintf(stderr, "display_server: the wayland backend did not start (%s)\n",
			WaylandBackend::LastError().c_str());
	}
	bool haveX11 = display != NULL && display[0] != '\0';
	bool haveWayland = wayland != NULL && wayland[0] != '\0';
	if (haveX11 && !haveWayland) {
		// An X11 session: the notes go on the user's own desktop.
		status_t status = InitBackend(new X11Backend, options, _backend);
		const char* mode = options.mode == PRESENT_NOTES ? "notes" : "desktop";
		if (status == B_OK) {
			fprintf(stderr,
				"display_server: an X11 desktop: x11 backend in %s mode "
				"(--backend sdl for the one-window session)\n",
				mode);
			return B_OK;
		}
		fprintf(stderr, "display_server: the x11 backend did not start (%s)\n",
			X11Backend::LastError().c_str());
	}
	bool haveDisplay = haveX11 || haveWayland;
	if (haveDisplay) {
		status_t status = InitBackend(new SdlBackend, options, _backend);
		if (status == B_OK)
			return B_OK;
		if (status == SdlBackend::kNoDisplay) {
			fprintf(stderr, "display_server: %s; running headless\n",
				SdlBackend::LastError().c_str());
		} else {
			fprintf(stderr, "display_server: SDL did not start (%s); running headless\n",
				SdlBackend::LastError().c_str());
		}
	}
	return InitBackend(new HeadlessBackend, options, _backend);
}

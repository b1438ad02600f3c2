// display_server: the screen of a desknote session.
#include "Backend.h"
#include "DisplayServer.h"
#include "DisplaySettings.h"
#include "InstanceLock.h"
#include "SdlBackend.h"
#include "ServiceNotify.h"

#include <RuntimeDirectory.h>

#include <getopt.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

static const char* kUsage =
	"Usage: display_server [OPTION]...\n"
	"\n"
	"Runs the screen of a desknote session: composes the windows of its clients,\n"
	"draws their frames, routes mouse and keyboard, keeps 32 workspaces.\n"
	"\n"
	"  --backend NAME   sdl: a window on the desktop (X11 or Wayland, as SDL picks;\n"
	"                   SDL_VIDEODRIVER chooses); headless: memory only;\n"
	"                   auto (default): the one DESKNOTE_BACKEND names, else\n"
	"                   wayland when WAYLAND_DISPLAY names a\n"
	"                   compositor with the layer shell, x11 when only DISPLAY\n"
	"                   is set (an X11 session), else sdl when DISPLAY or\n"
	"                   WAYLAND_DISPLAY is set and SDL reaches that display,\n"
	"                   headless otherwise;\n"
	"                   wayland: every window a surface of a Wayland compositor\n"
	"                   with the layer shell (sway, Hyprland, KDE Plasma, river,\n"
	"                   niri; not GNOME); x11: every window a window of the X\n"
	"                   server of DISPLAY\n"
	"  --mode notes     wayland, x11 (the default): each note is a surface of its\n"
	"                   own on the desktop, over the desktop's own background\n"
	"  --mode desktop   wayland, x11: the Desktop window is the outputs' background\n"
	"                   (for window managers without a desktop of their own)\n"
	"  --size WxH       screen size in pixels (default 1024x768)\n"
	"  --fullscreen     sdl: cover the whole display (its size wins over --size)\n"
	"  --socket PATH    where clients connect (default $DESKNOTE_DISPLAY, else\n"
	"                   <runtime directory>/display)\n"
	"  --settings PATH  settings file (default $XDG_CONFIG_HOME/desknote/\n"
	"                   display_settings); the desktop colours are kept there\n"
	"  --help           this text\n"
	"  --version        the release of this program\n"
	"\n"
	"Keys (taken by the server, never given to windows):\n"
	"  Ctrl+Alt+Left / Ctrl+Alt+Right   previous / next workspace\n"
	"  Ctrl+Alt+1 ... Ctrl+Alt+9, 0     workspaces 1 to 10\n"
	"\n"
	"Mouse: drag a window's yellow tab or its border to move it, its bottom-right\n"
	"corner to resize it; click the box in the tab to close it.\n"
	"\n"
	"One server runs per socket; another one started on it says so and exits.\n"
	"Stop it with SIGTERM or Ctrl+C, or by closing its window.\n";

static bool ParseSize(const char* text, int32* width, int32* height)
{
	char* end;
	long w = strtol(text, &end, 10);
	if (end == text || (*end != 'x' && *end != 'X'))
		return false;
	const char* rest = end + 1;
	long h = strtol(rest, &end, 10);
	if (end == rest || *end != '\0' || w < 1 || h < 1 || w > 8192 || h > 8192)
		return false;
	*width = (int32)w;
	*height = (int32)h;
	return true;
}

int main(int argc, char** argv)
{
	// Signals arrive through a signalfd; no thread may take them first.
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	pthread_sigmask(SIG_BLOCK, &signals, NULL);
	signal(SIGPIPE, SIG_IGN);

	std::string backendName = "auto";
	std::string socketPath;
	std::string settingsPath = DisplaySettings::DefaultPath();
	BackendOptions options;
	static const struct option kOptions[] = {{"backend", required_argument, NULL, 'b'},
		{"mode", required_argument, NULL, 'm'}, {"size", required_argument, NULL, 's'},
		{"fullscreen", no_argument, NULL, 'f'}, {"socket", required_argument, NULL, 'S'},
		{"settings", required_argument, NULL, 'c'}, {"help", no_argument, NULL, 'h'},
		{"version", no_argument, NULL, 'V'}, {NULL, 0, NULL, 0}};
	int option;
	while ((option = getopt_long(argc, argv, "h", kOptions, NULL)) != -1) {
		switch (option) {
			case 'b':
				backendName = optarg;
				if (backendName != "auto" && backendName != "sdl" && backendName != "headless"
					&& backendName != "wayland" && backendName != "x11") {
					fprintf(stderr, "display_server: unknown backend \"%s\"\n%s", optarg,
						kUsage);
					return 2;
				}
				break;
			case 'm':
				if (strcmp(optarg, "desktop") == 0)
					options.mode = PRESENT_DESKTOP;
				else if (strcmp(optarg, "notes") == 0)
					options.mode = PRESENT_NOTES;
				else {
					fprintf(stderr,
						"display_server: unknown mode \"%s\" (notes or "
						"desktop)\n",
						optarg);
					return 2;
				}
				break;
			case 's':
				if (!ParseSize(optarg, &options.width, &options.height)) {
					fprintf(stderr,
						"display_server: bad size \"%s\" (want WxH, each 1 to "
						"8192)\n",
						optarg);
					return 2;
				}
				break;
			case 'f':
				options.fullScreen = true;
				break;
			case 'S':
				socketPath = optarg;
				break;
			case 'c':
				settingsPath = optarg;
				break;
			case 'h':
				fputs(kUsage, stdout);
				return 0;
			case 'V':
				printf("display_server %s\n", DESKNOTE_VERSION);
				return 0;
			default:
				fputs(kUsage, stderr);
				return 2;
		}
	}
	if (optind < argc) {
		fprintf(stderr, "display_server: unexpected argument \"%s\"\n%s", argv[optind], kUsage);
		return 2;
	}

	if (socketPath.empty()) {
		const char* fromEnvironment = getenv("DESKNOTE_DISPLAY");
		if (fromEnvironment != NULL && fromEnvironment[0] != '\0')
			socketPath = fromEnvironment;
		else {
			std::string directory;
			std::string reason;
			status_t status = BPrivate::RuntimeDirectory(&directory, &reason);
			if (status != B_OK) {
				fprintf(stderr, "display_server: no usable runtime directory: %s\n",
					reason.empty() ? strerror(status) : reason.c_str());
				return 1;
			}
			socketPath = directory + "/display";
		}
	}

	// First of all, before a window opens or the socket is touched: one
	// server per socket. The lock outlives the server, which removes its
	// socket while it still holds it.
	InstanceLock lock;
	status_t status = lock.Acquire(socketPath);
	if (status == B_BUSY) {
		fprintf(stderr, "display_server: another display server runs on %s\n",
			socketPath.c_str());
		return 1;
	}
	if (status != B_OK) {
		fprintf(stderr, "display_server: cannot lock %s.lock: %s\n", socketPath.c_str(),
			strerror(status));
		return 1;
	}

	Backend* backend = NULL;
	status = Backend::Create(backendName, options, &backend);
	if (status != B_OK) {
		fprintf(stderr, "display_server: the %s backend cannot start: %s\n",
			backendName.c_str(),
			backendName == "sdl" ? SdlBackend::LastError().c_str() : strerror(status));
		return 1;
	}

	std::unique_ptr<DisplayServer> server(new DisplayServer(backend, socketPath, settingsPath));
	status = server->Init();
	if (status == B_NAME_IN_USE) {
		fprintf(stderr, "display_server: another display server answers on %s\n",
			socketPath.c_str());
		return 1;
	}
	if (status != B_OK) {
		fprintf(stderr, "display_server: cannot start: %s\n", strerror(status));
		return 1;
	}
	// Said once clients can connect: scripts wait for this line.
	fprintf(stderr, "display_server: %s backend, %dx%d, listening on %s\n", backend->Name(),
		(int)backend->Width(), (int)backend->Height(), socketPath.c_str());
	if (strcmp(backend->Name(), "headless") == 0) {
		fprintf(stderr,
			"display_server: no window shows this screen; see it with "
			"deskctl screenshot FILE.png\n");
	}
	BPrivate::NotifyServiceReady(("listening on " + socketPath).c_str());
	status = server->Run();
	return status == B_OK ? 0 : 1;
}

// desktop_host: the Desktop of a desknote session.

#include "DesktopApp.h"

#include <Application.h>

#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <thread>

namespace {

const char* const kUsage =
	"usage: desktop_host [--shelf FILE]\n"
	"\n"
	"The Desktop of a desknote session (\"application/x-vnd.Be-TRAK\"): a window\n"
	"behind all others on every workspace that paints each workspace's\n"
	"background and carries the Desktop shelf of replicants.\n"
	"\n"
	"  --shelf FILE   the shelf's save file (default $XDG_CONFIG_HOME/desknote/\n"
	"                 Desktop_shelf)\n"
	"  --help         this text\n"
	"\n"
	"Needs a running display_server. Standard output carries the replicants'\n"
	"trace lines, standard error what the host could not do. SIGTERM, SIGINT or\n"
	"SIGHUP save the shelf and end it.\n";

}  // namespace

int main(int argc, char** argv)
{
	// Replicants write trace lines that a log must get as they happen.
	setvbuf(stdout, NULL, _IOLBF, 0);

	static const struct option kOptions[] = {
		{"shelf", required_argument, NULL, 's'},
		{"help", no_argument, NULL, 'h'},
		{NULL, 0, NULL, 0}
	};
	const char* shelfPath = NULL;
	int option;
	while ((option = getopt_long(argc, argv, "h", kOptions, NULL)) != -1) {
		switch (option) {
			case 's':
				shelfPath = optarg;
				break;
			case 'h':
				fputs(kUsage, stdout);
				return 0;
			default:
				fputs(kUsage, stderr);
				return 2;
		}
	}
	if (optind < argc) {
		fprintf(stderr, "desktop_host: unexpected argument \"%s\"\n%s", argv[optind], kUsage);
		return 2;
	}

	// The quit signals are taken by one thread that waits for them, and
	// ask the application to quit, which saves the shelf.
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	pthread_sigmask(SIG_BLOCK, &signals, NULL);
	signal(SIGPIPE, SIG_IGN);

	DesktopApp* app = new DesktopApp(shelfPath);
	if (app->InitCheck() != B_OK) {
		fprintf(stderr, "desktop_host: cannot start: %s\n", strerror(app->InitCheck()));
		delete app;
		return 1;
	}
	std::thread([signals] {
		int signal;
		if (sigwait(&signals, &signal) == 0)
			be_app_messenger.SendMessage(B_QUIT_REQUESTED);
	}).detach();

	app->Run();
	delete app;
	return 0;
}

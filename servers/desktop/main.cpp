// desktop_host: the Desktop of a desknote session.

#include "DesktopApp.h"
#include "SaveScheduler.h"
#include "ShelfLock.h"
#include "ShelfStore.h"

#include <Application.h>
#include <Roster.h>

#include <errno.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>

namespace {

const char* const kUsage =
	"Usage: desktop_host [--shelf FILE] [--save-delay MS]\n"
	"\n"
	"The Desktop of a desknote session (\"application/x-vnd.Be-TRAK\"): a window\n"
	"behind all others on every workspace that paints each workspace's\n"
	"background and carries the Desktop shelf of replicants.\n"
	"\n"
	"  --shelf FILE     the shelf's save file (default $XDG_CONFIG_HOME/desknote/\n"
	"                   Desktop_shelf)\n"
	"  --save-delay MS  how long a change may wait before it is written to the\n"
	"                   save file, 10 to 3600000 milliseconds (default 1000)\n"
	"  --help           this text\n"
	"  --version        the release of this program\n"
	"\n"
	"Needs a running display_server. Standard output carries the replicants'\n"
	"trace lines, standard error what the host could not do. SIGTERM, SIGINT or\n"
	"SIGHUP save the shelf and end it.\n"
	"\n"
	"One Desktop runs per user: a host started while another runs (or while\n"
	"another uses the same save file) says so and exits with status 1, leaving\n"
	"the save file alone.\n";

// The quit signals' thread: the first one asks the application to quit,
// which saves the shelf.
int32 WaitForQuitSignal(void* data)
{
	const sigset_t* signals = static_cast<const sigset_t*>(data);
	int signal;
	while (sigwait(signals, &signal) != 0) {
	}
	be_app_messenger.SendMessage(B_QUIT_REQUESTED);
	return 0;
}

// Says which team has the Desktop when it is known.
void SayRunning(const char* what, team_id team)
{
	if (team >= 0)
		fprintf(stderr, "desktop_host: %s (team %d); this one ends\n", what, (int)team);
	else
		fprintf(stderr, "desktop_host: %s; this one ends\n", what);
}

}  // namespace

int main(int argc, char** argv)
{
	// Replicants write trace lines that a log must get as they happen.
	setvbuf(stdout, NULL, _IOLBF, 0);

	static const struct option kOptions[] = {{"shelf", required_argument, NULL, 's'},
		{"save-delay", required_argument, NULL, 'd'}, {"help", no_argument, NULL, 'h'},
		{"version", no_argument, NULL, 'V'}, {NULL, 0, NULL, 0}};
	const char* shelfPath = NULL;
	std::chrono::milliseconds saveDelay = SaveScheduler::kDefaultInterval;
	int option;
	while ((option = getopt_long(argc, argv, "h", kOptions, NULL)) != -1) {
		switch (option) {
			case 's':
				shelfPath = optarg;
				break;
			case 'd':
			{
				char* end;
				errno = 0;
				long delay = strtol(optarg, &end, 10);
				if (errno != 0 || end == optarg || *end != '\0' || delay < 10
					|| delay > 3600000) {
					fprintf(stderr,
						"desktop_host: --save-delay takes 10 to 3600000 "
						"milliseconds, not \"%s\"\n",
						optarg);
					return 2;
				}
				saveDelay = std::chrono::milliseconds(delay);
				break;
			}
			case 'h':
				fputs(kUsage, stdout);
				return 0;
			case 'V':
				printf("desktop_host %s\n", DESKNOTE_VERSION);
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
	static sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	pthread_sigmask(SIG_BLOCK, &signals, NULL);
	signal(SIGPIPE, SIG_IGN);

	// The claim on the save file refuses a host while another uses the
	// file, of this session or another one; then the application's
	// exclusive launch refuses a second Desktop of the session (one with
	// another save file). Refused, this host touches nothing.
	ShelfStore store = shelfPath != NULL ? ShelfStore(shelfPath) : ShelfStore();
	ShelfLock claim;
	team_id holder;
	status_t status = claim.Acquire(store, &holder);
	if (status == B_BUSY) {
		if (holder >= 0 && be_roster->TeamFor(DesktopApp::kSignature) == holder) {
			SayRunning("the Desktop runs already", holder);
		} else {
			BString what;
			what << "the shelf's save file " << store.Path()
				 << " is in use by the desktop host of another session";
			SayRunning(what.String(), holder);
		}
		return 1;
	}
	if (status != B_OK && status != B_NO_INIT) {
		fprintf(stderr, "desktop_host: cannot claim the shelf's save file %s: %s\n",
			store.Path(), strerror(status));
	}

	DesktopApp* app = new DesktopApp(shelfPath, saveDelay);
	status = app->InitCheck();
	if (status == B_ALREADY_RUNNING) {
		SayRunning("the Desktop runs already", be_roster->TeamFor(DesktopApp::kSignature));
		delete app;
		return 1;
	}
	if (status != B_OK) {
		fprintf(stderr, "desktop_host: cannot start: %s\n", strerror(status));
		delete app;
		return 1;
	}
	thread_id waiter = spawn_thread(WaitForQuitSignal, "quit signals", B_NORMAL_PRIORITY,
		&signals);
	if (waiter >= 0)
		resume_thread(waiter);
	else
		pthread_sigmask(SIG_UNBLOCK, &signals, NULL);

	app->Run();
	delete app;
	return 0;
}

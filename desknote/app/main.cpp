// desknote: single lines of text on the Desktop, as replicants of its shelf.
//
// Started without options, desknote runs the creator: a window that makes
// text replicants to drag onto the Desktop. With --list or --text it is a
// shell client. It finds the Desktop shelf by scripting the Tracker, walks
// the replicants that the shelf holds, and prints the text of each text
// replicant or gives one of them a new text. The client only sends messages:
// it makes no application object, runs on the main thread, waits as long as
// each answer takes and always ends with exit status 0.

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <String.h>

#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "CreatorLoader.h"
#include "ReplicantCommand.h"
#include "VisibleText.h"

// The view name of every text replicant: the shelf's name query tells the
// client's replicants from those of other programs by it.
static const char* kReplicantName = "desknote";

static struct option long_options[] = {{"list", no_argument, NULL, 'l'},
	{"text", required_argument, NULL, 't'}, {"help", no_argument, NULL, 'h'},
	{NULL, 0, NULL, 0}};

[[noreturn]] static void Usage()
{
	printf("Usage: desknote [--list] [--text replicant_id \"lots_of_text\"]\n");
	exit(0);
}

// Reads a replicant ID as strtoul() with base 0 does on the 32-bit platform
// the program was written for: "0x" introduces hexadecimal and "0" octal,
// what is not a number reads as 0, a minus sign negates, and a magnitude
// past the unsigned 32-bit range becomes the largest value, 0xffffffff, so
// that "4294967298" is the ID -1 rather than 2.
static int32 ReadReplicantID(const char* text)
{
	while (isspace((unsigned char)*text))
		text++;
	bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		text++;
	// Only digits may follow the sign (strtoull would take a second sign).
	if (!isdigit((unsigned char)*text))
		return 0;
	errno = 0;
	unsigned long long magnitude = strtoull(text, NULL, 0);
	if (errno == ERANGE || magnitude > UINT32_MAX)
		return (int32)UINT32_MAX;
	uint32 value = (uint32)magnitude;
	return (int32)(negative ? 0u - value : value);
}

// Asks the Tracker for the messenger of the Desktop shelf: the "Messenger" of
// the "Shelf" of the view "PoseView" of the window "Desktop". The receiver
// reads the specifiers from the last one added, so the window comes last.
static BMessenger MessengerForShelf()
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Messenger");
	request.AddSpecifier("Shelf");
	request.AddSpecifier("View", "PoseView");
	request.AddSpecifier("Window", "Desktop");

	// Without a Tracker the messenger is invalid and the send fails: the
	// reply then holds no "result", and the walk reports the failure.
	BMessenger tracker("application/x-vnd.Be-TRAK");
	BMessage reply;
	tracker.SendMessage(&request, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);

	BMessenger shelf;
	if (reply.FindMessenger("result", &shelf) != B_OK)
		return BMessenger();
	return shelf;
}

// The ID query: the "ID" of the shelf's replicant at that index. Past the
// last replicant the answer holds no int32 "result".
static status_t QueryReplicantID(const BMessenger& shelf, int32 index, BMessage* reply)
{
	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("ID");
	request.AddSpecifier("Replicant", index);
	return shelf.SendMessage(&request, reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

// The name query: the "Name" of the replicant with that shelf ID, the name
// of its view.
static status_t QueryReplicantName(const BMessenger& shelf, int32 id, BMessage* reply)
{
	BMessage replicant(B_ID_SPECIFIER);
	replicant.AddInt32("id", id);
	replicant.AddString("property", "Replicant");

	BMessage request(B_GET_PROPERTY);
	request.AddSpecifier("Name");
	request.AddSpecifier(&replicant);
	return shelf.SendMessage(&request, reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

// --list: prints the shelf ID and the text of every text replicant, then how
// many text replicants there are among all the replicants. On a terminal
// the texts are shown with their control characters escaped.
[[noreturn]] static void ListReplicants()
{
	BMessenger shelf = MessengerForShelf();
	// A note's text could drive a terminal: there it is shown escaped, as
	// `ls -b` shows names. Into a pipe or a file it goes byte for byte.
	bool terminal = isatty(STDOUT_FILENO);
	// One reply serves the whole walk; each answer replaces its content.
	BMessage reply;
	int32 count = 0;
	int32 index = 0;

	for (;; index++) {
		reply.MakeEmpty();
		status_t status = QueryReplicantID(shelf, index, &reply);
		if (status != B_OK) {
			printf("shelf_messenger not found (%s)\n", strerror(status));
			break;
		}
		int32 id;
		if (reply.FindInt32("result", &id) != B_OK)
			break;

		const char* name;
		if (QueryReplicantName(shelf, id, &reply) != B_OK
			|| reply.FindString("result", &name) != B_OK || strcmp(name, kReplicantName) != 0)
			continue;

		BMessage command(REPLICANT_COMMAND);
		command.AddInt32("id", id);
		command.AddInt32("index", index);
		command.AddBool("get_text", true);
		const char* text;
		if (shelf.SendMessage(&command, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT) == B_OK
			&& reply.FindString("text", &text) == B_OK) {
			printf("%ld: %s\n", (long)id, terminal ? VisibleText(text).String() : text);
		}
		// A text replicant that gives no text still counts.
		count++;
	}

	printf("There are %ld desknote replicants out of %ld replicants.\n", (long)count,
		(long)index);
	exit(0);
}

// --text: sends the new text to the replicant with that shelf ID, without
// waiting for anything. The replicant's kind is not asked: the command goes
// to whatever replicant holds the ID.
[[noreturn]] static void TextReplicant(int32 id, const char* text)
{
	// A note would refuse it; say so here, where the user can read it.
	size_t length = strlen(text);
	if (length > kMaxReplicantTextLength) {
		printf("Text too long (%zu bytes): a note holds at most %zu bytes\n", length,
			kMaxReplicantTextLength);
		exit(0);
	}

	BMessenger shelf = MessengerForShelf();
	BMessage reply;
	bool found = false;

	for (int32 index = 0;; index++) {
		reply.MakeEmpty();
		status_t status = QueryReplicantID(shelf, index, &reply);
		if (status != B_OK) {
			printf("shelf_messenger not found (%s)\n", strerror(status));
			break;
		}
		int32 replicantID;
		if (reply.FindInt32("result", &replicantID) != B_OK)
			break;
		if (replicantID != id)
			continue;

		BMessage command(REPLICANT_COMMAND);
		command.AddInt32("id", id);
		command.AddInt32("index", index);
		command.AddBool("set_text", true);
		command.AddString("text", text);
		shelf.SendMessage(&command, (BHandler*)NULL, B_INFINITE_TIMEOUT);
		found = true;
		break;
	}

	if (!found)
		printf("Replicant [%ld] not found. Try desknote --list\n", (long)id);
	exit(0);
}

// SIGTERM, SIGINT and SIGHUP end the creator the way closing its window
// does: the application quits, and what it published in the runtime
// directory goes with it.
static sigset_t QuitSignals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGHUP);
	return signals;
}

// The creator's signal thread: the first quit signal asks the application to
// quit; a second one, should the quit not come, ends the process as the
// signal would have.
static int32 WaitForQuitSignal(void*)
{
	sigset_t signals = QuitSignals();
	int signal;
	while (sigwait(&signals, &signal) != 0) {
	}
	be_app_messenger.SendMessage(B_QUIT_REQUESTED);
	while (sigwait(&signals, &signal) != 0) {
	}
	struct sigaction action = {};
	action.sa_handler = SIG_DFL;
	sigaction(signal, &action, NULL);
	pthread_sigmask(SIG_UNBLOCK, &signals, NULL);
	raise(signal);
	return 0;
}

int main(int argc, char** argv)
{
	bool list = false;
	bool text = false;
	int32 id = 0;

	for (;;) {
		int optionIndex = 0;
		int option = getopt_long(argc, argv, "lh", long_options, &optionIndex);
		if (option == -1)
			break;

		switch (option) {
			case 'l':
				list = true;
				break;
			case 't':
				text = true;
				// The text must follow the ID.
				if (argv[optind] == NULL) {
					printf("Missing argument for --text option\n");
					Usage();
				}
				id = ReadReplicantID(optarg);
				break;
			case 'h':
			case '?':
				Usage();
			default:
				break;
		}
	}

	if (list)
		ListReplicants();
	if (text) {
		if (optind >= argc) {
			printf("Missing argument for --text option\n");
			Usage();
		}
		TextReplicant(id, argv[optind]);
	}

	// No mode option: the creator. Its application object comes from the
	// program's add-on image, which also holds the replicant. The quit
	// signals are blocked before any thread starts, so that only the waiter
	// below takes them.
	sigset_t quitSignals = QuitSignals();
	pthread_sigmask(SIG_BLOCK, &quitSignals, NULL);
	BString reason;
	BApplication* app = CreateCreatorApplication(&reason);
	if (app == NULL) {
		fprintf(stderr, "desknote: the creator is not available: %s\n", reason.String());
		return 0;
	}
	thread_id waiter = spawn_thread(WaitForQuitSignal, "quit signals", B_NORMAL_PRIORITY, NULL);
	if (waiter >= 0)
		resume_thread(waiter);
	else
		pthread_sigmask(SIG_UNBLOCK, &quitSignals, NULL);
	app->Run();
	delete app;
	return 0;
}

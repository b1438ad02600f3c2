// A test team that stands for the Tracker: registered as
// "application/x-vnd.Be-TRAK", with a window-like looper "Desktop" whose view
// "PoseView" carries a shelf of replicants that a file describes. It answers
// the three scripting queries of the shell client the way the Desktop shelf
// does, and REPLICANT_COMMAND the way text replicants do.
//
// shelf_test_host --shelf FILE [--log FILE] [--die-at N] [--hold-at N]
//
// The shelf file has one line per replicant, in shelf order:
//   <id> <name>            a replicant without text
//   <id> <name> <text>     the text is the rest of the line after one space
// A replicant named "desknote" is a text replicant: it answers a get with its
// text, or, without text, never answers (as one whose ID is still pending).
// Any other name is a replicant of another kind. Blank lines and lines
// starting with '#' are skipped.
//
// --log appends one line per message that a looper of the team receives: the
// looper's name, then the message as MessageText.h writes it. --die-at N
// aborts on the N-th such message (after logging it), --hold-at N stops
// answering at it (the looper blocks until the process is killed). Prints
// "ready <pid>" once it answers.
//
// For the benchmarks, 'TIME' sent to the application is answered with the
// CLOCK_MONOTONIC times, in nanoseconds, at which the first and the last
// message since the previous 'TIME' arrived (int64 "first", "last") and their
// number (int32 "count"); 'TIME' itself is neither logged nor counted.

#include <Application.h>
#include <Message.h>

#include "ApplicationPrivate.h"
#include "HostMessageLog.h"
#include "HostShelf.h"

#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace shelf_test_host;

namespace {

// Reads the shelf file. False, with a message on stderr, for a malformed one.
bool ReadShelf(const char* path, std::vector<Replicant>* shelf)
{
	FILE* file = fopen(path, "r");
	if (file == NULL) {
		fprintf(stderr, "shelf_test_host: %s: %s\n", path, strerror(errno));
		return false;
	}
	char* line = NULL;
	size_t capacity = 0;
	ssize_t length;
	int lineNumber = 0;
	bool ok = true;
	while (ok && (length = getline(&line, &capacity, file)) >= 0) {
		lineNumber++;
		std::string text(line, (size_t)length);
		if (!text.empty() && text.back() == '\n')
			text.pop_back();
		if (text.empty() || text[0] == '#')
			continue;
		size_t idEnd = text.find(' ');
		char* end = NULL;
		long id = strtol(text.c_str(), &end, 0);
		if (idEnd == std::string::npos || idEnd == 0 || end != text.c_str() + idEnd) {
			fprintf(stderr, "shelf_test_host: %s:%d: expected <id> <name> [<text>]\n", path,
				lineNumber);
			ok = false;
			break;
		}
		Replicant replicant;
		replicant.id = (int32)id;
		size_t nameEnd = text.find(' ', idEnd + 1);
		replicant.name = text.substr(idEnd + 1, nameEnd - idEnd - 1);
		replicant.hasText = nameEnd != std::string::npos;
		if (replicant.hasText)
			replicant.text = text.substr(nameEnd + 1);
		shelf->push_back(replicant);
	}
	free(line);
	fclose(file);
	return ok;
}

class HostApp : public BApplication {
public:
	HostApp(std::vector<Replicant>* shelf, MessageLog* log) :
		BApplication("application/x-vnd.Be-TRAK"),
		fShelf(shelf),
		fLog(log)
	{
	}

	void ReadyToRun() override
	{
		DesktopLooper* desktop = new DesktopLooper;
		for (const Replicant& replicant : *fShelf) {
			fReplicantHandlers.push_back(new ReplicantHandler(&replicant));
			desktop->AddHandler(fReplicantHandlers.back());
		}
		ShelfHandler* shelf = new ShelfHandler(fShelf, &fReplicantHandlers);
		desktop->AddHandler(shelf);
		desktop->AddHandler(new PoseViewHandler(shelf));
		desktop->AddFilter(new CommandFilter(fShelf));
		desktop->AddCommonFilter(new LogFilter(fLog, "Desktop"));
		BApplication::Private::AddWindow(NULL, desktop);
		desktop->Run();

		// Added now, so that the log starts with what others send.
		AddCommonFilter(new LogFilter(fLog, "Application"));
		printf("ready %d\n", (int)getpid());
		fflush(stdout);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kTimesRequest) {
			BApplication::MessageReceived(message);
			return;
		}
		BMessage reply(B_REPLY);
		fLog->TakeTimes(&reply);
		message->SendReply(&reply);
	}

private:
	std::vector<Replicant>* fShelf;
	MessageLog* fLog;
	std::vector<ReplicantHandler*> fReplicantHandlers;
};

}  // namespace

int main(int argc, char** argv)
{
	static struct option options[] = {{"shelf", required_argument, NULL, 's'},
		{"log", required_argument, NULL, 'l'}, {"die-at", required_argument, NULL, 'd'},
		{"hold-at", required_argument, NULL, 'o'}, {NULL, 0, NULL, 0}};
	const char* shelfPath = NULL;
	const char* logPath = NULL;
	int32 dieAt = 0;
	int32 holdAt = 0;
	int option;
	while ((option = getopt_long(argc, argv, "", options, NULL)) != -1) {
		switch (option) {
			case 's':
				shelfPath = optarg;
				break;
			case 'l':
				logPath = optarg;
				break;
			case 'd':
				dieAt = atoi(optarg);
				break;
			case 'o':
				holdAt = atoi(optarg);
				break;
			default:
				return 2;
		}
	}
	if (shelfPath == NULL) {
		fprintf(stderr,
			"usage: shelf_test_host --shelf FILE [--log FILE] [--die-at N] "
			"[--hold-at N]\n");
		return 2;
	}

	std::vector<Replicant> shelf;
	if (!ReadShelf(shelfPath, &shelf))
		return 2;
	int logFD = -1;
	if (logPath != NULL) {
		logFD = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
		if (logFD < 0) {
			fprintf(stderr, "shelf_test_host: %s: %s\n", logPath, strerror(errno));
			return 2;
		}
	}
	// A chosen death leaves no core file behind.
	struct rlimit noCore = {0, 0};
	setrlimit(RLIMIT_CORE, &noCore);

	MessageLog log(logFD, dieAt, holdAt);
	HostApp* app = new HostApp(&shelf, &log);
	if (app->InitCheck() != B_OK)
		return 1;
	app->Run();
	delete app;
	return 0;
}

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

#include <AppDefs.h>
#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "ApplicationPrivate.h"
#include "MessageText.h"
#include "ReplicantCommand.h"

#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Replicant {
	int32 id;
	std::string name;
	bool hasText;
	std::string text;
};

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

const uint32 kTimesRequest = 'TIME';

int64 MonotonicNanoseconds()
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (int64)now.tv_sec * 1000000000 + now.tv_nsec;
}

// Counts, times and logs every message that the team's loopers receive, and
// dies or stalls on the chosen one. Shared by the loopers' filters, so it
// locks.
class MessageLog {
public:
	MessageLog(int fd, int32 dieAt, int32 holdAt) : fFD(fd), fDieAt(dieAt), fHoldAt(holdAt) {}

	void Record(const char* looper, const BMessage& message)
	{
		if (message.what == kTimesRequest)
			return;
		int64 now = MonotonicNanoseconds();
		int32 number;
		{
			std::lock_guard<std::mutex> guard(fLock);
			number = ++fCount;
			if (fTimedCount++ == 0)
				fFirst = now;
			fLast = now;
			if (fFD >= 0) {
				std::string line = std::string(looper) + " "
					+ testing_support::MessageText(message) + "\n";
				ssize_t ignored = write(fFD, line.data(), line.size());
				(void)ignored;
			}
		}
		if (number == fDieAt)
			abort();
		if (number == fHoldAt) {
			for (;;)
				pause();
		}
	}

	// The times since the previous call, which it starts afresh.
	void TakeTimes(BMessage* reply)
	{
		std::lock_guard<std::mutex> guard(fLock);
		reply->AddInt64("first", fFirst);
		reply->AddInt64("last", fLast);
		reply->AddInt32("count", fTimedCount);
		fFirst = fLast = 0;
		fTimedCount = 0;
	}

private:
	std::mutex fLock;
	int fFD;
	int32 fDieAt;
	int32 fHoldAt;
	int32 fCount = 0;
	int32 fTimedCount = 0;
	int64 fFirst = 0;
	int64 fLast = 0;
};

class LogFilter : public BMessageFilter {
public:
	LogFilter(MessageLog* log, const char* looper)
		:
		BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE),
		fLog(log),
		fLooperName(looper)
	{
	}

	filter_result Filter(BMessage* message, BHandler** target) override
	{
		fLog->Record(fLooperName.c_str(), *message);
		return B_DISPATCH_MESSAGE;
	}

private:
	MessageLog* fLog;
	std::string fLooperName;
};

void ReplyNotFound(BMessage* message)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", B_BAD_INDEX);
	reply.AddString("message", "Cannot find replicant at/with specified index/name.");
	message->SendReply(&reply);
}

// The scripting handler of one replicant: GET "ID" and GET "Name".
class ReplicantHandler : public BHandler {
public:
	ReplicantHandler(const Replicant* replicant) : BHandler("replicant"), fReplicant(replicant) {}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (what == B_DIRECT_SPECIFIER && IsOwnProperty(property))
			return this;
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

	void MessageReceived(BMessage* message) override
	{
		int32 index, what;
		const char* property = NULL;
		if (message->what != B_GET_PROPERTY
			|| message->GetCurrentSpecifier(&index, NULL, &what, &property) != B_OK
			|| !IsOwnProperty(property)) {
			BHandler::MessageReceived(message);
			return;
		}
		BMessage reply(B_REPLY);
		if (strcmp(property, "ID") == 0)
			reply.AddInt32("result", fReplicant->id);
		else
			reply.AddString("result", fReplicant->name.c_str());
		reply.AddInt32("error", B_OK);
		message->SendReply(&reply);
	}

private:
	static bool IsOwnProperty(const char* property)
	{
		return property != NULL && (strcmp(property, "ID") == 0 || strcmp(property, "Name") == 0);
	}

	const Replicant* fReplicant;
};

// The Desktop shelf: "Replicant" by index or by ID leads to that replicant's
// handler; one that does not exist is answered B_BAD_INDEX.
class ShelfHandler : public BHandler {
public:
	ShelfHandler(const std::vector<Replicant>* shelf,
		const std::vector<ReplicantHandler*>* handlers)
		:
		BHandler("Shelf"),
		fShelf(shelf),
		fHandlers(handlers)
	{
	}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (property == NULL || strcmp(property, "Replicant") != 0)
			return BHandler::ResolveSpecifier(message, index, specifier, what, property);
		int32 value;
		int32 found = -1;
		if (what == B_INDEX_SPECIFIER && specifier->FindInt32("index", &value) == B_OK) {
			if (value >= 0 && value < (int32)fShelf->size())
				found = value;
		} else if (what == B_ID_SPECIFIER && specifier->FindInt32("id", &value) == B_OK) {
			for (size_t i = 0; i < fShelf->size(); i++) {
				if ((*fShelf)[i].id == value) {
					found = (int32)i;
					break;
				}
			}
		}
		if (found < 0) {
			ReplyNotFound(message);
			return NULL;
		}
		message->PopSpecifier();
		return (*fHandlers)[(size_t)found];
	}

private:
	const std::vector<Replicant>* fShelf;
	const std::vector<ReplicantHandler*>* fHandlers;
};

// The view that carries the shelf: "Shelf" leads to it.
class PoseViewHandler : public BHandler {
public:
	PoseViewHandler(BHandler* shelf) : BHandler("PoseView"), fShelf(shelf) {}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (property != NULL && strcmp(property, "Shelf") == 0) {
			message->PopSpecifier();
			return fShelf;
		}
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

private:
	BHandler* fShelf;
};

// What a text replicant's command filter does with REPLICANT_COMMAND: the
// replicant at "index" acts only when it is a text replicant with that "id"
// (and, for a get, a text to give); every command is consumed.
class CommandFilter : public BMessageFilter {
public:
	CommandFilter(std::vector<Replicant>* shelf) : BMessageFilter(REPLICANT_COMMAND), fShelf(shelf)
	{
	}

	filter_result Filter(BMessage* message, BHandler** target) override
	{
		int32 index = message->FindInt32("index");
		int32 id = message->FindInt32("id");
		if (index < 0 || index >= (int32)fShelf->size())
			return B_SKIP_MESSAGE;
		Replicant& replicant = (*fShelf)[(size_t)index];
		if (replicant.name != "desknote" || !replicant.hasText || replicant.id != id)
			return B_SKIP_MESSAGE;

		if (message->FindBool("set_text")) {
			const char* text;
			if (message->FindString("text", &text) == B_OK)
				replicant.text = text;
		} else {
			BMessage reply(REPLICANT_COMMAND);
			reply.AddString("text", replicant.text.c_str());
			message->SendReply(&reply);
		}
		return B_SKIP_MESSAGE;
	}

private:
	std::vector<Replicant>* fShelf;
};

// The window "Desktop": "View" by name leads to the handler of that name,
// and its own filters see what is sent to its handlers, as a window's do.
class DesktopLooper : public BLooper {
public:
	DesktopLooper() : BLooper("Desktop") { SetOwnFiltersSeeAllTargets(true); }

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		const char* name;
		if (property != NULL && strcmp(property, "View") == 0 && what == B_NAME_SPECIFIER
			&& specifier->FindString("name", &name) == B_OK) {
			for (int32 i = 0; i < CountHandlers(); i++) {
				BHandler* handler = HandlerAt(i);
				if (handler->Name() != NULL && strcmp(handler->Name(), name) == 0) {
					message->PopSpecifier();
					return handler;
				}
			}
		}
		return BLooper::ResolveSpecifier(message, index, specifier, what, property);
	}
};

class HostApp : public BApplication {
public:
	HostApp(std::vector<Replicant>* shelf, MessageLog* log)
		:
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
	static struct option options[] = {
		{"shelf", required_argument, NULL, 's'},
		{"log", required_argument, NULL, 'l'},
		{"die-at", required_argument, NULL, 'd'},
		{"hold-at", required_argument, NULL, 'o'},
		{NULL, 0, NULL, 0}
	};
	const char* shelfPath = NULL;
	const char* logPath = NULL;
	int32 dieAt = 0;
	int32 holdAt = 0;
	int option;
	while ((option = getopt_long(argc, argv, "", options, NULL)) != -1) {
		switch (option) {
			case 's': shelfPath = optarg; break;
			case 'l': logPath = optarg; break;
			case 'd': dieAt = atoi(optarg); break;
			case 'o': holdAt = atoi(optarg); break;
			default:
				return 2;
		}
	}
	if (shelfPath == NULL) {
		fprintf(stderr, "usage: shelf_test_host --shelf FILE [--log FILE] [--die-at N] "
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

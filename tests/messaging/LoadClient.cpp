// A team that keeps a messaging_peer busy: for a while it asks, in random
// turns, the peer's application, each of its two windows directly, and a
// window through the application's "Window" specifier, for echoes, now and
// then for a short nap. Every answer is checked; none may come later than
// the watchdog.
//
// messaging_load_client <signature> <seconds> <seed> <watchdog ms>
// Prints "done <answers>" and exits 0; on a wrong, failed or late answer it
// prints what went wrong and exits 1.

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

namespace {

bool WindowMessenger(const BMessenger& application, const char* title, BMessenger* window)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Window", title);
	BMessage reply;
	return application.SendMessage(&query, &reply, 10000000, 10000000) == B_OK
		&& reply.FindMessenger("result", window) == B_OK;
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 5) {
		fprintf(stderr, "usage: messaging_load_client <signature> <seconds> <seed> "
			"<watchdog ms>\n");
		return 2;
	}
	bigtime_t end = system_time() + (bigtime_t)atoi(argv[2]) * 1000000;
	std::mt19937 random((unsigned)atoi(argv[3]));
	bigtime_t watchdog = (bigtime_t)atoi(argv[4]) * 1000;

	BMessenger application(argv[1]);
	BMessenger windows[2];
	if (!application.IsValid() || !WindowMessenger(application, "Other", &windows[0])
		|| !WindowMessenger(application, "Desktop", &windows[1])) {
		printf("no peer\n");
		return 1;
	}

	long answers = 0;
	while (system_time() < end) {
		int choice = std::uniform_int_distribution<int>(0, 99)(random);
		int32 number = (int32)random();
		BMessage request(choice < 3 ? 'NAP ' : 'ECHO');
		request.AddInt32("number", number);
		if (choice < 3)
			request.AddInt32("ms", std::uniform_int_distribution<int32>(5, 25)(random));
		std::string text(std::uniform_int_distribution<size_t>(1, 300)(random), 'a' + choice % 26);
		request.AddString("text", text.c_str());

		// Which looper answers: the application, a window, or a window
		// reached through the application.
		const BMessenger* target = &application;
		const char* looper = NULL;
		int where = std::uniform_int_distribution<int>(0, 3)(random);
		if (where == 1 || where == 2) {
			target = &windows[where - 1];
			looper = where == 1 ? "Other" : "Desktop";
		} else if (where == 3) {
			request.AddSpecifier("Window", "Desktop");
			looper = "Desktop";
		}

		BMessage reply;
		bigtime_t start = system_time();
		status_t status = target->SendMessage(&request, &reply, watchdog, watchdog);
		bigtime_t took = system_time() - start;
		if (status != B_OK) {
			printf("answer %ld (%c to %s) failed after %ld ms: %s\n", answers,
				choice < 3 ? 'n' : 'e', looper != NULL ? looper : "application",
				(long)(took / 1000), strerror(status));
			return 1;
		}
		const char* echoed = NULL;
		const char* answeredBy = NULL;
		reply.FindString("looper", &answeredBy);
		if (reply.what != B_REPLY || reply.FindInt32("number") != number
			|| reply.FindString("text", &echoed) != B_OK || text != echoed
			|| (looper == NULL) != (answeredBy == NULL)
			|| (looper != NULL && strcmp(looper, answeredBy) != 0)) {
			printf("answer %ld is wrong\n", answers);
			reply.PrintToStream();
			return 1;
		}
		answers++;
	}
	printf("done %ld\n", answers);
	return 0;
}

// A team that keeps a messaging_peer busy: for a while it asks, in random
// turns, the peer's application, each of its windows directly, and a window
// through the application's "Window" specifier, for echoes, now and then for
// a short nap. Every answer is checked; none may come later than the
// watchdog.
//
// messaging_load_client <signature> <seconds> <seed> <watchdog ms>
//     [<more windows> [<naps per thousand>]]
// (the windows the peer runs besides "Other" and "Desktop"; 30 naps of 5 to
// 25 ms in a thousand requests by default)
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
#include <vector>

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
		fprintf(stderr,
			"usage: messaging_load_client <signature> <seconds> <seed> "
			"<watchdog ms> [<more windows> [<naps per thousand>]]\n");
		return 2;
	}
	bigtime_t end = system_time() + (bigtime_t)atoi(argv[2]) * 1000000;
	std::mt19937 random((unsigned)atoi(argv[3]));
	bigtime_t watchdog = (bigtime_t)atoi(argv[4]) * 1000;
	int moreWindows = argc > 5 ? atoi(argv[5]) : 0;
	int naps = argc > 6 ? atoi(argv[6]) : 30;

	std::vector<std::string> titles = {"Other", "Desktop"};
	for (int i = 1; i <= moreWindows; i++)
		titles.push_back("Window " + std::to_string(i));
	BMessenger application(argv[1]);
	std::vector<BMessenger> windows(titles.size());
	bool found = application.IsValid();
	for (size_t i = 0; found && i < titles.size(); i++)
		found = WindowMessenger(application, titles[i].c_str(), &windows[i]);
	if (!found) {
		printf("no peer\n");
		return 1;
	}

	long answers = 0;
	while (system_time() < end) {
		bool nap = std::uniform_int_distribution<int>(0, 999)(random) < naps;
		int32 number = (int32)random();
		BMessage request(nap ? 'NAP ' : 'ECHO');
		request.AddInt32("number", number);
		if (nap)
			request.AddInt32("ms", std::uniform_int_distribution<int32>(5, 25)(random));
		std::string text(std::uniform_int_distribution<size_t>(1, 300)(random),
			'a' + (uint32)number % 26);
		request.AddString("text", text.c_str());

		// Which looper answers: the application, a window, or a window
		// reached through the application.
		const BMessenger* target = &application;
		const char* looper = NULL;
		int where = std::uniform_int_distribution<int>(0, (int)titles.size() + 1)(random);
		if (where >= 1 && where <= (int)titles.size()) {
			target = &windows[(size_t)where - 1];
			looper = titles[(size_t)where - 1].c_str();
		} else if (where > (int)titles.size()) {
			request.AddSpecifier("Window", "Desktop");
			looper = "Desktop";
		}

		BMessage reply;
		bigtime_t start = system_time();
		status_t status = target->SendMessage(&request, &reply, watchdog, watchdog);
		bigtime_t took = system_time() - start;
		if (status != B_OK) {
			printf("answer %ld (%s to %s) failed after %ld ms: %s\n", answers,
				nap ? "nap" : "echo", looper != NULL ? looper : "application",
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

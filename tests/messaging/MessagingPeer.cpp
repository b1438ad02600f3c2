// A test team: an application with handlers that answer, ignore, hold or
// bounce messages, and window-like loopers for the scripting tests.
//
// messaging_peer <signature> [<windows>]
// Prints "ready <pid>" once it runs. Besides "Other" and "Desktop" it runs
// that many more window-like loopers, "Window 1" ... (none by default).
// Commands (message codes) to its application's preferred handler:
//   'ECHO' replies with a copy of the message and "team" = its own team
//          (its windows answer it too, adding "looper" = their title)
//   'NAP ' holds the looper for "ms" milliseconds, then answers as 'ECHO'
//   'IGNR' drops the message unanswered
//   'HANG' holds the application thread for 60 s, answering nothing
//   'LATE' keeps the message and answers it from another thread 50 ms later
//   'BNCE' sends 'BACK' to the message's return address (async replies)
//   'ASKB' asks the messenger "whom" with a synchronous 'ASKD' and replies
//          with the "answer" it got (a conversation nested in an answer)
//   'QUIT' quits

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include "ApplicationPrivate.h"

#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

int32 AnswerLate(void* data)
{
	BMessage* message = static_cast<BMessage*>(data);
	snooze(50000);
	BMessage reply(B_REPLY);
	reply.AddString("answer", "late");
	message->SendReply(&reply);
	delete message;
	return 0;
}

// Stands for a view that carries a shelf: "Shelf" leads to the shelf handler.
class ContainerHandler : public BHandler {
public:
	ContainerHandler(BHandler* shelf) : BHandler("PoseView"), fShelf(shelf) {}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		if (strcmp(property, "Shelf") == 0) {
			message->PopSpecifier();
			return fShelf;
		}
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

private:
	BHandler* fShelf;
};

// Answers 'ECHO' and 'NAP ' (see above); false for other messages.
bool AnswerEcho(BMessage* message, const char* looper)
{
	if (message->what != 'ECHO' && message->what != 'NAP ')
		return false;
	if (message->what == 'NAP ')
		snooze((bigtime_t)message->FindInt32("ms") * 1000);
	BMessage reply(*message);
	reply.what = B_REPLY;
	reply.AddInt32("team", (int32)getpid());
	if (looper != NULL)
		reply.AddString("looper", looper);
	message->SendReply(&reply);
	return true;
}

// Stands for a window: "View" by name leads to the handler of that name.
class WindowLooper : public BLooper {
public:
	WindowLooper(const char* title) : BLooper(title) {}

	void MessageReceived(BMessage* message) override
	{
		if (!AnswerEcho(message, Name()))
			BLooper::MessageReceived(message);
	}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		const char* name = NULL;
		if (strcmp(property, "View") == 0 && what == B_NAME_SPECIFIER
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

class PeerApp : public BApplication {
public:
	PeerApp(const char* signature, int windows) : BApplication(signature), fWindows(windows) {}

	void ReadyToRun() override
	{
		std::vector<std::string> titles = {"Other", "Desktop"};
		for (int i = 1; i <= fWindows; i++)
			titles.push_back("Window " + std::to_string(i));
		for (const std::string& name : titles) {
			const char* title = name.c_str();
			WindowLooper* window = new WindowLooper(title);
			BHandler* shelf = new BHandler("shelf");
			window->AddHandler(shelf);
			window->AddHandler(new ContainerHandler(shelf));
			BApplication::Private::AddWindow(NULL, window);
			window->Run();
		}
		printf("ready %d\n", (int)getpid());
		fflush(stdout);
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case 'ECHO':
			case 'NAP ':
				AnswerEcho(message, NULL);
				break;
			case 'IGNR':
				break;
			case 'HANG':
				snooze(60000000);
				break;
			case 'LATE':
			{
				BMessage* kept = DetachCurrentMessage();
				thread_id thread = spawn_thread(AnswerLate, "late answer", B_NORMAL_PRIORITY,
					kept);
				resume_thread(thread);
				break;
			}
			case 'BNCE':
			{
				BMessage back('BACK');
				back.AddInt32("team", (int32)getpid());
				message->ReturnAddress().SendMessage(&back);
				break;
			}
			case 'ASKB':
			{
				BMessenger whom;
				BMessage answer;
				BMessage reply(B_REPLY);
				BMessage question('ASKD');
				status_t status = message->FindMessenger("whom", &whom);
				if (status == B_OK)
					status = whom.SendMessage(&question, &answer, 5000000, 5000000);
				reply.AddInt32("error", status);
				if (status == B_OK)
					reply.AddString("answer", answer.FindString("answer"));
				message->SendReply(&reply);
				break;
			}
			case 'QUIT':
				Quit();
				break;
			default:
				BApplication::MessageReceived(message);
		}
	}

private:
	int fWindows;
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: messaging_peer <signature>\n");
		return 2;
	}
	PeerApp* app = new PeerApp(argv[1], argc > 2 ? atoi(argv[2]) : 0);
	if (app->InitCheck() != B_OK)
		return 1;
	app->Run();
	delete app;
	return 0;
}

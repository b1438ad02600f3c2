// A test application that starts with the signature given as its argument,
// built several times with different launch resources (data/launch-*.rdef)
// and once without any. It prints, one line each, flushed:
//
//   running <signature>    once its loop runs
//   relaunched             for each B_SILENT_RELAUNCH it gets
//   refused <status text>  when it may not start (exit status 3)

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>

#include <stdio.h>
#include <string.h>

namespace {

class LaunchTestApp : public BApplication {
public:
	explicit LaunchTestApp(const char* signature) : BApplication(signature) {}

	void ReadyToRun() override
	{
		printf("running %s\n", Signature());
		fflush(stdout);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_SILENT_RELAUNCH) {
			printf("relaunched\n");
			fflush(stdout);
			return;
		}
		BApplication::MessageReceived(message);
	}
};

}  // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s SIGNATURE\n", argv[0]);
		return 2;
	}
	LaunchTestApp app(argv[1]);
	if (app.InitCheck() != B_OK) {
		printf("refused %s\n", strerror(app.InitCheck()));
		return 3;
	}
	app.Run();
	return 0;
}

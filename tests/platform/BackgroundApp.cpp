// A background application that takes its input from the command line
// (its resources: B_MULTIPLE_LAUNCH | B_BACKGROUND_APP | B_ARGV_ONLY). It
// runs until it is asked to quit. Once ready it prints its signature as its
// resources give it and its flags as the roster records them; each
// B_REFS_RECEIVED, the paths of its refs. Written on the platform's API
// alone.

#include <AppKit.h>
#include <StorageKit.h>

#include <stdio.h>

class BackgroundApp : public BApplication {
public:
	BackgroundApp() : BApplication("application/x-vnd.desknote-background-test") {}

	virtual void ReadyToRun()
	{
		BResources* resources = AppResources();
		size_t size = 0;
		const char* signature = resources != NULL
			? (const char*)resources->LoadResource('MIMS', "BEOS:APP_SIG", &size)
			: NULL;
		app_info info;
		status_t status = GetAppInfo(&info);
		printf("ready: %s, flags 0x%x (%s)\n", signature != NULL ? signature : "(none)",
			status == B_OK ? (unsigned)info.flags : 0u, strerror(status));
		fflush(stdout);
	}

	virtual void RefsReceived(BMessage* message)
	{
		entry_ref ref;
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
			BPath path(&ref);
			printf("ref: %s\n", path.InitCheck() == B_OK ? path.Path() : "(unresolved)");
		}
		fflush(stdout);
	}
};

int main()
{
	BackgroundApp app;
	if (app.InitCheck() != B_OK)
		return 1;
	app.Run();
	return 0;
}

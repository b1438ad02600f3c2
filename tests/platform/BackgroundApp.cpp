// A background application that takes its input from the command line
// (its resources: B_MULTIPLE_LAUNCH | B_BACKGROUND_APP | B_ARGV_ONLY). It
// runs until it is asked to quit.

#include <AppKit.h>

int main()
{
	BApplication app("application/x-vnd.desknote-background-test");
	if (app.InitCheck() != B_OK)
		return 1;
	app.Run();
	return 0;
}

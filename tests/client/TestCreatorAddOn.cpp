// A stand-in for the program's add-on image: an application that says it ran
// and quits at once, for the tests of how desknote starts its creator.

#include <Application.h>

#include <stdio.h>

namespace {

class TestCreatorApp : public BApplication {
public:
	TestCreatorApp() : BApplication("application/x-vnd.kvo-desknote") {}

	void ReadyToRun() override
	{
		printf("creator ran\n");
		fflush(stdout);
		Quit();
	}
};

}  // namespace

// Names the application this image belongs to, as a real add-on image does.
extern "C" const char be_add_on_signature[] = "application/x-vnd.kvo-desknote";

extern "C" BApplication* desknote_create_application(void)
{
	return new TestCreatorApp;
}

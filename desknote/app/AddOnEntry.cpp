// What the add-on image exports: the application it belongs to (the kits
// find its code by this), and the creator application for main().

#include "CreatorLoader.h"
#include "desknoteApp.h"

extern "C" {

__attribute__((visibility("default"))) extern const char be_add_on_signature[];
const char be_add_on_signature[] = "application/x-vnd.kvo-desknote";

__attribute__((visibility("default"))) BApplication* desknote_create_application(void)
{
	return new desknoteApp();
}
}

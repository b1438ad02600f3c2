// An add-on image for the loading tests: one archivable class and, when it
// is built with one, the signature it declares. Its constructor counts its
// loads in the environment ("DESKNOTE_ADDON_TEST_LOADS") and prints a line,
// so that a test sees whether any of its code ran.

#include <Archivable.h>
#include <Message.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#ifdef ADDON_TEST_SIGNATURE
extern "C" __attribute__((visibility("default")))
const char be_add_on_signature[] = ADDON_TEST_SIGNATURE;
#endif

namespace {

__attribute__((constructor)) void CountLoad()
{
	const char* loads = getenv("DESKNOTE_ADDON_TEST_LOADS");
	int count = loads != NULL ? atoi(loads) : 0;
	setenv("DESKNOTE_ADDON_TEST_LOADS", std::to_string(count + 1).c_str(), 1);
	setenv("DESKNOTE_ADDON_TEST_IMAGE", ADDON_TEST_NAME, 1);
	printf("add-on test image %s: its code runs\n", ADDON_TEST_NAME);
	fflush(stdout);
}

}  // namespace

class AddOnTestObject : public BArchivable {
public:
	explicit AddOnTestObject(BMessage* archive);
	static BArchivable* Instantiate(BMessage* archive);
};

AddOnTestObject::AddOnTestObject(BMessage* archive) : BArchivable(archive)
{
}

BArchivable* AddOnTestObject::Instantiate(BMessage* archive)
{
	return new AddOnTestObject(archive);
}

// Loading the creator from the add-on image (see CreatorLoader.h).

#include "CreatorLoader.h"

#include <Application.h>
#include <String.h>
#include <image.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

const char* kAddOnPath = "/../lib/libdesknote-addon.so";

BApplication* Fail(BString* reason, const std::string& why)
{
	if (reason != NULL)
		reason->SetTo(why.c_str());
	return NULL;
}

// The add-on image's path, from the directory of the running executable.
status_t AddOnImagePath(std::string* path)
{
	char executable[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
	if (length <= 0)
		return B_ENTRY_NOT_FOUND;
	executable[length] = '\0';
	char* slash = strrchr(executable, '/');
	if (slash == NULL)
		return B_ENTRY_NOT_FOUND;
	*slash = '\0';
	*path = std::string(executable) + kAddOnPath;
	// The canonical path is what the application database records.
	char resolved[PATH_MAX];
	if (realpath(path->c_str(), resolved) != NULL)
		*path = resolved;
	return B_OK;
}

}  // namespace

BApplication* CreateCreatorApplication(BString* reason)
{
	std::string path;
	if (AddOnImagePath(&path) != B_OK)
		return Fail(reason, "cannot tell where the executable lies");

	// Only an image that is the user's (or root's) is loaded, and every
	// symbol of it is resolved now: a broken image fails here, not in
	// mid-run.
	image_id image = load_add_on(path.c_str());
	if (image == B_NOT_ALLOWED) {
		return Fail(reason,
			path
				+ " is not owned by this user or root, or others can "
				  "write it; it is not loaded");
	}
	if (image < 0)
		return Fail(reason, path + ": " + strerror(image));

	void* symbol = NULL;
	if (get_image_symbol(image, DESKNOTE_CREATE_APPLICATION, B_SYMBOL_TYPE_TEXT, &symbol)
		!= B_OK)
		return Fail(reason, path + " does not export " DESKNOTE_CREATE_APPLICATION);
	auto create = reinterpret_cast<desknote_create_application_func>(symbol);

	BApplication* app = create();
	if (app == NULL)
		return Fail(reason, std::string(DESKNOTE_CREATE_APPLICATION) + " made no application");
	status_t status = app->InitCheck();
	if (status != B_OK) {
		delete app;
		return Fail(reason, std::string("the application did not start: ") + strerror(status));
	}
	return app;
}

// Loading the creator from the add-on image (see CreatorLoader.h).

#include "CreatorLoader.h"

#include <Application.h>
#include <String.h>

#include "AppDatabase.h"

#include <dlfcn.h>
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

	status_t status = BPrivate::CheckLoadable(path.c_str());
	if (status == B_NOT_ALLOWED) {
		return Fail(reason, path + " is not owned by this user or root, or others can "
			"write it; it is not loaded");
	}
	if (status != B_OK)
		return Fail(reason, path + ": " + strerror(status));

	// Resolve everything now: a broken image fails here, not in mid-run.
	void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (image == NULL) {
		const char* error = dlerror();
		return Fail(reason, error != NULL ? error : path + " cannot be loaded");
	}

	auto create = reinterpret_cast<desknote_create_application_func>(
		dlsym(image, DESKNOTE_CREATE_APPLICATION));
	if (create == NULL)
		return Fail(reason, path + " does not export " DESKNOTE_CREATE_APPLICATION);

	BApplication* app = create();
	if (app == NULL)
		return Fail(reason, std::string(DESKNOTE_CREATE_APPLICATION) + " made no application");
	status = app->InitCheck();
	if (status != B_OK) {
		delete app;
		return Fail(reason, std::string("the application did not start: ") + strerror(status));
	}
	return app;
}

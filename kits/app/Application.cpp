// BApplication: publication, the application database and the main loop.
// The application's scripting suite is in ApplicationScripting.cpp.

#include <Application.h>

#include <List.h>
#include <Message.h>
#include <Resources.h>
#include <Roster.h>

#include "AppDatabase.h"
#include "ApplicationPrivate.h"
#include "ApplicationResources.h"
#include "LooperPrivate.h"
#include "MessageRouter.h"
#include "ScriptingIndex.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>
#include <vector>

using BPrivate::MessageRouter;

// Starts the application object, runs its loop and keeps the team's list of windows. Construction
// validates the signature, applies the executable's launch rules, sets be_app, records the
// application and publishes its port, in that order. Run() then loops on the calling thread, and
// DispatchMessage() turns system messages into hooks such as ReadyToRun(). The window list is
// shared with other threads under sWindowsLock; counting, scripting lookup and QuitRequested()
// read it, and AddWindow() and RemoveWindow() change it.
BApplication* be_app = NULL;
BMessenger be_app_messenger;

namespace {

// The looper pointer is the key for removal and the source of the title; the window pointer is
// only handed out by WindowAt().
struct WindowEntry {
	BWindow* window;
	BLooper* looper;
	// Never reused: the safe way to reach a window another thread may be
	// deleting (BLooper::Private::LockLooperOfPort).
	port_id port;
};

// Not recursive, and RemoveWindow() takes it too, so it must be released before a window is asked
// to quit.
std::mutex sWindowsLock;
std::vector<WindowEntry>& Windows()
{
	// Allocated once and never deleted, so the list still works while static objects are destroyed
	// at exit.
	static auto* windows = new std::vector<WindowEntry>;
	return *windows;
}

// Accepts 13 to 239 characters: "application/" in either case takes 12, so at least one more must
// follow. Spaces, control characters, quotes, either slash and bytes outside ASCII are refused
// after the prefix.
bool ValidSignature(const char* signature)
{
	if (signature == NULL || strncasecmp(signature, "application/", 12) != 0)
		return false;
	size_t length = strlen(signature);
	if (length <= 12 || length >= 240)
		return false;
	for (const char* c = signature + 12; *c != '\0'; c++) {
		if (*c <= ' ' || *c == '/' || *c == '\\' || *c == '"' || (unsigned char)*c >= 0x7f)
			return false;
	}
	return true;
}

std::string Executable()
{
	char path[4096];
	// readlink() does not terminate its result, hence the byte held back for the '\0'.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return "";
	path[length] = '\0';
	return path;
}

}  // namespace

BApplication::BApplication(const char* signature) : BLooper(signature)
{
	_Init(signature, NULL);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper(signature)
{
	_Init(signature, error);
}

void BApplication::_Init(const char* signature, status_t* error)
{
	fSignature.SetTo(signature);
	fReadyToRunCalled = false;
	fInitStatus = B_OK;
	// The resource check comes last because it may take a launch claim that is held until exit; a
	// bad signature or a second application must not get that far.
	if (!ValidSignature(signature))
		fInitStatus = B_BAD_VALUE;
	else if (be_app != NULL)
		fInitStatus = B_ALREADY_RUNNING;
	else
		fInitStatus = BPrivate::CheckApplicationResources(signature);
	if (error != NULL)
		*error = fInitStatus;
	// A refused object leaves be_app alone, so its destructor does not unpublish the application
	// that owns it.
	if (fInitStatus != B_OK) {
		fprintf(stderr, "%s: BApplication: cannot start \"%s\": %s\n",
			program_invocation_short_name, signature != NULL ? signature : "(null)",
			strerror(fInitStatus));
		return;
	}

	be_app = this;
	be_app_messenger = BMessenger(NULL, this);

	BPrivate::AppRecord record;
	record.signature = signature;
	record.executable = Executable();
	record.addOn = BPrivate::LoadedAddOnFor(signature);
	// Failing to record is only reported and the application still starts, whereas failing to
	// publish below becomes the InitCheck() status.
	status_t status = BPrivate::RecordApplication(record);
	if (status != B_OK)
		fprintf(stderr,
			"%s: BApplication: cannot record \"%s\" in the application database: %s\n",
			program_invocation_short_name, signature, strerror(status));

	status = MessageRouter::Default().Publish(signature, BLooper::Private(this).Port());
	if (status != B_OK) {
		fprintf(stderr, "%s: BApplication: cannot publish \"%s\": %s\n",
			program_invocation_short_name, signature, strerror(status));
		fInitStatus = status;
		if (error != NULL)
			*error = status;
	}
}

BApplication::~BApplication()
{
	if (be_app == this) {
		MessageRouter::Default().Unpublish();
		be_app = NULL;
		be_app_messenger = BMessenger();
	}
}

thread_id BApplication::Run()
{
	fThread = find_thread(NULL);
	fRunCalled = true;
	// Posted before the loop starts; the message waits in the queue until Loop() reads it.
	PostMessage(B_READY_TO_RUN);
	Loop();
	return fThread;
}

void BApplication::Quit()
{
	// The application object belongs to main(), which deletes it after
	// Run() returns.
	StopLooping();
}

bool BApplication::QuitRequested()
{
	// Ports are copied so that no lock is held while windows run their own code. A window that
	// goes away meanwhile yields NULL below and counts as agreed.
	std::vector<port_id> ports;
	{
		std::lock_guard<std::mutex> guard(sWindowsLock);
		for (const WindowEntry& entry : Windows())
			ports.push_back(entry.port);
	}
	// Newest window first. With A, B and C open and B refusing, C has already quit, A is never
	// asked and the result is false.
	for (auto port = ports.rbegin(); port != ports.rend(); ++port) {
		BLooper* window = BLooper::Private::LockLooperOfPort(*port, B_INFINITE_TIMEOUT);
		if (window == NULL)
			continue;
		if (!window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	return true;
}

void BApplication::ReadyToRun()
{
}

void BApplication::ArgvReceived(int32 argc, char** argv)
{
}

void BApplication::AboutRequested()
{
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			// ReadyToRun() runs once, even if the message arrives again.
			if (!fReadyToRunCalled) {
				fReadyToRunCalled = true;
				ReadyToRun();
			}
			break;
		case B_ARGV_RECEIVED:
		{
			std::vector<char*> argv;
			const char* argument;
			for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
				argv.push_back(const_cast<char*>(argument));
			// Ends the array as C's argv does; two strings make a vector of three and an argc of
			// 2. The strings belong to the message, so they last only as long as it does.
			argv.push_back(NULL);
			ArgvReceived((int32)argv.size() - 1, argv.data());
			break;
		}
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		default:
			BLooper::DispatchMessage(message, handler);
	}
}

void BApplication::RefsReceived(BMessage* message)
{
}

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	return be_roster->GetRunningAppInfo(getpid(), info);
}

BResources* BApplication::AppResources()
{
	// Read on first use; a static object, so that it lives until exit.
	static BResources resources("/proc/self/exe");
	// A failed first read is remembered as well: later calls return NULL without trying again.
	return resources.InitCheck() == B_OK ? &resources : NULL;
}

int32 BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	return (int32)Windows().size();
}

// Indices follow the order of adding and move down when an earlier window is removed.
BWindow* BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	if (index < 0 || index >= (int32)Windows().size())
		return NULL;
	return Windows()[(size_t)index].window;
}

// #pragma mark - private

status_t BApplication::Private::FindWindow(int32 form, BMessage* specifier, port_id* port)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	std::vector<WindowEntry>& windows = Windows();
	int32 count = (int32)windows.size();
	int32 position = -1;
	// Stays the answer for an unknown form or a missing field; once a form's field is found, the
	// error changes to the one for a failed lookup.
	status_t error = B_BAD_SCRIPT_SYNTAX;
	if (form == B_INDEX_SPECIFIER || form == B_REVERSE_INDEX_SPECIFIER) {
		if (specifier->FindInt32("index", &position) == B_OK) {
			position = BPrivate::scripting_position(position, count,
				form == B_REVERSE_INDEX_SPECIFIER);
			error = B_BAD_INDEX;
		}
	} else if (form == B_NAME_SPECIFIER) {
		const char* name = NULL;
		if (specifier->FindString("name", &name) == B_OK) {
			error = B_NAME_NOT_FOUND;
			// With equal titles, the window added first wins.
			for (int32 i = 0; i < count; i++) {
				const char* title = windows[(size_t)i].looper->Name();
				if (title != NULL && strcmp(title, name) == 0) {
					position = i;
					break;
				}
			}
		}
	}
	if (position < 0 || position >= count)
		return error;
	*port = windows[(size_t)position].port;
	return B_OK;
}

void BApplication::Private::AddWindow(BWindow* window, BLooper* looper)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	Windows().push_back({window, looper, BLooper::Private(looper).Port()});
}

// Compares the pointer without following it; an unknown looper is ignored.
void BApplication::Private::RemoveWindow(BLooper* looper)
{
	std::lock_guard<std::mutex> guard(sWindowsLock);
	auto& windows = Windows();
	for (auto it = windows.begin(); it != windows.end(); ++it) {
		if (it->looper == looper) {
			windows.erase(it);
			return;
		}
	}
}

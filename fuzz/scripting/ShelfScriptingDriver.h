// The scripting fuzzer's driver, shared with the replay of its corpus and
// regressions in the normal build: a shelf like the Desktop's, in a window
// of this process with no display server (window "Desktop", container view
// "PoseView", shelf "Desktop" showing zombies, two view replicants and one
// whose code is missing), and any bytes, read as a flattened message,
// delivered to that window as a peer's message is: through the looper's
// scripting walk (the window's, the views', the shelf's ResolveSpecifier)
// to the shelf's scripting or wherever the specifiers lead.
//
// Each input gets a fresh window and shelf, so that replicant IDs and every
// state an input changes start the same for the next. The window may not be
// asked to quit by an input (it refuses), and a delivery is answered within
// kAnswerTimeout or the driver reports the hang.
//
// Setup() must run once before the first input, on a thread that owns no
// window: it points HOME, the XDG directories and the runtime directory at
// a fresh temporary directory, removed when the process exits, and names
// no display server.
#ifndef SHELF_SCRIPTING_DRIVER_H
#define SHELF_SCRIPTING_DRIVER_H

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Shelf.h>
#include <View.h>
#include <Window.h>

#include <fcntl.h>
#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace shelf_scripting {

const bigtime_t kAnswerTimeout = 5000000;

inline std::string& Root()
{
	static std::string root;
	return root;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
	remove(path);
	return 0;
}

inline void RemoveRoot()
{
	nftw(Root().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline void Setup()
{
	char pattern[] = "/tmp/desknote-scripting-fuzz-XXXXXX";
	const char* root = mkdtemp(pattern);
	if (root == NULL)
		abort();
	std::string base(root);
	Root() = base;
	atexit(RemoveRoot);
	mkdir((base + "/home").c_str(), 0700);
	mkdir((base + "/run").c_str(), 0700);
	setenv("HOME", (base + "/home").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (base + "/home/.config").c_str(), 1);
	setenv("XDG_DATA_HOME", (base + "/home/.local/share").c_str(), 1);
	setenv("XDG_CACHE_HOME", (base + "/home/.cache").c_str(), 1);
	setenv("DESKNOTE_RUNTIME_DIR", (base + "/run").c_str(), 1);
	setenv("DESKNOTE_DISPLAY", (base + "/no-display").c_str(), 1);
}

// The archive of a plain view replicant.
inline BMessage ViewArchive(const char* name, BRect frame)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "BView");
	archive.AddString("_name", name);
	archive.AddRect("_frame", frame);
	archive.AddInt32("_flags", (int32)B_WILL_DRAW);
	return archive;
}

class DesktopWindow : public BWindow {
public:
	DesktopWindow() :
		BWindow(BRect(0, 0, 319, 239), "Desktop", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
			0)
	{
		BView* container = new BView(Bounds(), "PoseView", B_FOLLOW_ALL, B_WILL_DRAW);
		AddChild(container);
		fShelf = new BShelf(container, true, "Desktop");
		fShelf->SetDisplaysZombies(true);
		BMessage first = ViewArchive("first", BRect(0, 0, 39, 19));
		BMessage second = ViewArchive("second", BRect(0, 0, 29, 29));
		BMessage missing = ViewArchive("stranger", BRect(0, 0, 49, 29));
		missing.ReplaceString("class", "SomeoneElsesReplicant");
		missing.AddString("add_on", "application/x-vnd.not-installed");
		fShelf->AddReplicant(&first, BPoint(10, 10));
		fShelf->AddReplicant(&second, BPoint(60, 10));
		fShelf->AddReplicant(&missing, BPoint(110, 10));
	}

	~DesktopWindow() override { delete fShelf; }

	// Only the driver ends the window.
	bool QuitRequested() override { return false; }

private:
	BShelf* fShelf;
};

// Delivers data, as a flattened message, to a fresh Desktop window. NULL
// when the input does not read or was answered (or dropped) in time,
// otherwise what went wrong.
inline const char* Deliver(const uint8_t* data, size_t size)
{
	BMessage message;
	if (message.Unflatten((const char*)data, (ssize_t)size) != B_OK)
		return NULL;

	// The shelf says on standard error that it keeps the third replicant as
	// a zombie; that line would come with every input. Nothing of the input
	// runs yet, so the sanitizers have nothing to say meanwhile.
	static int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
	int saved = dup(STDERR_FILENO);
	if (quiet >= 0 && saved >= 0)
		dup2(quiet, STDERR_FILENO);
	DesktopWindow* window = new DesktopWindow();
	if (saved >= 0) {
		dup2(saved, STDERR_FILENO);
		close(saved);
	}
	window->Show();
	BMessage reply;
	status_t status = BMessenger(window).SendMessage(&message, &reply, kAnswerTimeout,
		kAnswerTimeout);
	// A window that hangs is left as it is: locking it would hang too.
	if (status == B_TIMED_OUT)
		return "the window did not answer a message within 5 s";
	if (window->Lock())
		window->Quit();
	return NULL;
}

}  // namespace shelf_scripting

#endif  // SHELF_SCRIPTING_DRIVER_H

// BackgroundWatcher: tells the Desktop when the attributes of the Desktop
// directory change (its "be:bgndimginfo" among them), whoever wrote them,
// so that the Desktop follows its background settings even when nobody
// sends it B_RESTORE_BACKGROUND_IMAGE.
//
// A thread of its own sleeps in poll() on an inotify descriptor that
// watches the directory (IN_ATTRIB) and on a pipe that Stop() writes to;
// for every batch of changes it posts one message to the target. It uses
// no CPU while nothing changes. While the directory does not exist (a new
// home has no Desktop until a background is first set) its parent is
// watched for it to appear, which counts as a change.
//
// Ownership: owns its thread and descriptors; the destructor stops it.
// Threading: Start and Stop on one thread (the target's window's).
#ifndef BACKGROUND_WATCHER_H
#define BACKGROUND_WATCHER_H

#include <Messenger.h>
#include <OS.h>

#include <string>

class BackgroundWatcher {
public:
	BackgroundWatcher();
	~BackgroundWatcher();

	BackgroundWatcher(const BackgroundWatcher&) = delete;
	BackgroundWatcher& operator=(const BackgroundWatcher&) = delete;

	// Watches directory (an absolute path) and posts a message with code
	// `what` to target at each change. B_OK; the errno status when neither
	// it nor its parent can be watched; B_BUSY while already watching.
	status_t Start(const char* directory, const BMessenger& target, uint32 what);
	// Ends the thread and waits for it. Nothing happens without Start.
	void Stop();

private:
	// Watches the directory, or else its parent; false when neither can be.
	bool _WatchDirectory();
	static int32 _WatchEntry(void* watcher);
	void _Watch();

	thread_id fThread = -1;  // "background", while watching
	std::string fDirectory;
	std::string fParent;
	std::string fName;
	int fInotify;
	int fDirectoryWatch;
	int fParentWatch;
	int fStopPipe[2];
	BMessenger fTarget;
	uint32 fWhat;
};

#endif  // BACKGROUND_WATCHER_H

// BackgroundWatcher: the Desktop directory's attributes, watched with inotify.

#include "BackgroundWatcher.h"

#include <Errors.h>
#include <Message.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

BackgroundWatcher::BackgroundWatcher() :
	fInotify(-1),
	fDirectoryWatch(-1),
	fParentWatch(-1),
	fStopPipe{-1, -1},
	fWhat(0)
{
}

BackgroundWatcher::~BackgroundWatcher()
{
	Stop();
}

status_t BackgroundWatcher::Start(const char* directory, const BMessenger& target, uint32 what)
{
	if (fThread >= 0)
		return B_BUSY;
	fDirectory = directory;
	// The last slash splits the path: "/home/user/Desktop" gives the parent "/home/user" and the
	// name "Desktop", while "/Desktop" gives the parent "/". A trailing slash, and so "/" itself,
	// is refused because it would leave no name to look for in the parent's events.
	size_t slash = fDirectory.find_last_of('/');
	if (fDirectory.empty() || fDirectory[0] != '/' || slash == fDirectory.size() - 1)
		return B_BAD_VALUE;
	fParent = slash == 0 ? "/" : fDirectory.substr(0, slash);
	fName = fDirectory.substr(slash + 1);

	// Non-blocking mode lets the read loop in _Watch() end once the queue is drained; otherwise it
	// would block there and miss the stop pipe.
	fInotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
	if (fInotify < 0)
		return status_from_errno(errno);
	if (!_WatchDirectory() || pipe2(fStopPipe, O_CLOEXEC) != 0) {
		// The status is taken before Stop(), whose close() calls may change errno.
		status_t status = errno != 0 ? status_from_errno(errno) : B_ERROR;
		Stop();
		return status;
	}
	// Target and code are set before the thread exists, because _Watch() reads them without a
	// lock.
	fTarget = target;
	fWhat = what;
	fThread = spawn_thread(&BackgroundWatcher::_WatchEntry, "background", B_LOW_PRIORITY, this);
	if (fThread < 0) {
		Stop();
		return B_NO_MORE_THREADS;
	}
	resume_thread(fThread);
	return B_OK;
}

void BackgroundWatcher::Stop()
{
	// The byte wakes poll(), and the thread is joined before the descriptors are closed, so it
	// never polls a closed or reused number. Start() also calls this after a partial failure, when
	// there is no thread and some descriptors are still -1.
	if (fThread >= 0) {
		char stop = 0;
		while (write(fStopPipe[1], &stop, 1) < 0 && errno == EINTR)
			;
		status_t ignored;
		wait_for_thread(fThread, &ignored);
		fThread = -1;
	}
	for (int* fd : {&fInotify, &fStopPipe[0], &fStopPipe[1]}) {
		if (*fd >= 0)
			close(*fd);
		*fd = -1;
	}
	fDirectoryWatch = -1;
	fParentWatch = -1;
}

bool BackgroundWatcher::_WatchDirectory()
{
	fDirectoryWatch = inotify_add_watch(fInotify, fDirectory.c_str(),
		IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
	if (fDirectoryWatch >= 0) {
		if (fParentWatch >= 0)
			inotify_rm_watch(fInotify, fParentWatch);
		fParentWatch = -1;
		return true;
	}
	// A parent watch left from an earlier attempt is reused. IN_CREATE and IN_MOVED_TO cover both
	// ways the name can appear: made there or renamed into place.
	if (fParentWatch < 0) {
		fParentWatch = inotify_add_watch(fInotify, fParent.c_str(),
			IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
	}
	return fParentWatch >= 0;
}

int32 BackgroundWatcher::_WatchEntry(void* watcher)
{
	static_cast<BackgroundWatcher*>(watcher)->_Watch();
	return 0;
}

void BackgroundWatcher::_Watch()
{
	struct pollfd watched[2] = {{fInotify, POLLIN, 0}, {fStopPipe[0], POLLIN, 0}};
	while (true) {
		if (poll(watched, 2, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (watched[1].revents != 0)
			return;
		// Everything that came in this batch makes one message.
		bool changed = false;
		bool lookAgain = false;
		alignas(struct inotify_event) char events[4096];
		ssize_t length;
		while ((length = read(fInotify, events, sizeof(events))) > 0) {
			for (ssize_t at = 0; at < length;) {
				const struct inotify_event* event = (const struct inotify_event*)(events + at);
				// Events vary in size: len counts the name bytes, padding included, that follow
				// the fixed header.
				at += sizeof(struct inotify_event) + event->len;
				if (event->wd == fDirectoryWatch) {
					if ((event->mask & IN_ATTRIB) != 0)
						changed = true;
					if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
						// Gone or moved away: wait for a directory of that name.
						inotify_rm_watch(fInotify, fDirectoryWatch);
						// With -1 here, later events carrying the old watch number no longer
						// match, so one removal is not handled twice.
						fDirectoryWatch = -1;
						lookAgain = true;
						changed = true;
					}
				} else if (event->wd == fParentWatch && event->len > 0
					&& strcmp(event->name, fName.c_str()) == 0)
					lookAgain = true;
			}
		}
		if (lookAgain && fDirectoryWatch < 0) {
			if (!_WatchDirectory())
				return;
			// A directory that has appeared may already carry attributes set before the watch
			// began, so its arrival is reported as a change.
			if (fDirectoryWatch >= 0)
				changed = true;
		}
		if (changed) {
			BMessage message(fWhat);
			fTarget.SendMessage(&message);
		}
	}
}

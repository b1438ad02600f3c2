// BClipboard: a named clipboard that every team shares, kept by the display
// server. Its data is a message; text goes in "text/plain" as B_MIME_TYPE
// data (UTF-8, not NUL-terminated), as the platform's programs put it.
// be_clipboard is the "system" clipboard, which under the server's sdl
// backend is also the outer desktop's clipboard: what is committed there
// puts its "text/plain" on the outer clipboard, and text that another
// program copies there becomes the data (a message with that "text/plain").
//
// Use: Lock() fetches the clipboard's present data into Data(); change
// Data() (after Clear(), to replace what was there) and Commit() to share
// it; Unlock(). Revert() fetches the data again. A clipboard's count goes up
// with every commit of any team: LocalCount() is the count of the data
// fetched or committed last, SystemCount() the server's count now.
//
// Without a display server Lock() still locks, and Data() keeps what this
// object held; Commit(), Revert() and SystemCount() then fail (or give 0).
//
// Threading: Lock() is a recursive lock per object; Data(), Clear(),
// Commit() and Revert() are for the thread that holds it. Lock(), Commit(),
// Revert() and SystemCount() block for a round trip to the server (at most
// 5 seconds each).
#ifndef _CLIPBOARD_H
#define _CLIPBOARD_H

#include <Messenger.h>
#include <String.h>
#include <SupportDefs.h>

#include <atomic>
#include <mutex>
#include <thread>

class BMessage;

class _EXPORT BClipboard {
public:
	// name: the clipboard's (NULL or empty: "system"; at most 255 bytes).
	// transient is the platform's; every clipboard lives as long as the
	// server.
	BClipboard(const char* name, bool transient = false);
	virtual ~BClipboard();

	const char* Name() const { return fName.String(); }
	uint32 LocalCount() const { return fLocalCount; }
	// 0 when the server cannot be asked.
	uint32 SystemCount() const;

	// Locks and fetches the data (when this thread did not hold the lock
	// already). True: locked, also when the data could not be fetched (it
	// then stays as it was).
	bool Lock();
	void Unlock();
	// Whether the calling thread holds the lock.
	bool IsLocked() const;

	// These need the lock (B_NOT_ALLOWED otherwise). Clear empties Data();
	// Commit gives it to every team (with failIfChanged, only when nobody
	// committed since it was fetched: B_MISMATCHED_VALUES otherwise); Revert
	// fetches it again, dropping the changes. The server's errors otherwise
	// (B_NO_MEMORY past its limits, the link's when it cannot be reached).
	status_t Clear();
	status_t Commit();
	status_t Commit(bool failIfChanged);
	status_t Revert();

	// The application that committed the data fetched last; invalid when
	// none (or the outer desktop's).
	BMessenger DataSource() const { return fDataSource; }
	// The data: owned by the clipboard, NULL unless the calling thread
	// holds the lock.
	BMessage* Data() const;

private:
	status_t _Download();

	BString fName;
	BMessage* fData;
	uint32 fLocalCount;
	BMessenger fDataSource;
	mutable std::recursive_mutex fLock;
	std::atomic<std::thread::id> fOwner;
	int32 fLockCount;
};

// The "system" clipboard.
_EXPORT extern BClipboard* be_clipboard;

#endif  // _CLIPBOARD_H

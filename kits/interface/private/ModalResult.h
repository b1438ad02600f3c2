// ModalResult: the answer of a modal window (an alert's pressed button, a
// menu's chosen item), handed from the window's thread to the thread that
// waits for it. A semaphore that carries one int32.
//
// The waiter and the window share it (std::shared_ptr), so either may go
// first: the window may post and delete itself before the waiter wakes.
//
// Threading: Post from any thread; one thread waits.
#ifndef _MODAL_RESULT_H
#define _MODAL_RESULT_H

#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>

class BWindow;

namespace BPrivate {

class ModalResult {
public:
	ModalResult();

	// The first post is the answer; later ones are ignored. False for
	// those.
	bool Post(int32 value);
	bool IsPosted() const;

	// Blocks until the answer is posted and returns it. With a window (the
	// caller's, when the caller runs on that window's thread), that window
	// first draws what it has pending (UpdateIfNeeded), so that it does not
	// stay half drawn on the screen. Nothing can invalidate it afterwards:
	// its thread waits here holding its lock, and its messages wait in its
	// queue.
	int32 Wait(BWindow* callerWindow);

private:
	mutable std::mutex fLock;
	std::condition_variable fPosted;
	bool fHasValue;
	int32 fValue;
};

}  // namespace BPrivate

#endif  // _MODAL_RESULT_H

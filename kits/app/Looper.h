// BLooper: a thread with a message queue that dispatches each message to its
// target handler.
//
// Run() starts the thread (or, for BApplication, runs the loop on the calling
// thread). The looper's lock is recursive and owned by a thread; the thread
// holds it while it dispatches a message, and any other thread takes it
// before it touches the looper's handlers. Quit() ends the thread and deletes
// the looper.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <List.h>
#include <Message.h>
#include <OS.h>

#include <atomic>
#include <memory>

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

class BMessage;
class BMessageFilter;

namespace BPrivate {
class LooperQueue;
}

class _EXPORT BLooper : public BHandler {
public:
	BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	// Called by Quit(); deletes the handlers' filters and the messages still
	// queued (their waiting senders get B_NO_REPLY).
	virtual ~BLooper();

	// Queues a message (a copy) for a handler of this looper (the preferred
	// handler when none is given). B_BAD_HANDLER when the handler belongs to
	// another looper; B_BAD_PORT_ID once the looper quits.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

	// Hands the message to the handler; the default calls the handler's
	// MessageReceived, and answers B_QUIT_REQUESTED to this looper by
	// calling QuitRequested() and Quit() when it agrees.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	// The message being dispatched; NULL outside dispatching.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	// Takes the current message away from the loop: the caller owns it
	// (and, if its sender waits, owes it a reply or deletes it).
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;
	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler);

	// Starts the looper's thread; its id, or an error status.
	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	// Locking fails (false, or B_BAD_VALUE) once the looper is gone.
	bool Lock();
	void Unlock();
	bool IsLocked() const;
	status_t LockWithTimeout(bigtime_t timeout);
	thread_id Thread() const { return fThread; }
	team_id Team() const;
	static BLooper* LooperForThread(thread_id thread);
	thread_id LockingThread() const;
	int32 CountLocks() const;

	// Filters for every message the looper dispatches, before the target's
	// own filters. The looper owns them.
	virtual void AddCommonFilter(BMessageFilter* filter);
	virtual bool RemoveCommonFilter(BMessageFilter* filter);
	virtual void SetCommonFilterList(BList* filters);
	BList* CommonFilterList() const { return fCommonFilters; }

	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	class Private;

protected:
	// When set, the filters added to the looper itself with AddFilter also
	// see the messages targeted at its other handlers, before those
	// handlers' own filters do (windows set it: a filter on a window sees
	// what is sent to the window's views and handlers).
	void SetOwnFiltersSeeAllTargets(bool seeAll) { fOwnFiltersSeeAll = seeAll; }

	// Runs the message loop on the calling thread until the looper quits
	// (BApplication::Run uses it).
	void Loop();
	// Ends the loop without deleting the looper (BApplication uses it).
	void StopLooping();

private:
	friend class Private;
	friend class BApplication;

	void _DispatchOne(BMessage* message);
	BHandler* _TargetOf(BMessage* message);
	BHandler* _ApplyFilters(BList* filters, BMessage* message, BHandler* target);
	static int32 _ThreadEntry(void* looper);
	void _DeleteAll();

	port_id fPort;
	std::shared_ptr<BPrivate::LooperQueue> fQueue;
	thread_id fThread;
	int32 fPriority;
	BMessage* fCurrentMessage;
	BList* fHandlers;
	BList* fCommonFilters;
	BHandler* fPreferred;
	bool fOwnFiltersSeeAll;
	bool fRunCalled;
	std::atomic<bool> fQuitting;
	bool fLoopOnCallerThread;
	std::atomic<bool> fStopLooping;

	// The recursive lock. Shared, so that a thread waiting for it while the
	// looper is deleted wakes with an error instead of touching freed memory.
	struct LockState;
	std::shared_ptr<LockState> fLock;

	static status_t _Lock(const std::shared_ptr<LockState>& state, bigtime_t timeout);
};

#endif  // _LOOPER_H

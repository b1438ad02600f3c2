// BHandler: an object that receives messages inside a looper.
//
// A handler belongs to at most one looper (AddHandler); its hooks run on that
// looper's thread with the looper locked. Each handler has a token, unique in
// the team, by which messengers address it.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <Archivable.h>
#include <String.h>

class BList;
class BLooper;
class BMessage;
class BMessageFilter;

class _EXPORT BHandler : public BArchivable {
public:
	BHandler(const char* name = NULL);
	BHandler(BMessage* data);
	virtual ~BHandler();

	static BArchivable* Instantiate(BMessage* data);
	// Adds "_name" after the base's "class".
	virtual status_t Archive(BMessage* data, bool deep = true) const;

	// Handles what it knows (the scripting properties of every handler) and
	// passes the rest to the next handler; at the end of the chain a sender
	// that waits gets B_MESSAGE_NOT_UNDERSTOOD.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const { return fLooper; }
	void SetName(const char* name);
	// NULL for a nameless handler.
	const char* Name() const;
	virtual void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const { return fNextHandler; }

	// Filters for messages targeted at this handler, applied in the order
	// added, after the looper's common filters. The handler owns them.
	virtual void AddFilter(BMessageFilter* filter);
	virtual bool RemoveFilter(BMessageFilter* filter);
	virtual void SetFilterList(BList* filters);
	BList* FilterList();

	bool LockLooper();
	// B_BAD_VALUE without a looper, B_TIMED_OUT, or B_MISMATCHED_VALUES
	// when the handler moved to another looper while waiting.
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// Scripting ("suite/vnd.Be-handler"): "Suites", "Messenger" and
	// "InternalName" resolve to the handler; anything else gets
	// B_MESSAGE_NOT_UNDERSTOOD and NULL. MessageReceived answers them,
	// B_GET_SUPPORTED_SUITES (the reply of GetSupportedSuites), and a
	// B_GET_PROPERTY left with no specifier (the handler's messenger).
	// GetSupportedSuites adds "suites" and a flattened BPropertyInfo to
	// "messages"; a subclass adds its own first, then calls its parent's.
	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	class Private;

private:
	friend class Private;
	friend class BLooper;

	void _Init(const char* name);

	int32 fToken;
	BString fName;
	bool fHasName;
	BLooper* fLooper;
	BHandler* fNextHandler;
	BList* fFilters;
};

#endif  // _HANDLER_H

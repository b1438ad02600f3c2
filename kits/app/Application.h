// BApplication: the team's main looper. It registers the team under its
// signature, so that other teams find it (BMessenger(signature)), records the
// team's executable and add-on image in the application database, and runs
// its loop on the thread that calls Run().
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <AppDefs.h>
#include <Looper.h>
#include <Messenger.h>
#include <Point.h>
#include <Rect.h>
#if __has_include(<InterfaceDefs.h>)
#include <InterfaceDefs.h>
#endif

class BResources;
class BWindow;
struct app_info;

class _EXPORT BApplication : public BLooper {
public:
	// Sets be_app and be_app_messenger. A null or malformed signature, or a
	// second application in the team, leaves InitCheck() with an error
	// (B_BAD_VALUE, B_ALREADY_RUNNING) and the team unpublished.
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const { return fSignature.String(); }

	// Runs the loop on the calling thread, starting with B_READY_TO_RUN;
	// returns once the application quits. The thread id.
	virtual thread_id Run();
	// From the application's thread: ends the loop (Run returns). From
	// another thread: asks the loop to end.
	virtual void Quit();
	// Asks every window to quit (each that agrees quits); true when all did.
	virtual bool QuitRequested();
	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void AboutRequested();
	// B_REFS_RECEIVED: the message holds the refs ("refs", B_REF_TYPE) of
	// the documents to open. The default does nothing.
	virtual void RefsReceived(BMessage* message);
	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	// The roster's record of this team (BRoster::GetRunningAppInfo).
	// B_BAD_VALUE for NULL, B_NO_INIT when the application did not start.
	status_t GetAppInfo(app_info* info) const;
	// The resources of the team's executable, read once and kept by the kit
	// (do not delete them); NULL when the executable cannot be read.
	static BResources* AppResources();

	int32 CountWindows() const;
	// NULL past the end.
	BWindow* WindowAt(int32 index) const;

	// Scripting: "Window" by index, reverse index or title forwards to that
	// window; COUNT "Window"; GET "Name".
	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	class Private;

private:
	friend class Private;

	void _Init(const char* signature, status_t* error);

	BString fSignature;
	status_t fInitStatus;
	bool fReadyToRunCalled;
};

_EXPORT extern BApplication* be_app;
_EXPORT extern BMessenger be_app_messenger;

#endif  // _APPLICATION_H

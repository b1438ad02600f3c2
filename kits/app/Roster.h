// BRoster: the running applications and the application database.
//
// Running applications are the teams published in the runtime directory;
// the database (in the user's data directory) records, per signature, the
// executable and the add-on image of the application that last ran with it.
// Every lookup works from any team of the session.
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Entry.h>
#include <Messenger.h>
#include <StorageDefs.h>
#include <String.h>

class BList;

// Launch flags ('APPF' resource "BEOS:APP_FLAGS", app_info.flags). At most
// one instance per executable file, several at once, or one per signature:
#define B_SINGLE_LAUNCH (0x0)
#define B_MULTIPLE_LAUNCH (0x1)
#define B_EXCLUSIVE_LAUNCH (0x2)
#define B_LAUNCH_MASK (0x3)
// A background application, left out where running applications are listed
// for the user.
#define B_BACKGROUND_APP (0x4)
// The application takes its input only from the command line, never in
// messages.
#define B_ARGV_ONLY (0x8)
static_assert(B_SINGLE_LAUNCH == 0 && B_MULTIPLE_LAUNCH == 1 && B_EXCLUSIVE_LAUNCH == 2
		&& B_LAUNCH_MASK == 3,
	"the platform's launch modes");
static_assert(B_BACKGROUND_APP == 0x4 && B_ARGV_ONLY == 0x8, "the platform's app flags");

struct _EXPORT app_info {
	app_info();
	~app_info();

	thread_id thread;  // the team's main thread
	team_id team;
	port_id port;  // the application looper's port
	uint32 flags;  // the executable's "BEOS:APP_FLAGS", 0 without one
	entry_ref ref;  // the executable
	char signature[B_MIME_TYPE_LENGTH];
};

class _EXPORT BRoster {
public:
	BRoster();
	~BRoster();

	// Whether an application with that signature runs.
	bool IsRunning(const char* signature) const;
	// The team of the running application with that signature (the one
	// published first), or B_ERROR.
	team_id TeamFor(const char* signature) const;
	// Adds the team ids of every running application (int32 values).
	void GetAppList(BList* teamIDs) const;
	void GetAppList(const char* signature, BList* teamIDs) const;
	// B_BAD_VALUE for NULL; B_ERROR when no application of the signature
	// runs.
	status_t GetAppInfo(const char* signature, app_info* info) const;
	// B_BAD_TEAM_ID when the team runs no application.
	status_t GetRunningAppInfo(team_id team, app_info* info) const;

	// The database: the executable recorded for a signature, as a ref or
	// as a path. B_LAUNCH_FAILED_APP_NOT_FOUND when none is recorded, or
	// it is no longer there (the ref form).
	status_t FindApp(const char* signature, entry_ref* app) const;
	status_t FindApp(const char* signature, BString* executable) const;
	// The add-on image recorded for a signature; B_NAME_NOT_FOUND when the
	// application has none.
	status_t FindAddOn(const char* signature, BString* addOnImage) const;
};

_EXPORT extern const BRoster* be_roster;

#endif  // _ROSTER_H

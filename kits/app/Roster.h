// BRoster: the running applications and the application database.
//
// Running applications are the teams published in the runtime directory;
// the database (in the user's data directory) records, per signature, the
// executable and the add-on image of the application that last ran with it.
#ifndef _ROSTER_H
#define _ROSTER_H

#include <Messenger.h>
#include <String.h>

class BList;

struct app_info {
	thread_id thread;
	team_id team;
	port_id port;
	uint32 flags;
	char signature[256];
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
	status_t GetAppInfo(const char* signature, app_info* info) const;
	status_t GetRunningAppInfo(team_id team, app_info* info) const;

	// The database: the executable and add-on image recorded for a
	// signature. B_LAUNCH_FAILED_APP_NOT_FOUND when none is recorded.
	status_t FindApp(const char* signature, BString* executable) const;
	status_t FindAddOn(const char* signature, BString* addOnImage) const;
};

_EXPORT extern const BRoster* be_roster;

#endif  // _ROSTER_H

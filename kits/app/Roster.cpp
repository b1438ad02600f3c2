// BRoster on the runtime directory and the application database.

#include <Roster.h>

#include <AppFileInfo.h>
#include <List.h>

#include "AppDatabase.h"
#include "MessageRouter.h"
#include "MessengerPrivate.h"
#include "RuntimeDirectory.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

using BPrivate::MessageRouter;

namespace {
BRoster sRoster;
}

// Points to the one shared instance. BRoster keeps no state of its own; each call asks the router,
// the runtime directory or the database afresh.
const BRoster* be_roster = &sRoster;

app_info::app_info() : thread(-1), team(-1), port(-1), flags(0)
{
	signature[0] = '\0';
}

app_info::~app_info()
{
}

BRoster::BRoster()
{
}

BRoster::~BRoster()
{
}

bool BRoster::IsRunning(const char* signature) const
{
	return TeamFor(signature) >= 0;
}

// Every failure of the lookup becomes B_ERROR, which is negative; IsRunning() relies on that when
// it tests for 0 or more.
team_id BRoster::TeamFor(const char* signature) const
{
	BMessenger messenger;
	if (MessageRouter::Default().FindApplication(signature, -1, &messenger) != B_OK)
		return B_ERROR;
	return messenger.Team();
}

void BRoster::GetAppList(BList* teamIDs) const
{
	if (teamIDs == NULL)
		return;
	// Failures from here on return silently, so the caller cannot tell them from a session in
	// which nothing runs.
	std::string teams;
	if (BPrivate::RuntimeSubdirectory("teams", &teams) != B_OK)
		return;
	DIR* dir = opendir(teams.c_str());
	if (dir == NULL)
		return;
	// The set drops duplicates and puts the ids in ascending order, whatever order readdir()
	// gives.
	std::set<team_id> found;
	while (struct dirent* item = readdir(dir)) {
		char* end;
		long pid = strtol(item->d_name, &end, 10);
		// The whole name must be a number: 123 passes, while for 123.tmp the parse stops at the
		// dot. An entry may outlast its process, hence the check that the team is alive, and a
		// team without a signature is not listed.
		if (*end == '\0' && pid > 0 && MessageRouter::IsTeamAlive((team_id)pid)
			&& !MessageRouter::Default().SignatureOf((team_id)pid).empty())
			found.insert((team_id)pid);
	}
	closedir(dir);
	// The id itself is stored in the pointer, so there is nothing for the caller to free. Items
	// already in the list are kept.
	for (team_id team : found)
		teamIDs->AddItem(reinterpret_cast<void*>((intptr_t)team));
}

void BRoster::GetAppList(const char* signature, BList* teamIDs) const
{
	if (teamIDs == NULL || signature == NULL)
		return;
	// Filters the full list, so the same checks apply, and compares signatures without regard to
	// case.
	BList all;
	GetAppList(&all);
	for (int32 i = 0; i < all.CountItems(); i++) {
		team_id team = (team_id)(intptr_t)all.ItemAt(i);
		if (strcasecmp(MessageRouter::Default().SignatureOf(team).c_str(), signature) == 0)
			teamIDs->AddItem(all.ItemAt(i));
	}
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const
{
	if (signature == NULL || info == NULL)
		return B_BAD_VALUE;
	BMessenger messenger;
	status_t status = MessageRouter::Default().FindApplication(signature, -1, &messenger);
	if (status != B_OK)
		return B_ERROR;
	// The application may quit between the two lookups, in which case the result is B_BAD_TEAM_ID
	// and not B_ERROR.
	return GetRunningAppInfo(messenger.Team(), info);
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
	if (info == NULL)
		return B_BAD_VALUE;
	std::string signature = MessageRouter::Default().SignatureOf(team);
	if (signature.empty())
		return B_BAD_TEAM_ID;
	// Looks up the signature together with the team, so that with several instances running the
	// port is the one of this team.
	BMessenger messenger;
	if (MessageRouter::Default().FindApplication(signature.c_str(), team, &messenger) != B_OK)
		return B_BAD_TEAM_ID;
	info->team = team;
	// On Linux the main thread's id equals the process id.
	info->thread = team;
	info->port = BMessenger::Private(messenger).Port();
	// strncpy() writes no NUL when the source fills the space, so the last byte is set by hand.
	strncpy(info->signature, signature.c_str(), sizeof(info->signature) - 1);
	info->signature[sizeof(info->signature) - 1] = '\0';
	// Defaults first: what follows is best effort, and an unreadable link or missing flags still
	// end in B_OK with an empty ref or flags of 0.
	info->flags = 0;
	info->ref = entry_ref();

	// The executable, as the kernel knows it; its resources give the flags.
	char executable[PATH_MAX];
	std::string link = "/proc/" + std::to_string(team) + "/exe";
	ssize_t length = readlink(link.c_str(), executable, sizeof(executable) - 1);
	// readlink() adds no NUL; one byte was held back above to make room for it.
	if (length > 0) {
		executable[length] = '\0';
		get_ref_for_path(executable, &info->ref);
		BAppFileInfo resources(executable);
		uint32 flags;
		if (resources.GetAppFlags(&flags) == B_OK)
			info->flags = flags;
	}
	return B_OK;
}

status_t BRoster::FindApp(const char* signature, entry_ref* app) const
{
	if (app == NULL)
		return B_BAD_VALUE;
	BString executable;
	status_t status = FindApp(signature, &executable);
	if (status != B_OK)
		return status;
	// The database may name a file that has since been removed or replaced, so the path must still
	// lead to a regular file. The path form below makes no such check.
	struct stat st;
	if (stat(executable.String(), &st) != 0 || !S_ISREG(st.st_mode)
		|| get_ref_for_path(executable.String(), app) != B_OK)
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	return B_OK;
}

status_t BRoster::FindApp(const char* signature, BString* executable) const
{
	if (signature == NULL || executable == NULL)
		return B_BAD_VALUE;
	BPrivate::AppRecord record;
	status_t status = BPrivate::LookUpApplication(signature, &record);
	if (status != B_OK)
		return status;
	executable->SetTo(record.executable.c_str());
	return B_OK;
}

status_t BRoster::FindAddOn(const char* signature, BString* addOnImage) const
{
	if (signature == NULL || addOnImage == NULL)
		return B_BAD_VALUE;
	BPrivate::AppRecord record;
	status_t status = BPrivate::LookUpApplication(signature, &record);
	if (status != B_OK)
		return status;
	// The application is recorded but has no add-on, which is a different answer from the lookup's
	// own failure when nothing is recorded.
	if (record.addOn.empty())
		return B_NAME_NOT_FOUND;
	addOnImage->SetTo(record.addOn.c_str());
	return B_OK;
}

// roster_list: lists the running applications as a roster lister for the
// platform does, a line each: team, thread, port, flags (hex, with the
// launch mode and B_BACKGROUND_APP, B_ARGV_ONLY by name), signature and the
// executable's path. With a signature, it prints instead the executable the
// database records for it (BRoster::FindApp). Written on the platform's API
// alone.

#include <AppKit.h>
#include <StorageKit.h>
#include <SupportKit.h>

#include <stdio.h>

namespace {

const char* LaunchMode(uint32 flags)
{
	switch (flags & B_LAUNCH_MASK) {
		case B_SINGLE_LAUNCH:
			return "single";
		case B_MULTIPLE_LAUNCH:
			return "multiple";
		case B_EXCLUSIVE_LAUNCH:
			return "exclusive";
		default:
			return "?";
	}
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc == 2) {
		entry_ref ref;
		status_t status = be_roster->FindApp(argv[1], &ref);
		if (status != B_OK) {
			printf("%s: %s\n", argv[1], strerror(status));
			return 1;
		}
		printf("%s\n", BPath(&ref).Path());
		return 0;
	}

	BList teams;
	be_roster->GetAppList(&teams);
	for (int32 i = 0; i < teams.CountItems(); i++) {
		team_id team = (team_id)(addr_t)teams.ItemAt(i);
		app_info info;
		if (be_roster->GetRunningAppInfo(team, &info) != B_OK)
			continue;
		BPath path(&info.ref);
		printf("%d %d %d 0x%x %s%s%s %s %s\n", (int)info.team, (int)info.thread, (int)info.port,
			(unsigned)info.flags, LaunchMode(info.flags),
			(info.flags & B_BACKGROUND_APP) != 0 ? " background" : "",
			(info.flags & B_ARGV_ONLY) != 0 ? " argv-only" : "", info.signature,
			path.InitCheck() == B_OK ? path.Path() : "?");
	}
	return 0;
}

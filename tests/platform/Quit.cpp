// quit: asks the running applications of the signatures given to quit (a
// B_QUIT_REQUESTED to each team that runs one), as the platform's quit
// command does. A small program in the platform's usual style, written on
// its API alone: it builds against the kits unchanged.

#include <Application.h>
#include <Roster.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s signature ...\n", argv[0]);
		return 1;
	}

	int result = 0;
	for (int i = 1; i < argc; i++) {
		BList teams;
		be_roster->GetAppList(argv[i], &teams);
		if (teams.IsEmpty()) {
			fprintf(stderr, "%s: %s\n", argv[i], strerror(B_BAD_TEAM_ID));
			result = 1;
			continue;
		}
		for (int32 j = 0; j < teams.CountItems(); j++) {
			team_id team = (team_id)(addr_t)teams.ItemAt(j);
			BMessenger messenger(NULL, team);
			status_t status = messenger.SendMessage(B_QUIT_REQUESTED);
			if (status != B_OK) {
				fprintf(stderr, "%s (team %d): %s\n", argv[i], (int)team, strerror(status));
				result = 1;
			} else
				printf("%s (team %d): asked to quit\n", argv[i], (int)team);
		}
	}
	return result;
}

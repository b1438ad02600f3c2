// The "background" command of deskctl: a workspace's Desktop background
// image, read from or written to the Desktop directory's "be:bgndimginfo"
// attribute, and the message that makes the desktop host repaint.
#ifndef BACKGROUND_COMMAND_H
#define BACKGROUND_COMMAND_H

#include <SupportDefs.h>

#include <string>
#include <vector>

// Runs "background [--workspace N] [FILE [--mode M] [--offset X,Y] | none]"
// on workspace (0 to 31), the one --workspace named or else the current one;
// the options are NULL when not given. The exit status (0, or 1 when it
// failed, after a line on standard error); -1 for a bad command line, with
// *problem saying why.
int RunBackgroundCommand(int32 workspace, const std::vector<std::string>& words,
	const char* modeOption, const char* offsetOption, std::string* problem);

// Tells the desktop host, when one runs, to read the background settings
// again and repaint (B_RESTORE_BACKGROUND_IMAGE). False when none runs.
bool TellDesktopToRepaint();

#endif  // BACKGROUND_COMMAND_H

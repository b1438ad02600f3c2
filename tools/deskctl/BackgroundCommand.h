// The "background" command of deskctl: a workspace's Desktop background
// image, read from or written to the Desktop directory's "be:bgndimginfo"
// attribute, and the message that makes the desktop host repaint.
#ifndef BACKGROUND_COMMAND_H
#define BACKGROUND_COMMAND_H

#include <SupportDefs.h>

#include <functional>
#include <string>
#include <vector>

// Runs "background [--workspace N] [FILE [--mode M] [--offset X,Y] | none]";
// the options are NULL when not given. A file to set is checked first: one
// that is not a PNG or JPEG image the host can show is refused, with the
// reason. Once the command line and the file are good, workspace() gives
// the workspace to show or change, or the exit status 1 after saying why it
// cannot. The exit status (0, or 1 when it failed, after a line on standard
// error); -1 for a bad command line, with *problem saying why.
int RunBackgroundCommand(const std::vector<std::string>& words, const char* modeOption,
	const char* offsetOption, const std::function<int(int32* workspace)>& workspace,
	std::string* problem);

// Tells the desktop host, when one runs, to read the background settings
// again and repaint (B_RESTORE_BACKGROUND_IMAGE). False when none runs.
bool TellDesktopToRepaint();

#endif  // BACKGROUND_COMMAND_H

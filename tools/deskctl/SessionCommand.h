// deskctl session: installs the user's session so that notes are on the
// desktop at login, and starts or stops it.
//
//   install     writes the user units (desknote-display.service, which
//               pulls in desknote-desktop.service) to
//               $XDG_CONFIG_HOME/systemd/user and the autostart entry to
//               $XDG_CONFIG_HOME/autostart, all naming the programs beside
//               this deskctl, and enables the units when a user manager
//               runs
//   uninstall   disables and stops them, removes those files
//   start       starts the session: through the user manager when one runs
//               (giving it the display's environment), else `session run`
//               in the background, waited for until it says both programs
//               are ready; nothing when the session runs
//   stop        stops it: through the user manager, else by SIGTERM to the
//               supervisor, or to the desktop host (which saves its notes)
//               and the display server
//   run         the session in the foreground, supervised as the units do
//               (SessionSupervisor.h)
//   creator     start, then the creator (desknote) in place of deskctl: the
//               desktop entry's command
//
// Threading: the main thread only; it may wait for child processes.
#ifndef _SESSION_COMMAND_H
#define _SESSION_COMMAND_H

struct Command;

// Runs `deskctl session ARGS...` (argv[0] is the subcommand), the session
// row of the command table. Returns the exit status: 0 done, 1 failed (a
// line on standard error says why), 2 a bad command line.
int RunSessionCommand(const Command& session, int argc, char** argv);

#endif  // _SESSION_COMMAND_H

// The commands of deskctl, what each takes, and their help: all of it for
// --help, one command's with an error in its command line.
#ifndef COMMAND_HELP_H
#define COMMAND_HELP_H

#include <stdio.h>

#include <string>

struct CommandHelp {
	const char* name;
	const char* synopsis;     // "screenshot FILE.png [--rect L,T,R,B]"
	const char* description;  // lines, each indented by 8 spaces
	// The --options it takes with a value, separated by spaces ("" for none),
	// and whether it takes --session.
	const char* options;
	bool session;

	bool TakesOption(const char* option) const;
};

// The command of that name, NULL for none.
const CommandHelp* FindCommand(const std::string& name);

// The whole help, for --help.
void PrintHelp(FILE* out);

// Prints "deskctl: <problem>" and the usage of that command (NULL: how to
// call deskctl at all) on standard error. Returns 2, the exit status of a bad
// command line.
int Usage(const CommandHelp* command, const std::string& problem);

#endif  // COMMAND_HELP_H

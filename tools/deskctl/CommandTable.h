// The commands of deskctl: one row each, with what it takes, its help and
// the function that runs it. The table is the only list of commands: the
// command line is dispatched from it, --help and every usage line are
// printed from it.
#ifndef COMMAND_TABLE_H
#define COMMAND_TABLE_H

#include <stdio.h>

#include <string>

struct Command {
	const char* name;
	const char* synopsis;  // "screenshot FILE.png [--rect L,T,R,B]"
	const char* description;  // lines, each indented by 8 spaces
	// The --options it takes with a value, separated by spaces ("" for none),
	// and whether it takes --session.
	const char* options;
	bool session;
	// Runs the command on the arguments after its name (argv[0] is the first
	// of them); returns the exit status: 0 done, 1 refused or failed (a line
	// on standard error says why), 2 a bad command line.
	int (*run)(const Command& command, int argc, char** argv);

	bool TakesOption(const char* option) const;
};

// The command of that name, NULL for none.
const Command* FindCommand(const std::string& name);

// The whole help, for --help.
void PrintHelp(FILE* out);

// Prints "deskctl: <problem>" and the usage of that command (NULL: how to
// call deskctl at all) on standard error. Returns 2, the exit status of a bad
// command line.
int Usage(const Command* command, const std::string& problem);

#endif  // COMMAND_TABLE_H

// What each of deskctl's commands does (CommandTable.cpp lists them): each
// checks its arguments, connects to the display server and makes its
// requests. Every runner returns the exit status: 0 done, 1 refused or
// failed (a line on standard error says why), 2 a bad command line (after
// the usage of the command).
//
// Threading: the main thread only.
#ifndef COMMAND_RUNNERS_H
#define COMMAND_RUNNERS_H

#include "CommandTable.h"
#include "DeskControl.h"

#include <string>
#include <utility>
#include <vector>

// A command's arguments split into plain words and --options with a value.
struct Arguments {
	std::vector<std::string> words;
	std::vector<std::pair<std::string, std::string>> options;
	bool session = false;

	// The value of --name, NULL when it was not given.
	const char* Option(const char* name) const;
};

// Splits the arguments after the command's name; false with the problem for
// an option the command does not take or one without its value.
bool SplitArguments(int argc, char** argv, const Command& command, Arguments* arguments,
	std::string* problem);

typedef int (
	*CommandRunner)(const Command& command, const Arguments& arguments, DeskControl& control);
// A command that takes no arguments and asks the server: called connected.
typedef int (*QueryRunner)(DeskControl& control);

// Splits the arguments and calls run; a bad command line gives the command's
// usage, and no connection is made before the arguments are split.
int RunSplit(const Command& command, int argc, char** argv, CommandRunner run);
// The same for a query: "<name> takes no arguments" when given any, and the
// connection made (or why not said) before run is called.
int RunQuery(const Command& command, int argc, char** argv, QueryRunner run);

// Command::run of the table's rows.
template<CommandRunner run>
int RunWithArguments(const Command& command, int argc, char** argv)
{
	return RunSplit(command, argc, argv, run);
}

template<QueryRunner run>
int RunWithoutArguments(const Command& command, int argc, char** argv)
{
	return RunQuery(command, argc, argv, run);
}

int RunScreenshot(const Command& command, const Arguments& arguments, DeskControl& control);
int RunWorkspace(const Command& command, const Arguments& arguments, DeskControl& control);
int RunDesktopColor(const Command& command, const Arguments& arguments, DeskControl& control);
int RunBackground(const Command& command, const Arguments& arguments, DeskControl& control);
// move, press, release, click and drag.
int RunPointer(const Command& command, const Arguments& arguments, DeskControl& control);
int RunType(const Command& command, const Arguments& arguments, DeskControl& control);
int RunKey(const Command& command, const Arguments& arguments, DeskControl& control);

int RunWindows(DeskControl& control);
int RunScreen(DeskControl& control);
int RunInfo(DeskControl& control);
int RunSync(DeskControl& control);

#endif  // COMMAND_RUNNERS_H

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

typedef int (*CommandRunner)(const Command& command, const Arguments& arguments,
	DeskControl& control);

// Command::run for a runner of split arguments: a bad command line gives its
// usage, and no connection is made before the arguments are split.
template<CommandRunner run>
int
RunWithArguments(const Command& command, int argc, char** argv)
{
	Arguments arguments;
	std::string problem;
	if (!SplitArguments(argc, argv, command, &arguments, &problem))
		return Usage(&command, problem);
	DeskControl control;
	return run(command, arguments, control);
}

int RunScreenshot(const Command& command, const Arguments& arguments, DeskControl& control);
int RunWindows(const Command& command, const Arguments& arguments, DeskControl& control);
int RunScreen(const Command& command, const Arguments& arguments, DeskControl& control);
int RunWorkspace(const Command& command, const Arguments& arguments, DeskControl& control);
int RunDesktopColor(const Command& command, const Arguments& arguments, DeskControl& control);
int RunBackground(const Command& command, const Arguments& arguments, DeskControl& control);
// move, press, release, click and drag.
int RunPointer(const Command& command, const Arguments& arguments, DeskControl& control);
int RunType(const Command& command, const Arguments& arguments, DeskControl& control);
int RunKey(const Command& command, const Arguments& arguments, DeskControl& control);
int RunInfo(const Command& command, const Arguments& arguments, DeskControl& control);
int RunSync(const Command& command, const Arguments& arguments, DeskControl& control);

#endif  // COMMAND_RUNNERS_H

// deskctl: drives and inspects the display server of a desknote session.
// Every command is a row of CommandTable.cpp.
#include "CommandTable.h"

#include <stdio.h>

#include <string>

int main(int argc, char** argv)
{
	if (argc < 2)
		return Usage(NULL, "no command given");
	std::string name = argv[1];
	if (name == "--help" || name == "-h" || name == "help") {
		PrintHelp(stdout);
		return 0;
	}
	if (name == "--version") {
		printf("deskctl %s\n", DESKNOTE_VERSION);
		return 0;
	}
	const Command* command = FindCommand(name);
	if (command == NULL)
		return Usage(NULL, "unknown command \"" + name + "\"");
	return command->run(*command, argc - 2, argv + 2);
}

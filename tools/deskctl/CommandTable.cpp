#include "CommandTable.h"

#include "CommandRunners.h"
#include "SessionCommand.h"

#include <string.h>

static const char* kButtonNote =
	"        B is primary, secondary, tertiary or a button mask (1, 2, 4)\n";

static const Command kCommands[] = {
	{"screenshot", "screenshot FILE.png [--rect L,T,R,B]",
		"        writes the screen of the current workspace (or the rectangle, edges\n"
		"        included, which must lie inside the screen) to a PNG file\n",
		"rect", false, RunWithArguments<RunScreenshot>},
	{"windows", "windows",
		"        lists the windows from the bottom up: id, team, frame, workspace\n"
		"        mask, flags (h hidden, a active) and title\n",
		"", false, RunWithoutArguments<RunWindows>},
	{"screen", "screen",
		"        prints the screen's frame, the current workspace and their count\n", "", false,
		RunWithoutArguments<RunScreen>},
	{"workspace", "workspace [N]",
		"        prints the current workspace, or switches to workspace N (0 to 31)\n", "",
		false, RunWithArguments<RunWorkspace>},
	{"desktop-color", "desktop-color [--workspace N] [R G B | #RRGGBB] [--session]",
		"        prints a workspace's desktop colour (default: the current one), or\n"
		"        sets it; --session does not keep it in the server's settings\n",
		"workspace", true, RunWithArguments<RunDesktopColor>},
	{"background", "background [--workspace N] [FILE [--mode M] [--offset X,Y] | none]",
		"        prints a workspace's Desktop background image (default: the current\n"
		"        workspace), or sets it (a PNG or JPEG file; M is origin, placed at\n"
		"        --offset, centered (the default), scaled or tiled), or removes it\n"
		"        (none); the desktop host repaints\n",
		"workspace mode offset", false, RunWithArguments<RunBackground>},
	{"move", "move X Y", "        moves the pointer\n", "", false,
		RunWithArguments<RunPointer>},
	{"press", "press X Y [--button B]", "        presses a button at X Y\n", "button", false,
		RunWithArguments<RunPointer>},
	{"release", "release X Y [--button B]", "        releases a button at X Y\n", "button",
		false, RunWithArguments<RunPointer>},
	{"click", "click X Y [--button B] [--clicks N]",
		"        N presses and releases (N = 2 is a double click)\n", "button clicks", false,
		RunWithArguments<RunPointer>},
	{"drag", "drag X1 Y1 X2 Y2 [--button B] [--steps N]",
		"        presses at the first point, moves in N steps, releases at the second\n",
		"button steps", false, RunWithArguments<RunPointer>},
	{"type", "type TEXT", "        types the UTF-8 text, one key press per character\n", "",
		false, RunWithArguments<RunType>},
	{"key", "key KEY",
		"        presses and releases a key, with modifiers: Enter, Tab, Backspace,\n"
		"        Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown, Escape,\n"
		"        Insert, Space, F1 ... F12 or one character, after modifiers joined\n"
		"        by '+' (shift, ctrl, alt, super, menu): key ctrl+alt+Right\n",
		"", false, RunWithArguments<RunKey>},
	{"info", "info",
		"        prints the server's counters (frames composed, pixels, clients)\n", "", false,
		RunWithoutArguments<RunInfo>},
	{"sync", "sync", "        waits until the server has handled everything and composed\n", "",
		false, RunWithoutArguments<RunSync>},
	{"session", "session install|uninstall|start|stop|run|creator",
		"        install: the user units and the autostart entry that start the\n"
		"        session (the display server, then the desktop host) at login, for\n"
		"        the programs beside this deskctl; uninstall removes them; start and\n"
		"        stop the session now (through the user manager when one runs);\n"
		"        run: the session in the foreground, each program started again\n"
		"        when it fails (at most 5 starts a minute), until SIGTERM or Ctrl+C;\n"
		"        creator: start, then the creator (the menu entry's command)\n",
		"", false, RunSessionCommand},
};

static const char* kIntroduction =
	"Usage: deskctl COMMAND [ARGUMENTS]\n"
	"\n"
	"Drives the display server of the session ($DESKNOTE_DISPLAY, else\n"
	"<runtime directory>/display). Coordinates are screen pixels; workspaces\n"
	"are numbered from 0, as current_workspace() numbers them.\n"
	"\n"
	"Commands:\n";

static const char* kExitStatus =
	"\n"
	"Exit status: 0 on success, 1 when the server refuses or is not running,\n"
	"2 for a bad command line.\n";

bool Command::TakesOption(const char* option) const
{
	size_t length = strlen(option);
	for (const char* at = strstr(options, option); at != NULL; at = strstr(at + 1, option)) {
		if ((at == options || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
			return true;
	}
	return false;
}

const Command* FindCommand(const std::string& name)
{
	for (const Command& command : kCommands) {
		if (name == command.name)
			return &command;
	}
	return NULL;
}

static bool TakesButton(const Command& command)
{
	return command.TakesOption("button");
}

void PrintHelp(FILE* out)
{
	fputs(kIntroduction, out);
	for (const Command& command : kCommands)
		fprintf(out, "  %s\n%s", command.synopsis, command.description);
	fprintf(out,
		"\n  B is primary, secondary, tertiary or a button mask (1, 2, 4).\n\n"
		"  --help       this text\n"
		"  --version    the release of this program\n%s",
		kExitStatus);
}

int Usage(const Command* command, const std::string& problem)
{
	fprintf(stderr, "deskctl: %s\n", problem.c_str());
	if (command == NULL) {
		fputs("usage: deskctl COMMAND [ARGUMENTS] (deskctl --help lists the commands)\n",
			stderr);
	} else {
		fprintf(stderr, "usage: deskctl %s\n%s%s", command->synopsis, command->description,
			TakesButton(*command) ? kButtonNote : "");
	}
	return 2;
}

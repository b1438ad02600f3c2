// deskctl: drives and inspects the display server of a desknote session.
#include "BackgroundCommand.h"
#include "DeskControl.h"
#include "ParseNumber.h"
#include "SessionCommand.h"

#include <Message.h>
#include <ServerProtocol.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>


static const char* kUsage =
	"Usage: deskctl COMMAND [ARGUMENTS]\n"
	"\n"
	"Drives the display server of the session ($DESKNOTE_DISPLAY, else\n"
	"<runtime directory>/display). Coordinates are screen pixels; workspaces\n"
	"are numbered from 0, as current_workspace() numbers them.\n"
	"\n"
	"Commands:\n"
	"  screenshot FILE.png [--rect L,T,R,B]\n"
	"        writes the screen of the current workspace (or the rectangle, edges\n"
	"        included, which must lie inside the screen) to a PNG file\n"
	"  windows\n"
	"        lists the windows from the bottom up: id, team, frame, workspace\n"
	"        mask, flags (h hidden, a active) and title\n"
	"  screen\n"
	"        prints the screen's frame, the current workspace and their count\n"
	"  workspace [N]\n"
	"        prints the current workspace, or switches to workspace N\n"
	"  desktop-color [--workspace N] [R G B | #RRGGBB] [--session]\n"
	"        prints a workspace's desktop colour (default: the current one), or\n"
	"        sets it; --session does not keep it in the server's settings\n"
	"  background [--workspace N] [FILE [--mode M] [--offset X,Y] | none]\n"
	"        prints a workspace's Desktop background image (default: the current\n"
	"        workspace), or sets it (a PNG or JPEG file; M is origin, placed at\n"
	"        --offset, centered (the default), scaled or tiled), or removes it\n"
	"        (none); the desktop host repaints\n"
	"  move X Y\n"
	"        moves the pointer\n"
	"  press X Y [--button B]      presses a button at X Y\n"
	"  release X Y [--button B]    releases it\n"
	"  click X Y [--button B] [--clicks N]\n"
	"        N presses and releases (N = 2 is a double click)\n"
	"  drag X1 Y1 X2 Y2 [--button B] [--steps N]\n"
	"        presses at the first point, moves in N steps, releases at the second\n"
	"  type TEXT\n"
	"        types the UTF-8 text, one key press per character\n"
	"  key KEY\n"
	"        presses and releases a key, with modifiers: Enter, Tab, Backspace,\n"
	"        Delete, Left, Right, Up, Down, Home, End, PageUp, PageDown, Escape,\n"
	"        Insert, Space, F1 ... F12 or one character, after modifiers joined\n"
	"        by '+' (shift, ctrl, alt, super, menu): key ctrl+alt+Right\n"
	"  info\n"
	"        prints the server's counters (frames composed, pixels, clients)\n"
	"  sync\n"
	"        waits until the server has handled everything and composed\n"
	"\n"
	"  B is primary, secondary, tertiary or a button mask (1, 2, 4).\n"
	"\n"
	"  session install|uninstall|start|stop\n"
	"        install: the user units and the autostart entry that start the\n"
	"        session (the display server, then the desktop host) at login, for\n"
	"        the programs beside this deskctl; uninstall removes them; start and\n"
	"        stop the session now (through the user manager when one runs)\n"
	"  --help, --version\n"
	"        this text; the release of this program\n"
	"\n"
	"Exit status: 0 on success, 1 when the server refuses or is not running,\n"
	"2 for a bad command line.\n";


static int
Usage(const char* problem)
{
	fprintf(stderr, "deskctl: %s\n\n%s", problem, kUsage);
	return 2;
}


static bool
ParseButton(const char* text, int32* buttons)
{
	if (strcasecmp(text, "primary") == 0 || strcasecmp(text, "left") == 0)
		*buttons = DS_PRIMARY_MOUSE_BUTTON;
	else if (strcasecmp(text, "secondary") == 0 || strcasecmp(text, "right") == 0)
		*buttons = DS_SECONDARY_MOUSE_BUTTON;
	else if (strcasecmp(text, "tertiary") == 0 || strcasecmp(text, "middle") == 0)
		*buttons = DS_TERTIARY_MOUSE_BUTTON;
	else
		return ParseInt(text, 1, 7, buttons);
	return true;
}


static bool
ParseRect(const char* text, BRect* rect)
{
	float values[4];
	std::string copy = text;
	size_t start = 0;
	for (int i = 0; i < 4; i++) {
		size_t end = copy.find(',', start);
		if ((end == std::string::npos) != (i == 3))
			return false;
		std::string part = copy.substr(start, end == std::string::npos ? std::string::npos
			: end - start);
		if (!ParseFloat(part.c_str(), &values[i]))
			return false;
		start = end + 1;
	}
	*rect = BRect(values[0], values[1], values[2], values[3]);
	return rect->IsValid();
}


static bool
ParseColor(const std::vector<std::string>& words, rgb_color* color)
{
	if (words.size() == 1 && words[0].size() == 7 && words[0][0] == '#') {
		char* end;
		unsigned long value = strtoul(words[0].c_str() + 1, &end, 16);
		if (*end != '\0')
			return false;
		*color = make_color((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
		return true;
	}
	if (words.size() != 3)
		return false;
	int32 parts[3];
	for (int i = 0; i < 3; i++) {
		if (!ParseInt(words[i].c_str(), 0, 255, &parts[i]))
			return false;
	}
	*color = make_color(parts[0], parts[1], parts[2]);
	return true;
}


// Splits the arguments into plain words and --options with a value.
struct Arguments {
	std::vector<std::string> words;
	std::vector<std::pair<std::string, std::string>> options;
	bool session = false;

	const char* Option(const char* name) const
	{
		for (const auto& option : options) {
			if (option.first == name)
				return option.second.c_str();
		}
		return NULL;
	}
};


static bool
SplitArguments(int argc, char** argv, Arguments* arguments, std::string* problem)
{
	for (int i = 2; i < argc; i++) {
		const char* argument = argv[i];
		if (strcmp(argument, "--session") == 0) {
			arguments->session = true;
			continue;
		}
		if (strncmp(argument, "--", 2) == 0 && argument[2] != '\0') {
			const char* name = argument + 2;
			if (strcmp(name, "rect") != 0 && strcmp(name, "button") != 0
				&& strcmp(name, "clicks") != 0 && strcmp(name, "steps") != 0
				&& strcmp(name, "workspace") != 0 && strcmp(name, "mode") != 0
				&& strcmp(name, "offset") != 0) {
				*problem = std::string("unknown option ") + argument;
				return false;
			}
			if (i + 1 >= argc) {
				*problem = std::string(argument) + " needs a value";
				return false;
			}
			arguments->options.push_back({name, argv[++i]});
			continue;
		}
		arguments->words.push_back(argument);
	}
	return true;
}


static int
Fail(const char* what, status_t status)
{
	fprintf(stderr, "deskctl: %s: %s\n", what, strerror(status));
	return 1;
}


static bool
ReadPoints(const Arguments& arguments, size_t count, BPoint* points)
{
	if (arguments.words.size() != count * 2)
		return false;
	for (size_t i = 0; i < count; i++) {
		if (!ParseFloat(arguments.words[i * 2].c_str(), &points[i].x)
			|| !ParseFloat(arguments.words[i * 2 + 1].c_str(), &points[i].y))
			return false;
	}
	return true;
}


int
main(int argc, char** argv)
{
	if (argc < 2)
		return Usage("no command given");
	std::string command = argv[1];
	if (command == "--help" || command == "-h" || command == "help") {
		fputs(kUsage, stdout);
		return 0;
	}
	if (command == "--version") {
		printf("deskctl %s\n", DESKNOTE_VERSION);
		return 0;
	}
	if (command == "session")
		return RunSessionCommand(argc - 2, argv + 2);
	Arguments arguments;
	std::string problem;
	if (!SplitArguments(argc, argv, &arguments, &problem))
		return Usage(problem.c_str());

	static const char* kCommands[] = {"screenshot", "windows", "screen", "workspace",
		"desktop-color", "move", "press", "release", "click", "drag", "type", "key", "info",
		"sync", "background"};
	bool known = false;
	for (const char* name : kCommands)
		known |= command == name;
	if (!known)
		return Usage(("unknown command \"" + command + "\"").c_str());

	int32 buttons = DS_PRIMARY_MOUSE_BUTTON;
	if (const char* button = arguments.Option("button")) {
		if (!ParseButton(button, &buttons))
			return Usage("--button takes primary, secondary, tertiary or 1 to 7");
	}

	DeskControl control;
	status_t status = control.Connect();
	if (status != B_OK) {
		fprintf(stderr, "deskctl: no display server is running at %s (%s)\n",
			DeskControl::DefaultPath().c_str(), strerror(status));
		return 1;
	}

	if (command == "screenshot") {
		if (arguments.words.size() != 1)
			return Usage("screenshot takes one file name");
		BRect rect;
		const char* rectText = arguments.Option("rect");
		if (rectText != NULL && !ParseRect(rectText, &rect))
			return Usage("--rect takes L,T,R,B with L <= R and T <= B");
		status = control.Screenshot(arguments.words[0], rectText != NULL ? &rect : NULL);
		if (status == B_BAD_VALUE)
			return Fail("the rectangle does not lie inside the screen", status);
		if (status != B_OK)
			return Fail("screenshot failed", status);
		return 0;
	}
	if (command == "windows") {
		std::vector<WindowInfo> windows;
		status = control.ListWindows(&windows);
		if (status != B_OK)
			return Fail("cannot list the windows", status);
		for (const WindowInfo& window : windows) {
			printf("%d\tteam %d\t(%g, %g, %g, %g)\tworkspaces 0x%08x\t%s%s\t%s\n",
				(int)window.id, (int)window.team, window.frame.left, window.frame.top,
				window.frame.right, window.frame.bottom, (unsigned)window.workspaces,
				window.hidden ? "h" : "-", window.active ? "a" : "-", window.title.c_str());
		}
		return 0;
	}
	if (command == "screen") {
		BRect frame;
		int32 workspace, count;
		status = control.ScreenFrame(&frame);
		if (status == B_OK)
			status = control.CurrentWorkspace(&workspace, &count);
		if (status != B_OK)
			return Fail("cannot read the screen", status);
		printf("frame (%g, %g, %g, %g)\nworkspace %d of %d\n", frame.left, frame.top,
			frame.right, frame.bottom, (int)workspace, (int)count);
		return 0;
	}
	if (command == "workspace") {
		if (arguments.words.empty()) {
			int32 workspace;
			status = control.CurrentWorkspace(&workspace);
			if (status != B_OK)
				return Fail("cannot read the workspace", status);
			printf("%d\n", (int)workspace);
			return 0;
		}
		int32 workspace;
		if (arguments.words.size() != 1
			|| !ParseInt(arguments.words[0].c_str(), 0, DS_WORKSPACE_COUNT - 1, &workspace))
			return Usage("workspace takes a number from 0 to 31");
		status = control.ActivateWorkspace(workspace);
		return status == B_OK ? 0 : Fail("cannot switch the workspace", status);
	}
	if (command == "desktop-color" || command == "background") {
		int32 workspace;
		if (const char* text = arguments.Option("workspace")) {
			if (!ParseInt(text, 0, DS_WORKSPACE_COUNT - 1, &workspace))
				return Usage("--workspace takes a number from 0 to 31");
		} else if ((status = control.CurrentWorkspace(&workspace)) != B_OK)
			return Fail("cannot read the workspace", status);
		if (command == "background") {
			int result = RunBackgroundCommand(workspace, arguments.words,
				arguments.Option("mode"), arguments.Option("offset"), &problem);
			return result < 0 ? Usage(problem.c_str()) : result;
		}
		if (arguments.words.empty()) {
			rgb_color color;
			status = control.DesktopColor(workspace, &color);
			if (status != B_OK)
				return Fail("cannot read the desktop colour", status);
			printf("%d %d %d\n", color.red, color.green, color.blue);
			return 0;
		}
		rgb_color color;
		if (!ParseColor(arguments.words, &color))
			return Usage("desktop-color takes R G B (0 to 255) or #RRGGBB");
		status = control.SetDesktopColor(workspace, color, !arguments.session);
		if (status != B_OK)
			return Fail("cannot set the desktop colour", status);
		TellDesktopToRepaint();
		return 0;
	}
	if (command == "move" || command == "press" || command == "release"
		|| command == "click") {
		BPoint where;
		if (!ReadPoints(arguments, 1, &where))
			return Usage((command + " takes X Y").c_str());
		int32 clicks = 1;
		if (const char* text = arguments.Option("clicks")) {
			if (!ParseInt(text, 1, 100, &clicks))
				return Usage("--clicks takes a number from 1 to 100");
		}
		if (command == "move")
			status = control.MovePointer(where);
		else if (command == "press")
			status = control.PressButtons(where, buttons);
		else if (command == "release")
			status = control.ReleaseButtons(where, buttons);
		else
			status = control.Click(where, buttons, clicks);
		return status == B_OK ? 0 : Fail(("cannot " + command).c_str(), status);
	}
	if (command == "drag") {
		BPoint points[2];
		if (!ReadPoints(arguments, 2, points))
			return Usage("drag takes X1 Y1 X2 Y2");
		int32 steps = 10;
		if (const char* text = arguments.Option("steps")) {
			if (!ParseInt(text, 1, 10000, &steps))
				return Usage("--steps takes a number from 1 to 10000");
		}
		status = control.Drag(points[0], points[1], steps, buttons);
		return status == B_OK ? 0 : Fail("cannot drag", status);
	}
	if (command == "type") {
		if (arguments.words.size() != 1)
			return Usage("type takes one argument (quote it)");
		status = control.TypeText(arguments.words[0].c_str());
		if (status == B_BAD_VALUE)
			return Usage("the text is not UTF-8");
		return status == B_OK ? 0 : Fail("cannot type", status);
	}
	if (command == "key") {
		if (arguments.words.size() != 1)
			return Usage("key takes one key, such as Enter or ctrl+alt+Right");
		int32 key, rawChar, modifiers;
		std::string bytes;
		if (DeskControl::ParseKey(arguments.words[0].c_str(), &key, &bytes, &rawChar,
				&modifiers) != B_OK)
			return Usage(("unknown key \"" + arguments.words[0] + "\"").c_str());
		status = control.PressKey(arguments.words[0].c_str());
		return status == B_OK ? 0 : Fail("cannot press the key", status);
	}
	if (command == "info") {
		BMessage info;
		status = control.Info(&info);
		if (status != B_OK)
			return Fail("cannot read the counters", status);
		printf("backend %s\nframes %lld\npixels %lld\nclients %d\nwindows %d\n",
			info.FindString(DS_BACKEND), (long long)info.FindInt64(DS_FRAMES),
			(long long)info.FindInt64(DS_PIXELS), (int)info.FindInt32(DS_CLIENTS),
			(int)info.FindInt32(DS_WINDOWS));
		return 0;
	}
	status = control.Sync();
	return status == B_OK ? 0 : Fail("cannot sync", status);
}

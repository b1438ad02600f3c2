#include "CommandRunners.h"

#include "BackgroundCommand.h"
#include "ParseNumber.h"

#include <Message.h>
#include <ServerProtocol.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <vector>

static bool ParseButton(const char* text, int32* buttons)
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

static bool ParseRect(const char* text, BRect* rect)
{
	float values[4];
	std::string copy = text;
	size_t start = 0;
	for (int i = 0; i < 4; i++) {
		size_t end = copy.find(',', start);
		if ((end == std::string::npos) != (i == 3))
			return false;
		std::string part = copy.substr(start,
			end == std::string::npos ? std::string::npos : end - start);
		if (!ParseFloat(part.c_str(), &values[i]))
			return false;
		start = end + 1;
	}
	*rect = BRect(values[0], values[1], values[2], values[3]);
	return rect->IsValid();
}

static bool ParseColor(const std::vector<std::string>& words, rgb_color* color)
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

const char* Arguments::Option(const char* name) const
{
	for (const auto& option : options) {
		if (option.first == name)
			return option.second.c_str();
	}
	return NULL;
}

bool SplitArguments(int argc, char** argv, const Command& command, Arguments* arguments,
	std::string* problem)
{
	for (int i = 0; i < argc; i++) {
		const char* argument = argv[i];
		if (strcmp(argument, "--session") == 0 && command.session) {
			arguments->session = true;
			continue;
		}
		if (strncmp(argument, "--", 2) == 0 && argument[2] != '\0') {
			const char* name = argument + 2;
			if (!command.TakesOption(name)) {
				*problem = std::string(command.name) + " takes no option " + argument;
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

static int Fail(const char* what, status_t status)
{
	fprintf(stderr, "deskctl: %s: %s\n", what, strerror(status));
	return 1;
}

static bool ReadPoints(const Arguments& arguments, size_t count, BPoint* points)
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

// Connects to the session's server; false after saying why.
static bool Connect(DeskControl& control)
{
	status_t status = control.Connect();
	if (status == B_OK)
		return true;
	fprintf(stderr, "deskctl: no display server is running at %s (%s)\n",
		DeskControl::DefaultPath().c_str(), strerror(status));
	return false;
}

// Splits the arguments: 0, or the usage's exit status after printing it.
static int ReadArguments(const Command& command, int argc, char** argv, Arguments* arguments)
{
	std::string problem;
	return SplitArguments(argc, argv, command, arguments, &problem) ? 0
																	: Usage(&command, problem);
}

int RunSplit(const Command& command, int argc, char** argv, CommandRunner run)
{
	Arguments arguments;
	if (int status = ReadArguments(command, argc, argv, &arguments))
		return status;
	DeskControl control;
	return run(command, arguments, control);
}

int RunQuery(const Command& command, int argc, char** argv, QueryRunner run)
{
	Arguments arguments;
	if (int status = ReadArguments(command, argc, argv, &arguments))
		return status;
	if (!arguments.words.empty())
		return Usage(&command, std::string(command.name) + " takes no arguments");
	DeskControl control;
	if (!Connect(control))
		return 1;
	return run(control);
}

int RunScreenshot(const Command& help, const Arguments& arguments, DeskControl& control)
{
	if (arguments.words.size() != 1)
		return Usage(&help, "screenshot takes one file name");
	BRect rect;
	const char* rectText = arguments.Option("rect");
	if (rectText != NULL && !ParseRect(rectText, &rect))
		return Usage(&help, "--rect takes L,T,R,B with L <= R and T <= B");
	if (!Connect(control))
		return 1;
	status_t status = control.Screenshot(arguments.words[0], rectText != NULL ? &rect : NULL);
	if (status == B_BAD_VALUE)
		return Fail("the rectangle does not lie inside the screen", status);
	if (status != B_OK)
		return Fail("screenshot failed", status);
	return 0;
}

int RunWindows(DeskControl& control)
{
	std::vector<WindowInfo> windows;
	status_t status = control.ListWindows(&windows);
	if (status != B_OK)
		return Fail("cannot list the windows", status);
	for (const WindowInfo& window : windows) {
		printf("%d\tteam %d\t(%g, %g, %g, %g)\tworkspaces 0x%08x\t%s%s\t%s\n", (int)window.id,
			(int)window.team, window.frame.left, window.frame.top, window.frame.right,
			window.frame.bottom, (unsigned)window.workspaces, window.hidden ? "h" : "-",
			window.active ? "a" : "-", window.title.c_str());
	}
	return 0;
}

int RunScreen(DeskControl& control)
{
	BRect frame;
	int32 workspace, count;
	status_t status = control.ScreenFrame(&frame);
	if (status == B_OK)
		status = control.CurrentWorkspace(&workspace, &count);
	if (status != B_OK)
		return Fail("cannot read the screen", status);
	printf("frame (%g, %g, %g, %g)\nworkspace %d of %d\n", frame.left, frame.top, frame.right,
		frame.bottom, (int)workspace, (int)count);
	return 0;
}

int RunWorkspace(const Command& help, const Arguments& arguments, DeskControl& control)
{
	int32 workspace;
	if (arguments.words.size() > 1
		|| (arguments.words.size() == 1
			&& !ParseInt(arguments.words[0].c_str(), 0, DS_WORKSPACE_COUNT - 1, &workspace)))
		return Usage(&help, "workspace takes a number from 0 to 31");
	if (!Connect(control))
		return 1;
	if (arguments.words.empty()) {
		status_t status = control.CurrentWorkspace(&workspace);
		if (status != B_OK)
			return Fail("cannot read the workspace", status);
		printf("%d\n", (int)workspace);
		return 0;
	}
	status_t status = control.ActivateWorkspace(workspace);
	return status == B_OK ? 0 : Fail("cannot switch the workspace", status);
}

// The workspace that --workspace names, or -1 for the current one; false for
// a bad value.
static bool ReadWorkspaceOption(const Arguments& arguments, int32* workspace)
{
	*workspace = -1;
	const char* text = arguments.Option("workspace");
	return text == NULL || ParseInt(text, 0, DS_WORKSPACE_COUNT - 1, workspace);
}

// Connects, and finds the current workspace when *workspace is -1. The exit
// status: 0, or 1 after saying why.
static int ConnectForWorkspace(DeskControl& control, int32* workspace)
{
	if (!Connect(control))
		return 1;
	if (*workspace >= 0)
		return 0;
	status_t status = control.CurrentWorkspace(workspace);
	return status == B_OK ? 0 : Fail("cannot read the workspace", status);
}

int RunDesktopColor(const Command& help, const Arguments& arguments, DeskControl& control)
{
	int32 workspace;
	if (!ReadWorkspaceOption(arguments, &workspace))
		return Usage(&help, "--workspace takes a number from 0 to 31");
	rgb_color color;
	bool setting = !arguments.words.empty();
	if (setting && !ParseColor(arguments.words, &color))
		return Usage(&help, "desktop-color takes R G B (0 to 255) or #RRGGBB");
	if (int result = ConnectForWorkspace(control, &workspace))
		return result;
	if (!setting) {
		status_t status = control.DesktopColor(workspace, &color);
		if (status != B_OK)
			return Fail("cannot read the desktop colour", status);
		printf("%d %d %d\n", color.red, color.green, color.blue);
		return 0;
	}
	status_t status = control.SetDesktopColor(workspace, color, !arguments.session);
	if (status != B_OK)
		return Fail("cannot set the desktop colour", status);
	TellDesktopToRepaint();
	return 0;
}

int RunBackground(const Command& help, const Arguments& arguments, DeskControl& control)
{
	int32 workspace;
	if (!ReadWorkspaceOption(arguments, &workspace))
		return Usage(&help, "--workspace takes a number from 0 to 31");
	std::string problem;
	int result = RunBackgroundCommand(
		arguments.words, arguments.Option("mode"), arguments.Option("offset"),
		[&](int32* current) {
		*current = workspace;
		return ConnectForWorkspace(control, current);
		},
		&problem);
	return result < 0 ? Usage(&help, problem) : result;
}

int RunPointer(const Command& help, const Arguments& arguments, DeskControl& control)
{
	std::string command = help.name;
	int32 buttons = DS_PRIMARY_MOUSE_BUTTON;
	if (const char* button = arguments.Option("button")) {
		if (!ParseButton(button, &buttons))
			return Usage(&help, "--button takes primary, secondary, tertiary or 1 to 7");
	}
	if (command == "drag") {
		BPoint points[2];
		if (!ReadPoints(arguments, 2, points))
			return Usage(&help, "drag takes X1 Y1 X2 Y2");
		int32 steps = 10;
		if (const char* text = arguments.Option("steps")) {
			if (!ParseInt(text, 1, 10000, &steps))
				return Usage(&help, "--steps takes a number from 1 to 10000");
		}
		if (!Connect(control))
			return 1;
		status_t status = control.Drag(points[0], points[1], steps, buttons);
		return status == B_OK ? 0 : Fail("cannot drag", status);
	}

	BPoint where;
	if (!ReadPoints(arguments, 1, &where))
		return Usage(&help, command + " takes X Y");
	int32 clicks = 1;
	if (const char* text = arguments.Option("clicks")) {
		if (!ParseInt(text, 1, 100, &clicks))
			return Usage(&help, "--clicks takes a number from 1 to 100");
	}
	if (!Connect(control))
		return 1;
	status_t status;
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

int RunType(const Command& help, const Arguments& arguments, DeskControl& control)
{
	if (arguments.words.size() != 1)
		return Usage(&help, "type takes one argument (quote it)");
	if (!Connect(control))
		return 1;
	status_t status = control.TypeText(arguments.words[0].c_str());
	if (status == B_BAD_VALUE)
		return Usage(&help, "the text is not UTF-8");
	return status == B_OK ? 0 : Fail("cannot type", status);
}

int RunKey(const Command& help, const Arguments& arguments, DeskControl& control)
{
	if (arguments.words.size() != 1)
		return Usage(&help, "key takes one key, such as Enter or ctrl+alt+Right");
	int32 key, rawChar, modifiers;
	std::string bytes;
	if (DeskControl::ParseKey(arguments.words[0].c_str(), &key, &bytes, &rawChar, &modifiers)
		!= B_OK)
		return Usage(&help, "unknown key \"" + arguments.words[0] + "\"");
	if (!Connect(control))
		return 1;
	status_t status = control.PressKey(arguments.words[0].c_str());
	return status == B_OK ? 0 : Fail("cannot press the key", status);
}

int RunInfo(DeskControl& control)
{
	BMessage info;
	status_t status = control.Info(&info);
	if (status != B_OK)
		return Fail("cannot read the counters", status);
	printf("backend %s\nframes %lld\npixels %lld\nclients %d\nwindows %d\n",
		info.FindString(DS_BACKEND), (long long)info.FindInt64(DS_FRAMES),
		(long long)info.FindInt64(DS_PIXELS), (int)info.FindInt32(DS_CLIENTS),
		(int)info.FindInt32(DS_WINDOWS));
	return 0;
}

int RunSync(DeskControl& control)
{
	status_t status = control.Sync();
	return status == B_OK ? 0 : Fail("cannot sync", status);
}

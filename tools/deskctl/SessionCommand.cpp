// deskctl session: the user's units and autostart entry, and starting and
// stopping the session with or without a user manager (SessionCommand.h).

#include "SessionCommand.h"

#include "CommandTable.h"
#include "DeskControl.h"
#include "SessionProcesses.h"
#include "SessionSupervisor.h"

#include <AtomicFile.h>
#include <Roster.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const kDisplayUnit = "desknote-display.service";
const char* const kDesktopUnit = "desknote-desktop.service";
const char* const kAutostartEntry = "desknote-session.desktop";
const char* const kDesktopSignature = "application/x-vnd.Be-TRAK";
// What the display's environment is made of, for a user manager that
// started before the desktop did.
const char* const kSessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
	"XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "DESKNOTE_RUNTIME_DIR"};
// systemctl's status for a unit it does not know.
const int kUnitNotFound = 5;

int Fail(const std::string& why)
{
	fprintf(stderr, "deskctl: %s\n", why.c_str());
	return 1;
}

// The folder of this deskctl, where its fellow programs lie.
bool ProgramDirectory(std::string* directory)
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return false;
	path[length] = '\0';
	char* slash = strrchr(path, '/');
	if (slash == NULL)
		return false;
	*slash = '\0';
	*directory = path;
	return true;
}

std::string ConfigHome()
{
	const char* config = getenv("XDG_CONFIG_HOME");
	if (config != NULL && config[0] == '/')
		return config;
	const char* home = getenv("HOME");
	return std::string(home != NULL ? home : "") + "/.config";
}

// mkdir -p; folders it makes are the user's alone.
bool MakeDirectories(const std::string& path)
{
	std::string made;
	std::stringstream parts(path);
	std::string part;
	while (std::getline(parts, part, '/')) {
		if (part.empty())
			continue;
		made += "/" + part;
		if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
			return false;
	}
	return true;
}

bool ReadFile(const std::string& path, std::string* content)
{
	std::ifstream file(path, std::ios::binary);
	if (!file)
		return false;
	std::stringstream text;
	text << file.rdbuf();
	*content = text.str();
	return true;
}

// Writes content whole (AtomicFile.h), so that a reader never sees half
// of it.
bool WriteFile(const std::string& path, const std::string& content)
{
	return BPrivate::ReplaceFile(path.c_str(), content.data(), content.size(), 0644) == B_OK;
}

// The user manager listens on $XDG_RUNTIME_DIR/systemd/private.
bool UserManagerRuns()
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == NULL || runtime[0] != '/')
		return false;
	struct stat status;
	std::string socket = std::string(runtime) + "/systemd/private";
	return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

int Systemctl(const std::vector<std::string>& arguments)
{
	std::vector<std::string> command = {"systemctl", "--user"};
	command.insert(command.end(), arguments.begin(), arguments.end());
	return RunAndWait(command);
}

struct SessionFile {
	const char* templateName;
	std::string folder;
	const char* name;
};

std::vector<SessionFile> SessionFiles()
{
	std::string config = ConfigHome();
	return {
		{"desknote-display.service.in", config + "/systemd/user", kDisplayUnit},
		{"desknote-desktop.service.in", config + "/systemd/user", kDesktopUnit},
		{"desknote-autostart.desktop.in", config + "/autostart", kAutostartEntry},
	};
}

int Install()
{
	std::string programs;
	if (!ProgramDirectory(&programs))
		return Fail("cannot tell where this deskctl lies");
	for (const char* program : {"display_server", "desktop_host", "desknote"}) {
		if (access((programs + "/" + program).c_str(), X_OK) != 0)
			return Fail(programs + "/" + program + " is missing: the session needs it");
	}
	std::string templates = programs + "/../share/desknote/session";
	for (const SessionFile& file : SessionFiles()) {
		std::string content;
		if (!ReadFile(templates + "/" + file.templateName, &content))
			return Fail("cannot read " + templates + "/" + file.templateName);
		for (size_t at; (at = content.find("@BINDIR@")) != std::string::npos;)
			content.replace(at, 8, programs);
		std::string path = file.folder + "/" + file.name;
		if (!MakeDirectories(file.folder) || !WriteFile(path, content))
			return Fail("cannot write " + path + ": " + strerror(errno));
		printf("wrote %s\n", path.c_str());
	}
	if (!UserManagerRuns()) {
		printf("no user manager runs: the autostart entry starts the session at login\n");
		return 0;
	}
	if (Systemctl({"daemon-reload"}) != 0 || Systemctl({"enable", kDisplayUnit}) != 0)
		return Fail("the user manager did not take the units (see systemctl --user status)");
	printf("enabled %s: notes are on the desktop at the next login; "
		   "`deskctl session start` starts them now\n",
		kDisplayUnit);
	return 0;
}

int Uninstall()
{
	if (UserManagerRuns())
		Systemctl({"disable", "--now", kDisplayUnit});
	int status = 0;
	for (const SessionFile& file : SessionFiles()) {
		std::string path = file.folder + "/" + file.name;
		if (unlink(path.c_str()) == 0)
			printf("removed %s\n", path.c_str());
		else if (errno != ENOENT)
			status = Fail("cannot remove " + path + ": " + strerror(errno));
	}
	if (UserManagerRuns())
		Systemctl({"daemon-reload"});
	return status;
}

// The supervisor's wait for both programs, and a little more.
const int kSupervisorStartMilliseconds = 130000;
// How long a supervisor may take to stop both programs.
const int kSupervisorStopMilliseconds = 45000;

int Run()
{
	std::string programs;
	if (!ProgramDirectory(&programs))
		return Fail("cannot tell where this deskctl lies");
	SessionSupervisor supervisor(programs);
	return supervisor.Run();
}

int Start()
{
	if (UserManagerRuns()) {
		std::vector<std::string> import = {"import-environment"};
		for (const char* name : kSessionVariables) {
			if (getenv(name) != NULL)
				import.push_back(name);
		}
		if (import.size() > 1)
			Systemctl(import);
		int status = Systemctl({"start", kDisplayUnit});
		if (status == 0)
			return 0;
		if (status != kUnitNotFound)
			return Fail(std::string("the user manager could not start ") + kDisplayUnit);
		// Units that were never installed: the session runs on its own.
	}

	// A supervised session, or both programs started otherwise, runs.
	if (SessionSupervisor::Running() >= 0
		|| (DisplayServerProcess(DeskControl::DefaultPath()) > 0
			&& be_roster->IsRunning(kDesktopSignature))) {
		return 0;
	}
	std::string programs;
	if (!ProgramDirectory(&programs))
		return Fail("cannot tell where this deskctl lies");
	// `deskctl session run` in the background: it starts what is missing,
	// says it is ready once both run, and restarts a program that fails.
	std::string why;
	if (StartService({programs + "/deskctl", "session", "run"}, &why, NULL,
			kSupervisorStartMilliseconds)
		!= B_OK) {
		return Fail("the session did not start: " + why);
	}
	return 0;
}

// The desktop entry's command: the creator, in the session, which starts
// first when none runs.
int Creator()
{
	int status = Start();
	if (status != 0)
		return status;
	std::string programs;
	if (!ProgramDirectory(&programs))
		return Fail("cannot tell where this deskctl lies");
	std::string creator = programs + "/desknote";
	execl(creator.c_str(), creator.c_str(), (char*)NULL);
	return Fail("cannot run " + creator + ": " + strerror(errno));
}

int Stop()
{
	if (UserManagerRuns())
		Systemctl({"stop", kDesktopUnit, kDisplayUnit});
	// A supervised session: the supervisor stops the host, then the
	// server.
	bool stopped = false;
	std::string why;
	pid_t supervisor = SessionSupervisor::Running();
	if (supervisor > 0) {
		if (StopProcess(supervisor, &why, kSupervisorStopMilliseconds) != B_OK)
			return Fail("the session's supervisor did not stop: " + why);
		stopped = true;
	}
	// A session started otherwise, or what is left: the host first, so
	// that it saves its notes while the server still runs.
	team_id host = be_roster->TeamFor(kDesktopSignature);
	if (host > 0) {
		if (StopProcess(host, &why) != B_OK)
			return Fail("the desktop host did not stop: " + why);
		stopped = true;
	}
	pid_t server = DisplayServerProcess(DeskControl::DefaultPath());
	if (server > 0) {
		if (StopProcess(server, &why) != B_OK)
			return Fail("the display server did not stop: " + why);
		stopped = true;
	}
	if (!stopped && !UserManagerRuns())
		printf("no session runs\n");
	return 0;
}

}  // namespace

int RunSessionCommand(const Command& session, int argc, char** argv)
{
	std::string command = argc > 0 ? argv[0] : "";
	if (argc != 1)
		return Usage(&session,
			"session takes one of install, uninstall, start, stop, run, creator");
	if (command == "install")
		return Install();
	if (command == "uninstall")
		return Uninstall();
	if (command == "start")
		return Start();
	if (command == "stop")
		return Stop();
	if (command == "run")
		return Run();
	if (command == "creator")
		return Creator();
	return Usage(&session, "unknown session command \"" + command + "\"");
}

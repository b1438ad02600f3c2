// A real Wayland compositor for tests: sway on its headless backend with the
// pixman renderer, in a directory of its own, with one output of a chosen
// size and a solid background colour. sway refuses to run as root, so under
// root it runs as nobody (setpriv); root clients may still connect. grim
// takes the compositor's screenshots; wayland_test_input (a virtual
// pointer) and wtype (a virtual keyboard) give it input, since the headless
// seat has no devices of its own.
//
// Clients reach it through WAYLAND_DISPLAY, which Start() sets to the
// socket's full path (and puts back when the session goes). Every wait is
// bounded; the compositor and the input client are killed at the end.
#ifndef SWAY_SESSION_H
#define SWAY_SESSION_H

#include "PngImage.h"

#include <TestSession.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

// A child whose standard input is a pipe of ours and whose output goes to a
// file: the virtual pointer, driven a line at a time.
class PipedChild {
public:
	PipedChild() = default;
	PipedChild(const PipedChild&) = delete;
	PipedChild& operator=(const PipedChild&) = delete;
	~PipedChild() { Stop(); }

	bool Start(const std::string& program, const std::string& outputPath)
	{
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return false;
		fOutput = outputPath;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
		posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
			O_WRONLY | O_CREAT | O_TRUNC, 0600);
		char* argv[] = {const_cast<char*>(program.c_str()), NULL};
		int error = posix_spawn(&fPid, program.c_str(), &actions, NULL, argv, environ);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[0]);
		if (error != 0) {
			close(fds[1]);
			fPid = -1;
			return false;
		}
		fInput = fds[1];
		return true;
	}

	// Sends one command and waits (at most 10 s) for its "ok".
	bool Command(const std::string& line)
	{
		if (fInput < 0)
			return false;
		int before = Count("ok\n");
		std::string text = line + "\n";
		if (write(fInput, text.data(), text.size()) != (ssize_t)text.size())
			return false;
		return WaitUntil([&] { return Count("ok\n") > before || Count("error") > 0; })
			&& Count("error") == 0;
	}

	std::string Output() const { return ReadFile(fOutput); }
	int Count(const std::string& text) const
	{
		std::string output = Output();
		int count = 0;
		for (size_t at = output.find(text); at != std::string::npos;
			 at = output.find(text, at + 1))
			count++;
		return count;
	}

	void Stop()
	{
		if (fInput >= 0)
			close(fInput);
		fInput = -1;
		if (fPid > 0) {
			kill(fPid, SIGKILL);
			int status;
			waitpid(fPid, &status, 0);
		}
		fPid = -1;
	}

private:
	pid_t fPid = -1;
	int fInput = -1;
	std::string fOutput;
};

class SwaySession {
public:
	// directory: an existing folder the session may fill (a test's private
	// root). Nothing starts before Start().
	explicit SwaySession(const std::string& directory) : fDirectory(directory + "/sway") {}

	~SwaySession()
	{
		fPointer.Stop();
		fSway.Signal(SIGTERM);
		if (fSway.Wait(std::chrono::milliseconds(3000)) == -1)
			fSway.Kill();
		if (fSetDisplay) {
			if (fHadDisplay)
				setenv("WAYLAND_DISPLAY", fOldDisplay.c_str(), 1);
			else
				unsetenv("WAYLAND_DISPLAY");
			if (fHadSwaySocket)
				setenv("SWAYSOCK", fOldSwaySocket.c_str(), 1);
			else
				unsetenv("SWAYSOCK");
		}
	}

	// Why a compositor cannot run on this machine (sway or grim missing),
	// empty when it can.
	static std::string MissingTools()
	{
		for (const char* tool : {"sway", "swaymsg", "grim"}) {
			if (FindProgram(tool).empty()) {
				return std::string(tool)
					+ " is not installed (scripts/setup.sh installs "
					  "sway and grim)";
			}
		}
		return "";
	}

	// Starts sway with outputs of width x height in a row (HEADLESS-1 at
	// the left, gap pixels between two) and waits until it answers and
	// shows them; each is filled with the background colour (0xRRGGBB, by
	// swaybg) unless it is kNoBackground. False, with the reason in Error(),
	// when it does not come up. Clients find it through WAYLAND_DISPLAY, its
	// IPC through SWAYSOCK.
	bool Start(int width, int height, int64 background = kNoBackground, int outputs = 1,
		int gap = 0)
	{
		mkdir(fDirectory.c_str(), 0711);
		chmod(fDirectory.c_str(), 0711);
		std::string parent = fDirectory.substr(0, fDirectory.rfind('/'));
		chmod(parent.c_str(), 0711);
		std::string runtime = fDirectory + "/run";
		mkdir(runtime.c_str(), 0700);
		bool root = geteuid() == 0;
		if (root && chown(runtime.c_str(), kNobody, kNobody) != 0) {
			fError = "cannot give the compositor its runtime directory";
			return false;
		}
		char colour[32] = "";
		if (background != kNoBackground)
			snprintf(colour, sizeof(colour), " bg #%06x solid_color", (unsigned)background);
		std::string config = fDirectory + "/config";
		FILE* file = fopen(config.c_str(), "w");
		if (file == NULL) {
			fError = "cannot write the compositor's configuration";
			return false;
		}
		for (int output = 0; output < outputs; output++) {
			fprintf(file, "output HEADLESS-%d mode %dx%d position %d 0%s\n", output + 1, width,
				height, output * (width + gap), colour);
		}
		fprintf(file,
			"default_border none\n"
			"focus_follows_mouse no\n");
		fclose(file);
		chmod(config.c_str(), 0644);

		std::vector<std::string> arguments = {"-i", "PATH=/usr/local/bin:/usr/bin:/bin",
			"HOME=" + fDirectory, "XDG_RUNTIME_DIR=" + runtime, "WLR_BACKENDS=headless",
			"WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
			"WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs)};
		if (root) {
			arguments.insert(arguments.end(),
				{FindProgram("setpriv"), "--reuid=" + std::to_string(kNobody),
					"--regid=" + std::to_string(kNobody), "--clear-groups", "--"});
		}
		arguments.insert(arguments.end(), {FindProgram("sway"), "-c", config});
		if (!fSway.Start("/usr/bin/env", arguments, fDirectory + "/sway.out", Log())) {
			fError = "cannot start sway";
			return false;
		}
		bool up = WaitUntil(
			[&] {
			if (!fSway.Running())
				return true;
			fSocket = _FindInRuntime("wayland-", ".lock");
			fIpcSocket = _FindInRuntime("sway-ipc.", "");
			return !fSocket.empty() && !fIpcSocket.empty();
			},
			std::chrono::milliseconds(20000));
		if (!up || !fSway.Running()) {
			fError = "sway did not come up: " + ReadFile(Log());
			return false;
		}
		const char* old = getenv("WAYLAND_DISPLAY");
		fHadDisplay = old != NULL;
		fOldDisplay = old != NULL ? old : "";
		const char* oldSocket = getenv("SWAYSOCK");
		fHadSwaySocket = oldSocket != NULL;
		fOldSwaySocket = oldSocket != NULL ? oldSocket : "";
		fSetDisplay = true;
		setenv("WAYLAND_DISPLAY", fSocket.c_str(), 1);
		setenv("SWAYSOCK", fIpcSocket.c_str(), 1);
		PngImage shot;
		if (!WaitUntil([&] { return Screenshot(&shot); }, std::chrono::milliseconds(20000))) {
			fError = "grim could not take a screenshot: " + ReadFile(Log());
			return false;
		}
		return true;
	}

	const std::string& Error() const { return fError; }
	std::string Log() const { return fDirectory + "/sway.log"; }
	// The full path of the Wayland socket.
	const std::string& Socket() const { return fSocket; }
	ChildProcess& Process() { return fSway; }

	// The compositor's screenshot of the whole layout, through grim.
	bool Screenshot(PngImage* image)
	{
		std::string path = fDirectory + "/shot.png";
		unlink(path.c_str());
		if (Run(FindProgram("grim"), {path}) != 0)
			return false;
		return ReadPng(path, image) == B_OK;
	}

	// Runs swaymsg with the arguments; its exit status, what it printed in
	// *output.
	int Swaymsg(const std::vector<std::string>& arguments, std::string* output = NULL)
	{
		std::vector<std::string> all = {"-s", fIpcSocket};
		all.insert(all.end(), arguments.begin(), arguments.end());
		return Run(FindProgram("swaymsg"), all, output);
	}

	// Types text through a virtual keyboard (wtype). False without wtype or
	// when it fails.
	bool Type(const std::string& text)
	{
		std::string wtype = FindProgram("wtype");
		return !wtype.empty() && Run(wtype, {text}) == 0;
	}

	// The virtual pointer, started on first use; false when it cannot run.
	PipedChild* Pointer()
	{
		if (!fPointerStarted) {
			fPointerStarted = true;
			std::string program = std::string(DESKNOTE_BINARY_DIR) + "/bin/wayland_test_input";
			if (!fPointer.Start(program, fDirectory + "/pointer.out")
				|| !WaitUntil([&] { return fPointer.Count("ready") > 0; }))
				return NULL;
		}
		return &fPointer;
	}

	// Runs a program to its end (at most 20 s); its exit status, -1 when it
	// could not run or did not end.
	int Run(const std::string& program, const std::vector<std::string>& arguments,
		std::string* output = NULL)
	{
		if (program.empty())
			return -1;
		std::string outputPath = fDirectory + "/run-" + std::to_string(fRuns++) + ".out";
		ChildProcess child;
		if (!child.Start(program, arguments, outputPath, outputPath))
			return -1;
		int status = child.Wait(std::chrono::milliseconds(20000));
		if (output != NULL)
			*output = ReadFile(outputPath);
		unlink(outputPath.c_str());
		if (status == -1 || !WIFEXITED(status))
			return -1;
		return WEXITSTATUS(status);
	}

	static constexpr uid_t kNobody = 65534;
	static constexpr int64 kNoBackground = -1;

private:
	std::string _FindInRuntime(const char* prefix, const char* excludedSuffix)
	{
		std::string runtime = fDirectory + "/run";
		DIR* dir = opendir(runtime.c_str());
		if (dir == NULL)
			return "";
		std::string found;
		while (struct dirent* entry = readdir(dir)) {
			std::string name = entry->d_name;
			if (name.rfind(prefix, 0) != 0)
				continue;
			std::string suffix = excludedSuffix;
			if (!suffix.empty() && name.size() >= suffix.size()
				&& name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
				continue;
			found = runtime + "/" + name;
			break;
		}
		closedir(dir);
		return found;
	}

	std::string fDirectory;
	std::string fError;
	std::string fSocket;
	std::string fIpcSocket;
	ChildProcess fSway;
	PipedChild fPointer;
	bool fPointerStarted = false;
	bool fSetDisplay = false;
	bool fHadDisplay = false;
	std::string fOldDisplay;
	bool fHadSwaySocket = false;
	std::string fOldSwaySocket;
	int fRuns = 0;
};

}  // namespace testing_support

#endif  // SWAY_SESSION_H

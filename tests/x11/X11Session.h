// A real X11 desktop for tests: Xvfb with Openbox as its window manager and,
// when asked, a compositor (picom with its xrender backend, or xcompmgr),
// started by the test itself in a directory of its own. hsetroot sets the
// root window's background pixmap, xdotool gives input (XTEST), and the
// session's own xcb connection reads the root window's pixels and the
// properties the window manager keeps.
//
// Start() sets DISPLAY for the processes started afterwards and puts it
// back when the session goes. Every wait is bounded; everything started is
// killed at the end.
#ifndef X11_SESSION_H
#define X11_SESSION_H

#include <TestSession.h>

#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace testing_support {

// Pixels of the root window, 0x00RRGGBB each.
struct RootImage {
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint32_t> pixels;

	uint32_t PixelAt(int32_t x, int32_t y) const
	{
		if (x < 0 || y < 0 || x >= width || y >= height)
			return 0xff000000;
		return pixels[(size_t)y * width + x];
	}
};

class X11Session {
public:
	enum compositor_kind {
		NO_COMPOSITOR,
		PICOM,
		XCOMPMGR
	};

	// directory: an existing folder the session may fill (a test's private
	// root). Nothing starts before Start().
	explicit X11Session(const std::string& directory) : fDirectory(directory + "/x11") {}

	~X11Session()
	{
		if (fConnection != NULL)
			xcb_disconnect(fConnection);
		fCompositor.Kill();
		fWindowManager.Kill();
		fServer.Kill();
		if (fSetDisplay) {
			if (fHadDisplay)
				setenv("DISPLAY", fOldDisplay.c_str(), 1);
			else
				unsetenv("DISPLAY");
		}
	}

	// Why the session cannot run on this machine (a tool missing), empty
	// when it can. compositor: the compositor of that kind is needed too.
	static std::string MissingTools(compositor_kind compositor = NO_COMPOSITOR)
	{
		std::vector<const char*> tools = {"Xvfb", "openbox", "xdotool", "hsetroot"};
		if (compositor == PICOM)
			tools.push_back("picom");
		else if (compositor == XCOMPMGR)
			tools.push_back("xcompmgr");
		for (const char* tool : tools) {
			if (FindProgram(tool).empty()) {
				return std::string(tool)
					+ " is not installed (scripts/setup.sh installs "
					  "xvfb, openbox, xdotool, hsetroot, picom and xcompmgr)";
			}
		}
		return "";
	}

	// Starts Xvfb with one screen of width x height (24 bits), Openbox on it,
	// the root pixmap in one colour (0xRRGGBB) unless it is kNoRootColor,
	// and the compositor, and waits until each has taken its place. False,
	// with the reason in Error(), when one does not come up. (The root
	// pixmap comes before the compositor, as at a login: xcompmgr misses the
	// first one set after it started.)
	bool Start(int width, int height, compositor_kind compositor = NO_COMPOSITOR,
		int64_t rootColor = kNoRootColor)
	{
		mkdir(fDirectory.c_str(), 0700);
		std::string displayFile = fDirectory + "/display-number";
		char screen[32];
		snprintf(screen, sizeof(screen), "%dx%dx24", width, height);
		std::vector<std::string> arguments = {"-displayfd", "1", "-screen", "0", screen,
			"-noreset"};
		if (fTcp)
			arguments.insert(arguments.end(), {"-listen", "tcp", "-ac"});
		else
			arguments.insert(arguments.end(), {"-nolisten", "tcp"});
		if (!fServer.Start(FindProgram("Xvfb"), arguments, displayFile,
				fDirectory + "/xvfb.log")) {
			fError = "cannot start Xvfb";
			return false;
		}
		if (!WaitUntil(
				[&] {
			return ReadFile(displayFile).find('\n') != std::string::npos || !fServer.Running();
				},
				std::chrono::milliseconds(20000))
			|| !fServer.Running()) {
			fError = "Xvfb did not come up: " + ReadFile(fDirectory + "/xvfb.log");
			return false;
		}
		std::string number = ReadFile(displayFile);
		fDisplay = (fTcp ? "127.0.0.1:" : ":") + number.substr(0, number.find('\n'));
		const char* old = getenv("DISPLAY");
		fHadDisplay = old != NULL;
		fOldDisplay = old != NULL ? old : "";
		fSetDisplay = true;
		setenv("DISPLAY", fDisplay.c_str(), 1);
		unsetenv("WAYLAND_DISPLAY");

		fConnection = xcb_connect(fDisplay.c_str(), NULL);
		if (xcb_connection_has_error(fConnection)) {
			fError = "cannot connect to Xvfb on " + fDisplay;
			return false;
		}
		fRoot = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data->root;

		if (!StartWindowManager())
			return false;
		if (rootColor != kNoRootColor && !SetRootColor((uint32_t)rootColor)) {
			fError = "hsetroot failed";
			return false;
		}
		return compositor == NO_COMPOSITOR || StartCompositor(compositor);
	}

	// Openbox with a configuration of our own (four desktops, no margins);
	// waits until it announces itself on the root window and has set up its
	// desktops and work area (the last thing it does as it starts).
	bool StartWindowManager()
	{
		std::string config = fDirectory + "/rc.xml";
		FILE* file = fopen(config.c_str(), "w");
		if (file == NULL) {
			fError = "cannot write the window manager's configuration";
			return false;
		}
		fputs("<?xml version=\"1.0\"?>\n"
			  "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
			  "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
			  "  <placement><policy>Smart</policy></placement>\n"
			  "  <desktops><number>4</number><firstdesk>1</firstdesk>"
			  "<popupTime>0</popupTime></desktops>\n"
			  "  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right>"
			  "</margins>\n"
			  "</openbox_config>\n",
			file);
		fclose(file);
		if (!fWindowManager.Start(FindProgram("openbox"),
				{"--sm-disable", "--config-file", config}, fDirectory + "/openbox.out",
				fDirectory + "/openbox.log")) {
			fError = "cannot start openbox";
			return false;
		}
		if (!WaitUntil(
				[&] {
			return !fWindowManager.Running()
				|| (WindowManagerName() == "Openbox"
					&& !Property(fRoot, "_NET_NUMBER_OF_DESKTOPS").empty()
					&& !Property(fRoot, "_NET_WORKAREA").empty());
				},
				std::chrono::milliseconds(20000))
			|| !fWindowManager.Running()) {
			fError = "openbox did not come up: " + ReadFile(fDirectory + "/openbox.log");
			return false;
		}
		return true;
	}

	// Starts the compositor and waits until it owns _NET_WM_CM_S0.
	bool StartCompositor(compositor_kind compositor)
	{
		std::vector<std::string> arguments;
		std::string program;
		if (compositor == PICOM) {
			program = FindProgram("picom");
			// Xvfb has no GL; no fading or shadows, which would blend other
			// pixels into what the tests look at.
			arguments = {"--backend", "xrender", "--config", "/dev/null",
				"--no-fading-openclose"};
		} else
			program = FindProgram("xcompmgr");
		if (!fCompositor.Start(program, arguments, fDirectory + "/compositor.out",
				fDirectory + "/compositor.log")) {
			fError = "cannot start the compositor";
			return false;
		}
		if (!WaitUntil([&] { return !fCompositor.Running() || CompositorRuns(); },
				std::chrono::milliseconds(20000))
			|| !fCompositor.Running()) {
			fError = "the compositor did not come up: "
				+ ReadFile(fDirectory + "/compositor.log");
			return false;
		}
		return true;
	}

	// Ends the compositor and waits until its selection is free.
	bool StopCompositor()
	{
		fCompositor.Signal(SIGTERM);
		if (fCompositor.Wait(std::chrono::milliseconds(5000)) == -1)
			fCompositor.Kill();
		return WaitUntil([&] { return !CompositorRuns(); });
	}

	// Before Start(): the X server also listens on TCP, and DISPLAY names
	// it there (as a remote X server is reached), without access control.
	void SetTcp(bool tcp) { fTcp = tcp; }

	const std::string& Error() const { return fError; }
	const std::string& Display() const { return fDisplay; }
	std::string Directory() const { return fDirectory; }
	xcb_connection_t* Connection() const { return fConnection; }
	xcb_window_t Root() const { return fRoot; }
	ChildProcess& WindowManager() { return fWindowManager; }

	// Whether someone owns _NET_WM_CM_S0.
	bool CompositorRuns()
	{
		xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(fConnection,
			xcb_get_selection_owner(fConnection, Atom("_NET_WM_CM_S0")), NULL);
		bool owned = owner != NULL && owner->owner != XCB_NONE;
		free(owner);
		return owned;
	}

	// The name the window manager gives on its check window, empty for none.
	std::string WindowManagerName()
	{
		std::vector<uint32_t> check = Property(fRoot, "_NET_SUPPORTING_WM_CHECK");
		if (check.empty())
			return "";
		return StringProperty(check[0], "_NET_WM_NAME");
	}

	// The root window's pixels as the screen shows them.
	bool Capture(RootImage* image)
	{
		xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(fConnection,
			xcb_get_geometry(fConnection, fRoot), NULL);
		if (geometry == NULL)
			return false;
		image->width = geometry->width;
		image->height = geometry->height;
		free(geometry);
		xcb_get_image_reply_t* reply = xcb_get_image_reply(fConnection,
			xcb_get_image(fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, fRoot, 0, 0, image->width,
				image->height, ~0u),
			NULL);
		if (reply == NULL)
			return false;
		bool complete = xcb_get_image_data_length(reply) >= image->width * image->height * 4;
		if (complete) {
			const uint32_t* data = (const uint32_t*)xcb_get_image_data(reply);
			image->pixels.assign(data, data + (size_t)image->width * image->height);
			for (uint32_t& pixel : image->pixels)
				pixel &= 0x00ffffff;
		}
		free(reply);
		return complete;
	}

	// Waits until a capture satisfies the condition; the last capture.
	bool WaitForCapture(const std::function<bool(const RootImage&)>& condition,
		RootImage* image, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
	{
		return WaitUntil([&] { return Capture(image) && condition(*image); }, timeout);
	}

	// Sets the root window's background to one colour (0xRRGGBB) through
	// hsetroot, which names its pixmap in _XROOTPMAP_ID and ESETROOT_PMAP_ID.
	bool SetRootColor(uint32_t color)
	{
		char text[16];
		snprintf(text, sizeof(text), "#%06x", (unsigned)color);
		return Run(FindProgram("hsetroot"), {"-solid", text}) == 0;
	}

	// Runs xdotool with the arguments (XTEST input); true when it succeeded.
	bool Xdotool(const std::vector<std::string>& arguments)
	{
		return Run(FindProgram("xdotool"), arguments) == 0;
	}

	// The pointer's position on the root window.
	bool Pointer(int32_t* x, int32_t* y)
	{
		xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(fConnection,
			xcb_query_pointer(fConnection, fRoot), NULL);
		if (reply == NULL)
			return false;
		*x = reply->root_x;
		*y = reply->root_y;
		free(reply);
		return true;
	}

	xcb_atom_t Atom(const char* name)
	{
		xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(fConnection,
			xcb_intern_atom(fConnection, 0, strlen(name), name), NULL);
		xcb_atom_t atom = reply != NULL ? reply->atom : XCB_NONE;
		free(reply);
		return atom;
	}

	// A property of 32-bit items (CARDINAL, WINDOW, ATOM); empty when unset.
	std::vector<uint32_t> Property(xcb_window_t window, const char* name)
	{
		std::vector<uint32_t> values;
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
			xcb_get_property(fConnection, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0,
				4096),
			NULL);
		if (reply != NULL && reply->format == 32) {
			const uint32_t* data = (const uint32_t*)xcb_get_property_value(reply);
			values.assign(data, data + xcb_get_property_value_length(reply) / 4);
		}
		free(reply);
		return values;
	}

	std::string StringProperty(xcb_window_t window, const char* name)
	{
		std::string value;
		xcb_get_property_reply_t* reply = xcb_get_property_reply(fConnection,
			xcb_get_property(fConnection, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0,
				4096),
			NULL);
		if (reply != NULL && reply->format == 8) {
			value.assign((const char*)xcb_get_property_value(reply),
				xcb_get_property_value_length(reply));
		}
		free(reply);
		return value;
	}

	// The first window, depth first from the root, whose _NET_WM_NAME is
	// title; XCB_NONE when there is none.
	xcb_window_t FindWindow(const std::string& title) { return _FindWindow(fRoot, title); }

	// Where the window is on the root window, and its size; false when it
	// is gone.
	bool Geometry(xcb_window_t window, int32_t* left, int32_t* top, int32_t* width = NULL,
		int32_t* height = NULL)
	{
		xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(fConnection,
			xcb_get_geometry(fConnection, window), NULL);
		xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(fConnection,
			xcb_translate_coordinates(fConnection, window, fRoot, 0, 0), NULL);
		bool known = geometry != NULL && place != NULL;
		if (known) {
			*left = place->dst_x;
			*top = place->dst_y;
			if (width != NULL)
				*width = geometry->width;
			if (height != NULL)
				*height = geometry->height;
		}
		free(geometry);
		free(place);
		return known;
	}

	// Asks the window manager to close the window (_NET_CLOSE_WINDOW), as a
	// task bar's close does.
	void CloseWindow(xcb_window_t window)
	{
		SendToRoot(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2});
	}

	// A client message to the root window about window, as pagers and task
	// bars send them to the window manager.
	void SendToRoot(xcb_window_t window, const char* type, const std::vector<uint32_t>& data)
	{
		xcb_client_message_event_t message;
		memset(&message, 0, sizeof(message));
		message.response_type = XCB_CLIENT_MESSAGE;
		message.format = 32;
		message.window = window;
		message.type = Atom(type);
		for (size_t i = 0; i < data.size() && i < 5; i++)
			message.data.data32[i] = data[i];
		xcb_send_event(fConnection, 0, fRoot,
			XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
			(const char*)&message);
		xcb_flush(fConnection);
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

	static constexpr int64_t kNoRootColor = -1;

private:
	xcb_window_t _FindWindow(xcb_window_t parent, const std::string& title)
	{
		if (parent != fRoot && StringProperty(parent, "_NET_WM_NAME") == title)
			return parent;
		xcb_query_tree_reply_t* tree = xcb_query_tree_reply(fConnection,
			xcb_query_tree(fConnection, parent), NULL);
		if (tree == NULL)
			return XCB_NONE;
		xcb_window_t found = XCB_NONE;
		xcb_window_t* children = xcb_query_tree_children(tree);
		for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_NONE; i++)
			found = _FindWindow(children[i], title);
		free(tree);
		return found;
	}

	std::string fDirectory;
	std::string fError;
	std::string fDisplay;
	ChildProcess fServer;
	ChildProcess fWindowManager;
	ChildProcess fCompositor;
	xcb_connection_t* fConnection = NULL;
	xcb_window_t fRoot = XCB_NONE;
	bool fTcp = false;
	bool fSetDisplay = false;
	bool fHadDisplay = false;
	std::string fOldDisplay;
	int fRuns = 0;
};

}  // namespace testing_support

#endif  // X11_SESSION_H
